// Zorvik.exe started as a process of its own on the handset, with faults around it, and what
// every run must end with: the process gone in bounded time, its exit code, the LED off.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "bin_dir.h"
#include "child_environment.h"
#include "file_bytes.h"
#include "gpio_backend.h"

constexpr UINT IDM_BACK = 40000;
constexpr DWORD START_TIMEOUT_MS = 60000;
constexpr DWORD EXIT_TIMEOUT_MS = 30000;
// The demonstration takes about 4.3 s from the first paint; a loaded machine takes longer.
constexpr DWORD DEMONSTRATION_TIMEOUT_MS = 60000;
constexpr DWORD STILL_ALIVE_CODE = 0xDEAD;
constexpr int MIDDLE_LEVEL_CODE = 159;

inline std::wstring TempPath(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"zorvik-faults-" + name;
}

inline std::string Narrow(const std::wstring& s) {
    std::string out(s.size() * 3 + 1, '\0');
    int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), (int)s.size(), &out[0], (int)out.size(),
                                NULL, NULL);
    out.resize(n > 0 ? n : 0);
    return out;
}

inline bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(20);
    }
    return true;
}

inline ChipModel Chip() {
    ChipModel chip{};
    GpioBackend_Chip(&chip);
    return chip;
}

inline bool LedLitAt(int code) {
    ChipModel chip = Chip();
    return chip.ledOn && chip.ledCode == code;
}

// A folder with Zorvik.exe, the handset's core, the real flash library and its vendor
// libraries and the GPIO driver, less the files named, plus the extra files given by path.
inline std::wstring RunFolder(const std::wstring& name, const std::vector<std::wstring>& without,
                              const std::vector<std::wstring>& extras = {}) {
    std::wstring dir = TempPath(name) + L"\\";
    CreateDirectoryW(dir.c_str(), NULL);
    for (const wchar_t* file : {L"Zorvik.exe", L"cecore.dll", L"ZorvikLib.dll", L"MSM_CLK.dll",
                                L"wce_rex.dll", L"gpio.dll"}) {
        bool left = false;
        for (const std::wstring& w : without)
            left |= w == file;
        if (left)
            DeleteFileW((dir + file).c_str());
        else
            EXPECT_TRUE(CopyFileW((BinDir() + file).c_str(), (dir + file).c_str(), FALSE))
                << Narrow(file);
    }
    for (const std::wstring& extra : extras) {
        std::wstring file = extra.substr(extra.find_last_of(L"\\/") + 1);
        EXPECT_TRUE(CopyFileW(extra.c_str(), (dir + file).c_str(), FALSE)) << Narrow(extra);
    }
    return dir;
}

struct RunOptions {
    std::wstring folder;           // empty: the build's bin folder
    std::vector<std::wstring> env; // NAME=VALUE added for the program
    bool ownFolderOnly = false;    // the bin folder taken off the search path
};

// This process's environment for the program, with what a run sets itself.
inline std::wstring RunEnvironment(const RunOptions& o, const std::wstring& trace) {
    std::wstring bin = BinDir();
    bin.pop_back();
    std::vector<std::wstring> set = o.env;
    set.push_back(L"ZORVIK_TRACE=" + trace);
    return ChildEnvironment(set, o.ownFolderOnly ? bin : L"");
}

// One run of the program. The destructor stops a program that is still there, so a failed
// case never leaves it running into the next.
struct ProgramRun {
    PROCESS_INFORMATION pi{};
    std::wstring trace;

