// The program's life seen from outside: Zorvik.exe started as a process on the handset, with
// stand-in libraries that record what it calls, or with the real flash library on the wire.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bin_dir.h"
#include "cecore_backend.h"
#include "child_environment.h"
#include "file_bytes.h"
#include "gpio_backend.h"

// Command id posted as the Back soft key.
static const UINT IDM_BACK = 40000;
// Limit for start-up and for each wait on the process, including the wait for its exit.
static const DWORD START_TIMEOUT_MS = 60000;
// The demonstration lasts about 3.8 s from the first paint.
static const DWORD PAST_THE_DEMONSTRATION_MS = 5000;

// One folder per variant next to the build's bin folder. The trailing separator lets file names be
// appended directly.
static std::wstring StandinDir(const wchar_t* variant) {
    return BinDir() + L"..\\standins\\" + variant + L"\\";
}

// Any file left at this path by an earlier run is deleted, so reads see only this run's output.
static std::wstring TempFile(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp) + L"zorvik-entry-" + name;
    DeleteFileW(path.c_str());
    return path;
}

static std::string Narrow(const std::wstring& s) {
    char text[MAX_PATH * 3];
    WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, text, sizeof text, NULL, NULL);
    return text;
}

// A folder with Zorvik.exe and the handset's core, plus the given libraries.
static std::wstring RunFolder(const std::wstring& name, const std::vector<std::wstring>& extras) {
    std::wstring dir = TempFile(name) + L"\\";
    CreateDirectoryW(dir.c_str(), NULL);
    for (const wchar_t* file : {L"Zorvik.exe", L"cecore.dll", L"MSM_CLK.dll", L"wce_rex.dll"})
        CopyFileW((BinDir() + file).c_str(), (dir + file).c_str(), FALSE);
    for (const std::wstring& extra : extras) {
        std::wstring file = extra.substr(extra.find_last_of(L"\\/") + 1);
        EXPECT_TRUE(CopyFileW(extra.c_str(), (dir + file).c_str(), FALSE)) << Narrow(extra);
    }
    return dir;
}

