// Flash library speed against its physical minimum: call durations, pulse and hold widths from
// the wire, protocol violations, and the handset's idle CPU with the counter page mapped.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <stdio.h>
#include <string.h>
#include <vector>

#include "wire_reader.h"

typedef int(WINAPI* PFN_ENABLE)(int);
typedef int(WINAPI* PFN_DEGREE)(unsigned int);

static constexpr int ROUNDS = 200;
static constexpr DWORD IDLE_MS = 10000;

static double NowUs() {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return t.QuadPart * 1e6 / f.QuadPart;
}

static double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t i = (size_t)(p * (v.size() - 1) + 0.5);
    return v[i];
}

static void Row(const char* what, double median, double minimum) {
    printf("%-34s median %9.1f us   minimum %8.1f us   ratio %.3f\n", what, median, minimum,
           median / minimum);
}

static void Widths(const char* what, const std::vector<double>& v) {
    printf("%-34s min %7.2f  median %7.2f  p99 %7.2f  max %9.2f us  (%zu)\n", what,
           Percentile(v, 0), Percentile(v, 0.5), Percentile(v, 0.99), Percentile(v, 1), v.size());
}

int main() {
    HMODULE lib = LoadLibraryW(L"ZorvikLib.dll");
    if (!lib)
        return 1;
    PFN_ENABLE enable = (PFN_ENABLE)(void*)GetProcAddress(lib, "EnableFlashLight");
    PFN_DEGREE degree = (PFN_DEGREE)(void*)GetProcAddress(lib, "SetFlashLightDegree");
    // The library's trace lines go to a file: Wine's NUL device costs 0.5 ms a line.
    fflush(stdout);
    int savedStdout = _dup(1);
    char tracePath[MAX_PATH];
    GetTempPathA(MAX_PATH, tracePath);
    strcat(tracePath, "flash_bench_stdout.txt");
    int traceFd = _open(tracePath, _O_WRONLY | _O_CREAT | _O_TRUNC, 0644);
    _dup2(traceFd, 1);

    GpioBackend_Reset();
    WireMark mark = MarkWire();
    std::vector<double> on, d119, d159, d239, frame;
    const struct {
        unsigned code;
        std::vector<double>* v;
    } codes[] = {{119, &d119}, {159, &d159}, {239, &d239}};
    for (int r = 0; r < ROUNDS; r++) {
        double t = NowUs();
        enable(7);
        frame.push_back(NowUs() - t);
        t = NowUs();
        enable(3);
        on.push_back(NowUs() - t);
        for (auto& c : codes) {
            t = NowUs();
            degree(c.code);
            c.v->push_back(NowUs() - t);
        }
    }
    int calls = ROUNDS * 4;
    WireCapture w = ReadWire(mark);
    std::vector<double> lows;
    for (const WireTrain& t : w.trains)
        lows.insert(lows.end(), t.lowUs.begin(), t.lowUs.end());
    ChipModel chip;
    GpioBackend_Chip(&chip);

    fflush(stdout);
    _dup2(savedStdout, 1);
    _close(traceFd);
    DeleteFileA(tracePath);
    printf("ZorvikLib on the handset, %d rounds of EnableFlashLight(3) + three codes\n", ROUNDS);
    Row("EnableFlashLight(3)", Percentile(on, 0.5), 3360);
    Row("SetFlashLightDegree(119)", Percentile(d119, 0.5), 2000 + 4 * 54);
    Row("SetFlashLightDegree(159)", Percentile(d159, 0.5), 2000 + 4 * 44);
    Row("SetFlashLightDegree(239)", Percentile(d239, 0.5), 2000 + 4 * 39);
    printf("%-34s median %9.1f us   (priority frame and trace lines, no line work)\n",
           "EnableFlashLight(7)", Percentile(frame, 0.5));
    Widths("low pulse", lows);
    Widths("hold", w.holdUs);
    printf("%-34s %lld in %d calls (%.2f per 1,000)\n", "protocol violations", chip.violations,
           calls, chip.violations * 1000.0 / calls);

    FILETIME c0, e0, k0, u0, c1, e1, k1, u1;
    GetProcessTimes(GetCurrentProcess(), &c0, &e0, &k0, &u0);
    double t0 = NowUs();
    Sleep(IDLE_MS);
    double wall = NowUs() - t0;
    GetProcessTimes(GetCurrentProcess(), &c1, &e1, &k1, &u1);
    auto ticks = [](FILETIME f) { return ((ULONGLONG)f.dwHighDateTime << 32) | f.dwLowDateTime; };
    double cpuUs = (ticks(k1) - ticks(k0) + ticks(u1) - ticks(u0)) / 10.0;
    printf("%-34s %.3f %% of a core over %.1f s\n", "idle CPU, counter page mapped",
           100.0 * cpuUs / wall, wall / 1e6);
    FreeLibrary(lib);
    return 0;
}
