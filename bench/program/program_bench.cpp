// The real program on the handset: start to first paint, start to lit, tap to light and to
// dark as the chip sees it, idle CPU and working set.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <stdio.h>
#include <string>
#include <vector>

#include "gpio_backend.h"

static constexpr int TAPS = 10;
static constexpr DWORD IDLE_MS = 5000;
// WaitFor gives up after 20 s and returns -1, which goes into the figures as it is.
static constexpr double WAIT_LIMIT_MS = 20000;
// The waits of EnableFlashLight(3) then SetFlashLightDegree(159), and of EnableFlashLight(0).
static constexpr double LIGHT_MIN_MS = 3.36 + 2.176;
static constexpr double DARK_MIN_MS = 0.5;
// Client coordinates in the item window; Tap turns them into screen ones.
static constexpr int POWER_X = 244, POWER_Y = 496;

static double NowMs() {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return t.QuadPart * 1000.0 / f.QuadPart;
}

// Picks the upper middle for an even count: of 10 taps it returns the sixth smallest; an empty
// vector gives 0.
static double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Only the first 65535 bytes are read, keeping a byte for the terminating zero, so text further in
// is missed; FILE_SHARE_WRITE lets the running program keep writing.
static bool FileHas(const std::wstring& path, const char* text) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    char buf[65536];
    DWORD n = 0;
    bool found = ReadFile(h, buf, sizeof buf - 1, &n, NULL) && n > 0 &&
                 (buf[n] = 0, strstr(buf, text) != nullptr);
    CloseHandle(h);
    return found;
}

// Takes a fresh snapshot of the chip model on each call; a lit LED must carry exactly `code`,
// while `code` is ignored when testing for off.
static bool LedIs(bool on, int code) {
    ChipModel chip;
    GpioBackend_Chip(&chip);
    return on ? (chip.ledOn && chip.ledCode == code) : !chip.ledOn;
}

// Milliseconds from `since` until the condition holds, or -1.
template <typename F> static double WaitFor(double since, F condition) {
    while (NowMs() - since < WAIT_LIMIT_MS) {
        if (condition())
            return NowMs() - since;
        Sleep(0);
    }
    return -1;
}

// The click carries no coordinates or move flag, so it lands where SetCursorPos just put the
// cursor.
static void Tap(HWND item, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(item, &p);
    SetCursorPos(p.x, p.y);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
}

static void Row(const char* what, double value, const char* unit, double ideal,
                const char* target) {
    // An ideal of 0 means no reference, and the ratio is left out.
    if (ideal > 0)
        printf("%-30s %10.2f %-3s ideal %8.2f  ratio %6.2f  target %s\n", what, value, unit, ideal,
               value / ideal, target);
    else
        printf("%-30s %10.2f %-3s %s\n", what, value, unit, target);
}

int main() {
    wchar_t temp[MAX_PATH], exe[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring trace = std::wstring(temp) + L"program_bench_trace.txt";
    // The old trace is deleted and the variable set before the child starts, since CreateProcessW
    // with no environment block gives the child this process's environment.
    DeleteFileW(trace.c_str());
    SetEnvironmentVariableW(L"ZORVIK_TRACE", trace.c_str());
    if (!SearchPathW(NULL, L"Zorvik.exe", NULL, MAX_PATH, exe, NULL)) {
        fprintf(stderr, "program_bench: Zorvik.exe not found\n");
        return 1;
    }
    GpioBackend_Reset();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + std::wstring(exe) + L"\"";
    // Timing starts before CreateProcessW, so process creation is inside every start figure.
    double start = NowMs();
    if (!CreateProcessW(exe, &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return 1;
    // Each wait is measured from the same `start`, so running them one after the other does not
    // add their times.
    double firstPaint = WaitFor(start, [&] { return FileHas(trace, "OnItemPaint"); });
    double lit = WaitFor(start, [] { return LedIs(true, 159); });
    HWND main = NULL, item = NULL;
    WaitFor(start, [&] {
        main = FindWindowW(L"ZorvikMainClass", L"Flashlight");
        item = main ? FindWindowExW(main, NULL, L"ZorvikItemClass", NULL) : NULL;
        return item != NULL;
    });

    Sleep(500);
    FILETIME c, e, k0, u0, k1, u1;
    GetProcessTimes(pi.hProcess, &c, &e, &k0, &u0);
    double idleStart = NowMs();
    Sleep(IDLE_MS);
    GetProcessTimes(pi.hProcess, &c, &e, &k1, &u1);
    auto ticks = [](FILETIME f) { return ((ULONGLONG)f.dwHighDateTime << 32) | f.dwLowDateTime; };
    // FILETIME counts 100 ns, so /1e4 gives milliseconds, and dividing by the wall milliseconds
    // gives a fraction of one core: 50 ms of CPU over 5000 ms is 0.01, printed as 1 %.
    double idleCpu = (ticks(k1) - ticks(k0) + ticks(u1) - ticks(u0)) / 1e4 / (NowMs() - idleStart);
    PROCESS_MEMORY_COUNTERS mem{};
    mem.cb = sizeof mem;
    K32GetProcessMemoryInfo(pi.hProcess, &mem, sizeof mem);

    std::vector<double> toDark, toLight;
    // With no item window the loop never runs and both medians print as 0.
    for (int i = 0; item && i < TAPS; i++) {
        double t = NowMs();
        Tap(item, POWER_X, POWER_Y);
        // The program is lit at this point, so the first tap of each pair expects dark and the
        // second expects light again at 159.
        toDark.push_back(WaitFor(t, [] { return LedIs(false, 0); }));
        Sleep(100);
        t = NowMs();
        Tap(item, POWER_X, POWER_Y);
        toLight.push_back(WaitFor(t, [] { return LedIs(true, 159); }));
        Sleep(100);
    }
    if (main)
        PostMessageW(main, WM_CLOSE, 0, 0);
    // The chip is read after the wait, so the last line shows the LED as the program left it on
    // quit.
    DWORD waited = WaitForSingleObject(pi.hProcess, 15000);
    ChipModel chip;
    GpioBackend_Chip(&chip);

    printf("Zorvik.exe on the handset\n");
    Row("start to first paint", firstPaint, "ms", 0, "");
    Row("start to lit (demonstration)", lit, "ms", 3840, "demonstration <= 4000 ms");
    Row("tap to light (chip at 159)", Median(toLight), "ms", LIGHT_MIN_MS, "");
    Row("tap to dark (chip off)", Median(toDark), "ms", DARK_MIN_MS, "");
    Row("idle CPU, lit", 100 * idleCpu, "%", 0, "of a core");
    Row("working set, lit and idle", mem.WorkingSetSize / 1048576.0, "MB", 0,
        "Wine's own DLLs included");
    Row("peak working set", mem.PeakWorkingSetSize / 1048576.0, "MB", 0,
        "a CE 5 process has 32 MB");
    printf("%-30s %10lld\n", "protocol violations", chip.violations);
    printf("%-30s %s\n", "after quit",
           waited == WAIT_OBJECT_0 ? (chip.ledOn ? "exited, LED LIT" : "exited, LED off")
                                   : "did not exit");
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    DeleteFileW(trace.c_str());
    return 0;
}