// Splits on CR and on LF alike and drops empty pieces, so lines ending in CR LF and in LF CR both
// give one entry per line.
static std::vector<std::string> Lines(const std::wstring& path) {
    std::vector<std::string> lines;
    std::string line;
    for (char ch : ReadFileBytes(path)) {
        if (ch == '\n' || ch == '\r') {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else {
            line += ch;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

static bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

struct Step {
    std::string label;
    std::string kind; // start, end or duration
    long long value;
};

// The step-timing lines of a trace, each step's first count its start and its second its end.
static std::vector<Step> Steps(const std::wstring& trace) {
    // Static, so it is compiled once even though WaitFor calls Steps again on every poll.
    static const std::regex line(
        R"(\[Zorvik\] \[TRACE_TICKCOUNT\] : \[(\w+)\] (TickCount = |= )(-?\d+)\n\r)");
    std::string text = ReadFileBytes(trace);
    std::vector<Step> steps;
    std::set<std::string> started;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        // Parsed as long long because the counts can print negative.
        Step s{(*it)[1], "duration", std::stoll((*it)[3])};
        if ((*it)[2] != "= ")
            s.kind = started.insert(s.label).second ? "start" : "end";
        steps.push_back(s);
    }
    return steps;
}

static std::vector<std::string> StepNames(const std::vector<Step>& steps) {
    std::vector<std::string> names;
    for (const Step& s : steps)
        names.push_back(s.label + " " + s.kind);
    return names;
}

// Checks the condition before the clock, so a condition already true returns at once. The unsigned
// subtraction stays correct if the tick count wraps, and the condition is polled every 50 ms.
template <typename Condition> static bool WaitFor(Condition condition, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(50);
    }
    return true;
}

// The environment of this process with the trace file, the stand-ins' log and, for a folder
// of its own, the build's bin folder taken off the search path.
static std::wstring RunEnvironment(const std::wstring& trace, const std::wstring& log,
                                   bool ownFolderOnly) {
    std::wstring bin = BinDir();
    // Drops BinDir's trailing separator. The folder is passed only for a folder of its own, so the
    // program then finds the libraries copied beside it rather than those in bin.
    bin.pop_back();
    return ChildEnvironment({L"ZORVIK_TRACE=" + trace, L"ZORVIK_STANDIN_LOG=" + log},
                            ownFolderOnly ? bin : L"");
}

// The destructor ends a process that is still running with code 99 and waits up to 10 s for it.
// This way a failed assertion does not leave the program running into the next case. A Child never
// started has no handles and is skipped.
struct Child {
    PROCESS_INFORMATION pi{};
    std::wstring trace;
    std::wstring log;
    ~Child() {
        if (!pi.hProcess)
            return;
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(pi.hProcess, 99);
            WaitForSingleObject(pi.hProcess, 10000);
        }
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
};

static bool Start(Child& child, const std::wstring& exe, const std::wstring& name,
                  bool ownFolderOnly) {
    child.trace = TempFile(name + L".trace");
    child.log = TempFile(name + L".log");
    std::wstring env = RunEnvironment(child.trace, child.log, ownFolderOnly);
    // CreateProcessW may write into the command-line buffer, so it gets the string's own storage.
    // The quotes keep a path with spaces as a single argument.
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // The environment block is wide, which CREATE_UNICODE_ENVIRONMENT declares.
    return CreateProcessW(exe.c_str(), &cmd[0], NULL, NULL, FALSE, CREATE_UNICODE_ENVIRONMENT,
                          &env[0], NULL, &si, &child.pi);
}

// Returns the first top-level window of that process with the main window class, or NULL. The
// callback returns FALSE to stop the enumeration once it finds one.
static HWND MainWindowOf(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found;
    } search{pid, NULL};
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            Search* s = (Search*)lParam;
            wchar_t cls[64];
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner == s->pid && GetClassNameW(hwnd, cls, 64) &&
                !lstrcmpW(cls, L"ZorvikMainClass")) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&search);
    return search.found;
}

// Counts matching windows across all processes, by class and by the title "Flashlight".
static int CountRunningInstances() {
    int count = 0;
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            wchar_t cls[64], title[64];
            if (GetClassNameW(hwnd, cls, 64) && !lstrcmpW(cls, L"ZorvikMainClass") &&
                GetWindowTextW(hwnd, title, 64) && !lstrcmpW(title, L"Flashlight"))
                ++*(int*)lParam;
            return TRUE;
        },
        (LPARAM)&count);
    return count;
}

// Started and built: its main window is up and all the start-up steps are traced.
static HWND WaitUntilBuilt(Child& child) {
    HWND hwnd = NULL;
    EXPECT_TRUE(WaitFor([&] { return (hwnd = MainWindowOf(child.pi.dwProcessId)) != NULL; },
                        START_TIMEOUT_MS))
        << "no main window";
    EXPECT_TRUE(WaitFor([&] { return Steps(child.trace).size() >= 18; }, START_TIMEOUT_MS))
        << "start-up steps not traced";
    return hwnd;
}

// 0xDEAD when the process has not exited within the timeout. It also stays the result if
// GetExitCodeProcess fails.
static DWORD ExitCode(Child& child) {
    if (WaitForSingleObject(child.pi.hProcess, START_TIMEOUT_MS) != WAIT_OBJECT_0)
        return 0xDEAD;
    DWORD code = 0xDEAD;
    GetExitCodeProcess(child.pi.hProcess, &code);
    return code;
}

static bool StillRunning(Child& child) {
    return WaitForSingleObject(child.pi.hProcess, 0) == WAIT_TIMEOUT;
}