    ProgramRun() = default;
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun() {
        if (!pi.hProcess)
            return;
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(pi.hProcess, STILL_ALIVE_CODE);
            WaitForSingleObject(pi.hProcess, EXIT_TIMEOUT_MS);
        }
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }

    bool Start(const RunOptions& o = {}) {
        static int s_runs;
        trace = TempPath(std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++s_runs) +
                         L".trace");
        DeleteFileW(trace.c_str());
        std::wstring exe = (o.folder.empty() ? BinDir() : o.folder) + L"Zorvik.exe";
        std::wstring env = RunEnvironment(o, trace);
        std::wstring cmd = L"\"" + exe + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (CreateProcessW(exe.c_str(), &cmd[0], NULL, NULL, FALSE, CREATE_UNICODE_ENVIRONMENT,
                           &env[0], NULL, &si, &pi))
            return true;
        fprintf(stderr, "cannot start %ls: error %lu\n", exe.c_str(), GetLastError());
        return false;
    }

    bool Running() const { return WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; }

    HWND Window(const wchar_t* cls) const {
        struct Search {
            DWORD pid;
            const wchar_t* cls;
            HWND found;
        } search{pi.dwProcessId, cls, NULL};
        EnumWindows(
            [](HWND hwnd, LPARAM lParam) -> BOOL {
                Search* s = (Search*)lParam;
                wchar_t name[64];
                DWORD owner = 0;
                GetWindowThreadProcessId(hwnd, &owner);
                if (owner == s->pid && GetClassNameW(hwnd, name, 64) && !lstrcmpW(name, s->cls)) {
                    s->found = hwnd;
                    return FALSE;
                }
                return TRUE;
            },
            (LPARAM)&search);
        return search.found;
    }
    HWND Main() const { return Window(L"ZorvikMainClass"); }
    HWND Item() const {
        HWND main = Main();
        return main ? FindWindowExW(main, NULL, L"ZorvikItemClass", NULL) : NULL;
    }

    // The main window up and the last start-up step traced.
    HWND WaitUntilBuilt() const {
        HWND hwnd = NULL;
        bool built = WaitFor(
            [&] {
                return !Running() || ((hwnd = Main()) != NULL && Traced("[CreateItemWindow] = "));
            },
            START_TIMEOUT_MS);
        return built && Running() ? hwnd : NULL;
    }

    bool Traced(const char* text) const {
        return ReadFileBytes(trace).find(text) != std::string::npos;
    }

    // The exit code, or STILL_ALIVE_CODE when the program did not end in time.
    DWORD ExitCode() const {
        if (WaitForSingleObject(pi.hProcess, EXIT_TIMEOUT_MS) != WAIT_OBJECT_0)
            return STILL_ALIVE_CODE;
        DWORD code = STILL_ALIVE_CODE;
        GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }
};

// What every run must end with: gone in time with the code expected, the LED off and no train
// on the wire that the chip could not take.
inline void ExpectEndedCleanly(const ProgramRun& run, DWORD exitCode = 0) {
    EXPECT_EQ(run.ExitCode(), exitCode) << "0xDEAD: still running, a hang";
    ChipModel chip = Chip();
    EXPECT_EQ(chip.ledOn, 0) << "the LED was left lit";
    // A pulse or gap of the wrong width says how busy the machine was; a count the chip could not
    // take says two trains were mixed or a count was wrong.
    int badCounts = 0;
    for (int i = 0; i < chip.violations && i < CHIP_VIOLATION_LOG; i++)
        badCounts += chip.violationLog[i].kind == CHIP_BAD_DATA ||
                     chip.violationLog[i].kind == CHIP_BAD_REGISTER;
    EXPECT_EQ(badCounts, 0) << "a train the chip could not take reached it";
}

// A press at one point of the item window's client area and the release at another, as real
// input; the same point twice is a tap.
inline void SwipeItem(HWND item, POINT down, POINT up) {
    ClientToScreen(item, &down);
    ClientToScreen(item, &up);
    INPUT in = {};
    in.type = INPUT_MOUSE;
    SetCursorPos(down.x, down.y);
    Sleep(30);
    in.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &in, sizeof in);
    Sleep(30);
    SetCursorPos(up.x, up.y);
    Sleep(30);
    in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &in, sizeof in);
}

inline void TapItem(HWND item, POINT pt) {
    SwipeItem(item, pt, pt);
}
