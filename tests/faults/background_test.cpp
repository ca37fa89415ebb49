// The real Zorvik.exe sent to the home screen while its start-up demonstration plays: the
// demonstration ends out of sight with the light on in the program but the LED dark, the LED comes
// on when the program is in front again, and goes off when it quits.
#include <gtest/gtest.h>

#include <windows.h>

#include "hsshell.h"
#include "program_run.h"

// One per step of the demonstration; the last comes just before its LED step.
static const size_t DEMONSTRATION_STEPS = 11;
static const char STEP_LINE[] = "SwitchLevelButton: bIsSwitch";
// After the last step: its frame pause and the LED step, with room for a loaded machine.
static const DWORD PAST_THE_END_MS = 1500;
static const DWORD SWITCH_TIMEOUT_MS = 10000;

static size_t Count(const std::string& text, const char* what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

static bool InFront(const ProgramRun& run) {
    DWORD pid = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &pid);
    return pid == run.pi.dwProcessId;
}

TEST(Background, DemonstrationEndingOnTheHomeScreenLeavesTheLedDarkUntilTheProgramIsBack) {
    GpioBackend_Reset();
    ProgramRun run;
    ASSERT_TRUE(run.Start());
    HWND hwnd = run.WaitUntilBuilt();
    ASSERT_NE(hwnd, nullptr) << "not built, or ended at start";
    ASSERT_TRUE(WaitFor([&] { return run.Traced(STEP_LINE); }, DEMONSTRATION_TIMEOUT_MS))
        << "the demonstration did not start";

    ASSERT_TRUE(HsShell_ShowHome(SWITCH_TIMEOUT_MS)) << "the shell is not running";
    ASSERT_TRUE(WaitFor([&] { return !InFront(run); }, SWITCH_TIMEOUT_MS))
        << "the home screen did not come to the front";
    ASSERT_LT(Count(ReadFileBytes(run.trace), STEP_LINE), DEMONSTRATION_STEPS)
        << "the demonstration ended before the home screen came; nothing was shown";

    ASSERT_TRUE(
        WaitFor([&] { return Count(ReadFileBytes(run.trace), STEP_LINE) >= DEMONSTRATION_STEPS; },
                DEMONSTRATION_TIMEOUT_MS))
        << "the demonstration did not end";
    Sleep(PAST_THE_END_MS);
    EXPECT_FALSE(Chip().ledOn) << "the LED shines with the program out of sight";
    EXPECT_FALSE(InFront(run));

    ASSERT_TRUE(HsShell_ReturnFromHome(SWITCH_TIMEOUT_MS));
    ASSERT_TRUE(WaitFor([&] { return InFront(run); }, SWITCH_TIMEOUT_MS))
        << "the program did not come back to the front";
    EXPECT_TRUE(WaitFor([] { return LedLitAt(MIDDLE_LEVEL_CODE); }, SWITCH_TIMEOUT_MS))
        << "the LED did not come on at the middle level with the program back in front";

    PostMessageW(hwnd, WM_COMMAND, IDM_BACK, 0);
    ExpectEndedCleanly(run);
}