// The six named images and then FL_level_000 through FL_level_020, 27 lines in load order, each as
// it appears in the log.
static std::vector<std::string> ImageLoads() {
    std::vector<std::string> paths = {"FL_title",        "FL_flashlight_background",
                                      "FL_power",        "FL_light_level1",
                                      "FL_light_level2", "FL_light_level3"};
    for (int n = 0; n <= 20; n++) {
        char name[32];
        snprintf(name, sizeof name, "FL_level_%03d", n);
        paths.push_back(name);
    }
    for (std::string& p : paths)
        p = "image load \\Windows\\" + p + ".png";
    return paths;
}

// rfind from position 0 matches only at the start, so this keeps the lines that begin with prefix.
static std::vector<std::string> Filtered(const std::vector<std::string>& lines,
                                         const std::string& prefix) {
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            kept.push_back(line);
    return kept;
}

// The image library always goes in. A flash library goes in only when a variant is named.
static std::wstring StandinFolder(const std::wstring& name, const wchar_t* flashVariant) {
    std::vector<std::wstring> extras = {StandinDir(L"image") + L"ovraImage.dll"};
    if (flashVariant)
        extras.push_back(StandinDir(flashVariant) + L"ZorvikLib.dll");
    return RunFolder(name, extras);
}

// The last three log lines expected at exit, in this order.
static const std::vector<std::string> TEARDOWN = {"image released", "flash EnableFlashLight(0)",
                                                  "flash released"};

// Returns fewer than n lines when the log is shorter.
static std::vector<std::string> Tail(const std::vector<std::string>& lines, size_t n) {
    return std::vector<std::string>(lines.end() - std::min(n, lines.size()), lines.end());
}

TEST(ProgramEntry, StartTracesItsStepsInOrderAndBackReleasesTheImageLibraryFirst) {
    std::wstring dir = StandinFolder(L"full", L"full");
    Child child;
    ASSERT_TRUE(Start(child, dir + L"Zorvik.exe", L"full", true));
    HWND hwnd = WaitUntilBuilt(child);
    ASSERT_NE(hwnd, nullptr);
    // Degree 159 in the log marks the end of the demonstration with the light on.
    ASSERT_TRUE(WaitFor([&] { return Contains(Lines(child.log), "SetFlashLightDegree(159)"); },
                        START_TIMEOUT_MS))
        << "the demonstration did not end lit";

    PostMessageW(hwnd, WM_COMMAND, IDM_BACK, 0);
    EXPECT_EQ(ExitCode(child), 0u);

    std::vector<Step> steps = Steps(child.trace);
    // The expected order shows LoadResource and LoadSetting timed inside CreateMainWindow.
    EXPECT_EQ(StepNames(steps),
              (std::vector<std::string>{
                  "GetSettings start", "GetSettings end", "GetSettings duration",
                  "CreateMainWindow start", "LoadResource start", "LoadResource end",
                  "LoadResource duration", "LoadSetting start", "LoadSetting end",
                  "LoadSetting duration", "CreateMainWindow end", "CreateMainWindow duration",
                  "CreateTitleWindow start", "CreateTitleWindow end", "CreateTitleWindow duration",
                  "CreateItemWindow start", "CreateItemWindow end", "CreateItemWindow duration"}));
    std::map<std::string, std::map<std::string, long long>> counts;
    for (const Step& s : steps)
        counts[s.label][s.kind] = s.value;
    for (auto& [label, count] : counts) {
        // An end before the start would show as a wrapped, huge difference.
        DWORD elapsed = (DWORD)(count["end"] - count["start"]);
        EXPECT_LT(elapsed, START_TIMEOUT_MS) << label;
        // The duration is read after the end count, so it cannot be below end minus start.
        EXPECT_GE((DWORD)count["duration"], elapsed) << label;
    }

    std::vector<std::string> log = Lines(child.log);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "flash EnableFlashLight(0)") << "the binding's own call comes first";
    EXPECT_EQ(Filtered(log, "image load"), ImageLoads());
    EXPECT_EQ(Tail(log, 3), TEARDOWN);
    EXPECT_EQ(Filtered(log, "image released").size(), 1u);
    EXPECT_EQ(Filtered(log, "flash released").size(), 1u);
}

