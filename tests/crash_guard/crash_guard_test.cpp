// Zorvik.exe as a compiler with structured exception handling builds it, faulted on the handset
// with the LED lit: in the message loop's own call, in a handler that DispatchMessageW called,
// in a handler that the window manager called inside a handler of its own, and on the
// demonstration's thread. The guard around the fault must switch the LED off through the bound
// entry and pass the fault on: to the platform, which ends the program with the fault's code, or
// to the window manager's handler, after which the program carries on with the LED off.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "guard_run.h"
#include "program_run.h"

constexpr DWORD ACCESS_VIOLATION = 0xC0000005;
// The demonstration's thread takes its last step, the LED, and ends.
constexpr DWORD PAST_THE_LED_STEP_MS = 200;
constexpr DWORD SWITCH_OFF_TIMEOUT_MS = 10000;
// Long enough for a program that was to end, or a paint that was to light the LED, to do so.
constexpr DWORD CARRIES_ON_MS = 500;

enum class Pull { LoopMessage, HandlerCommand, ItemPaint, GoEvent };

struct GuardCase {
    const char* name;
    const wchar_t* fault; // as ZORVIK_GUARD_FAULT names it
    Pull pull;
    // The platform ends the program with the fault's code. Otherwise the window manager's own
    // handler swallows the fault, as CE's may, and the program carries on.
    bool ended;
    // The fault leaves DispatchMessageW on its way out, the LED already off there: the
    // handler's own guard saw it before the message loop's.
    bool throughDispatch;
};

const GuardCase GUARD_CASES[] = {
    {"FaultInTheMessageLoop", L"loop", Pull::LoopMessage, true, false},
    {"FaultInAHandlerThatDispatchMessageCalled", L"handler", Pull::HandlerCommand, true, true},
    {"FaultInAHandlerTheWindowManagerGuards", L"paint", Pull::ItemPaint, false, false},
    {"FaultOnTheDemonstrationsThread", L"demo", Pull::GoEvent, true, false},
};

// The observer at `where` saw the fault with the LED off.
static bool SawItDark(const std::string& seen, const char* where) {
    return seen.find(std::string(where) + ": exception C0000005, LED off") != std::string::npos;
}

static const char* Led(const ChipModel& chip) {
    static char text[32];
    snprintf(text, sizeof text, chip.ledOn ? "on at %d" : "off", chip.ledCode);
    return text;
}

void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.name;
}

class CrashGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(CrashGuard, SwitchesTheLedOffAndPassesTheFaultOn) {
    const GuardCase& c = GetParam();
    GpioBackend_Reset();
    HANDLE hGo = CreateEventW(NULL, TRUE, FALSE, GUARD_GO_EVENT);
    ASSERT_TRUE(hGo);
    ResetEvent(hGo);
    std::wstring report = TempPath(std::to_wstring(GetCurrentProcessId()) + L".guard");
    DeleteFileW(report.c_str());

    ProgramRun run;
    ASSERT_TRUE(run.Start({BinDir() + L"seh\\",
                           {std::wstring(GUARD_FAULT_VAR) + L"=" + c.fault,
                            std::wstring(GUARD_REPORT_VAR) + L"=" + report}}));
    HWND hwnd = run.WaitUntilBuilt();
    ASSERT_NE(hwnd, nullptr) << "not built, or ended at start";
    ASSERT_TRUE(WaitFor([] { return LedLitAt(MIDDLE_LEVEL_CODE); }, DEMONSTRATION_TIMEOUT_MS))
        << "the demonstration did not end lit at the middle level";
    Sleep(PAST_THE_LED_STEP_MS);
    printf("%s: before the fault the LED %s", c.name, Led(Chip()));

    switch (c.pull) {
    case Pull::LoopMessage:
        PostMessageW(hwnd, GUARD_TRIGGER_MESSAGE, 0, 0);
        break;
    case Pull::HandlerCommand:
        PostMessageW(hwnd, WM_COMMAND, GUARD_TRIGGER_COMMAND, 0);
        break;
    case Pull::ItemPaint:
        SetEvent(hGo);
        InvalidateRect(run.Item(), NULL, FALSE);
        break;
    case Pull::GoEvent:
        SetEvent(hGo);
        break;
    }

    if (c.ended) {
        DWORD code = run.ExitCode();
        printf("; after it the LED %s; exit code 0x%08lX\n", Led(Chip()), code);
        ExpectEndedCleanly(run, ACCESS_VIOLATION);
    } else {
        bool off = WaitFor([] { return !Chip().ledOn; }, SWITCH_OFF_TIMEOUT_MS);
        Sleep(CARRIES_ON_MS);
        bool running = run.Running();
        printf("; after it the LED %s; the program %s\n", Led(Chip()),
               running ? "carries on" : "ended");
        EXPECT_TRUE(off) << "the handler's own guard did not switch the LED off";
        ASSERT_TRUE(running) << "the window manager did not swallow the fault: exit code 0x"
                             << std::hex << run.ExitCode();
        EXPECT_FALSE(Chip().ledOn) << "the LED came on again";
        PostMessageW(hwnd, WM_COMMAND, IDM_BACK, 0);
        ExpectEndedCleanly(run);
    }
    CloseHandle(hGo);

    std::string seen = ReadFileBytes(report);
    printf("%s", seen.c_str());
    if (c.ended) {
        EXPECT_TRUE(SawItDark(seen, GUARD_UNHANDLED))
            << "the fault did not reach the platform with the LED off:\n"
            << seen;
    }
    if (c.throughDispatch) {
        EXPECT_TRUE(SawItDark(seen, GUARD_LEFT_DISPATCH))
            << "the handler's own guard did not switch the LED off before the fault left "
               "DispatchMessageW:\n"
            << seen;
    }
}

INSTANTIATE_TEST_SUITE_P(OnTheHandset, CrashGuard, ::testing::ValuesIn(GUARD_CASES),
                         [](const ::testing::TestParamInfo<GuardCase>& info) {
                             return std::string(info.param.name);
                         });