TEST(ProgramEntry, QuitDuringTheDemonstrationEndsWithTheLightOffAndNothingAfter) {
    std::wstring dir = StandinFolder(L"early", L"full");
    Child child;
    ASSERT_TRUE(Start(child, dir + L"Zorvik.exe", L"early", true));
    HWND hwnd = WaitUntilBuilt(child);
    ASSERT_NE(hwnd, nullptr);
    // A SwitchLevelButton trace line shows the demonstration has begun; Back is sent while it
    // runs.
    ASSERT_TRUE(WaitFor([&] { return Contains(Lines(child.trace), "SwitchLevelButton"); },
                        START_TIMEOUT_MS))
        << "the demonstration did not start";

    PostMessageW(hwnd, WM_COMMAND, IDM_BACK, 0);
    EXPECT_EQ(ExitCode(child), 0u);
    std::vector<std::string> log = Lines(child.log);
    EXPECT_EQ(Tail(log, 3), TEARDOWN);
    EXPECT_EQ(Filtered(log, "flash released").size(), 1u);
}

TEST(ProgramEntry, SecondStartBringsTheFirstForwardCreatesNothingAndExits0) {
    std::wstring dir = StandinFolder(L"twice", L"full");
    Child first;
    ASSERT_TRUE(Start(first, dir + L"Zorvik.exe", L"first", true));
    HWND hwnd = WaitUntilBuilt(first);
    ASSERT_NE(hwnd, nullptr);

    // Another window is brought to the front first, so bringing the first instance forward is
    // something the test can observe.
    HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_POPUP | WS_VISIBLE, 0, 0, 100,
                                 100, NULL, NULL, NULL, NULL);
    SetForegroundWindow(other);
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == other; }, 5000));

    ULONG_PTR given = 0;
    LONG requests = HsBackend_ForegroundRequests(&given);
    Child second;
    ASSERT_TRUE(Start(second, dir + L"Zorvik.exe", L"second", true));
    EXPECT_EQ(ExitCode(second), 0u);
    // The second start asks exactly once to bring a window forward.
    EXPECT_EQ(HsBackend_ForegroundRequests(&given), requests + 1);
    EXPECT_EQ(given, (ULONG_PTR)hwnd | 1) << "the low bit brings the owned windows along";
    // The second instance traces no steps and only makes the binding's own EnableFlashLight(0)
    // call. It makes no "flash S" call such as SetFlashLightDegree.
    EXPECT_TRUE(Steps(second.trace).empty()) << ReadFileBytes(second.trace);
    EXPECT_EQ(Filtered(Lines(second.log), "flash E"),
              (std::vector<std::string>{"flash EnableFlashLight(0)"}));
    EXPECT_EQ(Filtered(Lines(second.log), "flash S"), (std::vector<std::string>{}));
    EXPECT_EQ(CountRunningInstances(), 1);
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == hwnd; }, 5000))
        << "the running instance was not brought forward";

    DestroyWindow(other);
    PostMessageW(hwnd, WM_COMMAND, IDM_BACK, 0);
    EXPECT_EQ(ExitCode(first), 0u);
}

// How many colours the screen shows where the window is.
static size_t ColoursShown(HWND hwnd) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (cx <= 0 || cy <= 0)
        return 0;
    HDC screen = GetDC(NULL);
    HDC hdc = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cx;
    // A negative height makes the bitmap top-down, so pixel i lies at row i / cx.
    bi.bmiHeader.biHeight = -cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(hdc, dib);
    BitBlt(hdc, 0, 0, cx, cy, screen, rc.left, rc.top, SRCCOPY);
    // Makes sure the BitBlt has finished before the bits are read.
    GdiFlush();
    std::set<DWORD> colours;
    for (int i = 0; i < cx * cy; i++)
        colours.insert(((DWORD*)bits)[i] & 0xFFFFFF);
    SelectObject(hdc, old);
    DeleteObject(dib);
    DeleteDC(hdc);
    ReleaseDC(NULL, screen);
    return colours.size();
}

TEST(ProgramEntry, WithoutAUsableFlashLibraryItRunsDrawsAndQuitsWithoutCallingIt) {
    struct Case {
        const wchar_t* name;
        const wchar_t* flashVariant; // none: no ZorvikLib.dll at all
        bool released;               // loaded, found lacking and let go at once
    } cases[] = {
        {L"no-library", nullptr, false},
        {L"no-degree", L"no_degree", true},
        {L"no-enable", L"no_enable", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        std::wstring dir = StandinFolder(c.name, c.flashVariant);
        Child child;
        ASSERT_TRUE(Start(child, dir + L"Zorvik.exe", c.name, true));
        HWND hwnd = WaitUntilBuilt(child);
        ASSERT_NE(hwnd, nullptr);
        // Waits past the end of the demonstration, so the dial checked below is the one left
        // afterwards.
        Sleep(PAST_THE_DEMONSTRATION_MS);
        ASSERT_TRUE(StillRunning(child));
        HWND item = FindWindowExW(hwnd, NULL, L"ZorvikItemClass", NULL);
        ASSERT_NE(item, nullptr);
        EXPECT_GT(ColoursShown(item), 20u) << "the dial is not drawn";

        PostMessageW(hwnd, WM_COMMAND, IDM_BACK, 0);
        EXPECT_EQ(ExitCode(child), 0u);
        std::vector<std::string> log = Lines(child.log);
        // No EnableFlashLight or SetFlashLightDegree call reaches the flash library in any case.
        EXPECT_EQ(Filtered(log, "flash E").size() + Filtered(log, "flash S").size(), 0u);
        EXPECT_EQ(Filtered(log, "flash released").size(), c.released ? 1u : 0u);
        std::vector<std::string> loads = Filtered(log, "image load");
        EXPECT_EQ(loads, ImageLoads());
        EXPECT_EQ(Tail(log, 1), (std::vector<std::string>{"image released"}));
        // A library that loaded but lacked a function is released before any other logged event.
        if (c.released) {
            EXPECT_EQ(log[0], "flash released") << "let go before anything else happened";
        }
    }
}

// Runs the program from bin with the real flash library and the simulated chip. Every exit must
// switch the LED off. WM_QUIT goes to the thread, and its wParam of 7 becomes the exit code.
TEST(ProgramEntry, EveryWayOutLeavesTheLedOff) {
    struct Case {
        const char* name;
        const wchar_t* file;
        UINT msg;
        WPARAM wParam;
        bool toThread;
        DWORD exitCode;
    } cases[] = {
        {"soft key Back", L"back", WM_COMMAND, IDM_BACK, false, 0},
        {"close", L"close", WM_CLOSE, 0, false, 0},
        {"quit message with code 7", L"quit", WM_QUIT, 7, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Child child;
        ASSERT_TRUE(Start(child, BinDir() + L"Zorvik.exe", c.file, false));
        HWND hwnd = WaitUntilBuilt(child);
        ASSERT_NE(hwnd, nullptr);
        // Zeroed so that ledOn reads false until the first GpioBackend_Chip call fills it in.
        ChipModel chip{};
        ASSERT_TRUE(WaitFor(
            [&] {
                GpioBackend_Chip(&chip);
                return chip.ledOn && chip.ledCode == 159;
            },
            START_TIMEOUT_MS))
            << "the LED never came on at code 159";

        if (c.toThread)
            PostThreadMessageW(GetWindowThreadProcessId(hwnd, NULL), c.msg, c.wParam, 0);
        else
            PostMessageW(hwnd, c.msg, c.wParam, 0);
        EXPECT_EQ(ExitCode(child), c.exitCode);
        GpioBackend_Chip(&chip);
        EXPECT_EQ(chip.ledOn, 0);
    }
}
