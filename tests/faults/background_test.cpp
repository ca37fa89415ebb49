// The real Zorvik.exe out of sight: on the home screen, behind a notification, with messages that
// reach it there. The LED shines only while the program is the active one and its light is on.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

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

// ---- The LED follows the program's activation, whatever reaches it out of sight --------------

// On the item window: the middle of the power button, a swipe from the middle level to the top
// one, and a point that no touch area covers.
static const POINT POWER_BUTTON = {244, 496};
static const POINT SWIPE_FROM = {360, 150};
static const POINT SWIPE_TO = {200, 150};
static const POINT NO_AREA = {40, 400};
static const UINT_PTR AUTO_OFF_TIMER = 50001;
// Traced by each paint that makes the back buffer: the first, and the first after a setting change.
static const char ZOOM_LINE[] = "OnItemPaint : g_nZoomFactor";
// What a handled message needs to reach the chip on a loaded machine, and how long it must then
// stay as it is.
static const DWORD SETTLE_MS = 1500;
static const DWORD STAYS_MS = 2000;
// The notification covers the top of the screen only, so a tap on the dial below reaches Zorvik.
static const RECT NOTIFICATION = {0, 60, 480, 200};

// Activation messages reach windows of this thread while it waits.
static bool PumpFor(const std::function<bool()>& condition, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (condition())
            return true;
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(20);
    }
}

static void Pump(DWORD ms) {
    PumpFor([] { return false; }, ms);
}

static std::string ChipShows() {
    ChipModel chip = Chip();
    return chip.ledOn ? "lit at " + std::to_string(chip.ledCode) : "dark";
}

// Another program's window that takes the focus, as a notification does.
static HWND ShowNotification() {
    HWND hwnd =
        CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"Notification", WS_POPUP | WS_VISIBLE,
                        NOTIFICATION.left, NOTIFICATION.top, NOTIFICATION.right - NOTIFICATION.left,
                        NOTIFICATION.bottom - NOTIFICATION.top, NULL, NULL, NULL, NULL);
    SetForegroundWindow(hwnd);
    return hwnd;
}

struct Away {
    const ProgramRun& run;
    HWND item;
    HWND notification = NULL;

    void Home() {
        ASSERT_TRUE(HsShell_ShowHome(SWITCH_TIMEOUT_MS)) << "the shell is not running";
        ASSERT_TRUE(PumpFor([&] { return !InFront(run); }, SWITCH_TIMEOUT_MS))
            << "the home screen did not come to the front";
    }
    void Back() {
        ASSERT_TRUE(HsShell_ReturnFromHome(SWITCH_TIMEOUT_MS));
        ASSERT_TRUE(PumpFor([&] { return InFront(run); }, SWITCH_TIMEOUT_MS))
            << "the program did not come back to the front";
    }
    void Notify() {
        notification = ShowNotification();
        ASSERT_TRUE(notification);
        ASSERT_TRUE(PumpFor([&] { return !InFront(run); }, SWITCH_TIMEOUT_MS))
            << "the notification did not take the focus";
        Pump(SETTLE_MS);
        EXPECT_EQ(ChipShows(), "dark") << "while the notification has the focus";
    }
    void Tap(POINT pt) { TapItem(item, pt); }
    // A press and release posted straight to the item window, as no finger could while another
    // window is in front.
    void PostTap(POINT pt) {
        PostMessageW(item, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        PostMessageW(item, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }
    ~Away() {
        if (notification)
            DestroyWindow(notification);
    }
};

struct LedCase {
    const char* what;
    bool duringDemonstration; // acts while the demonstration plays, else once it has lit the LED
    void (*act)(Away&);
    std::string chip; // once the act has settled, and still STAYS_MS later
};

static const LedCase LED_CASES[] = {
    {"a setting change reaching the item window on the home screen", false,
     [](Away& a) {
         a.Home();
         // Sent: a posted setting change never crosses to another process.
         DWORD_PTR result;
         SendMessageTimeoutW(a.item, WM_SETTINGCHANGE, 0, 0, SMTO_NORMAL, SWITCH_TIMEOUT_MS,
                             &result);
         ASSERT_TRUE(PumpFor([&] { return Count(ReadFileBytes(a.run.trace), ZOOM_LINE) >= 2; },
                             SWITCH_TIMEOUT_MS))
             << "no paint rebuilt the back buffer";
     },
     "dark"},
    {"a swipe, then the home screen before its turn ends", false,
     [](Away& a) {
         SwipeItem(a.item, SWIPE_FROM, SWIPE_TO);
         a.Home();
     },
     "dark"},
    {"a press and release posted to the power button on the home screen", false,
     [](Away& a) {
         a.Tap(POWER_BUTTON);
         ASSERT_TRUE(WaitFor([] { return !Chip().ledOn; }, SWITCH_TIMEOUT_MS))
             << "the power button did not switch the light off";
         a.Home();
         a.PostTap(POWER_BUTTON);
     },
     "dark"},
    {"the auto-off timer on the home screen, then back", false,
     [](Away& a) {
         a.Home();
         PostMessageW(a.item, WM_TIMER, AUTO_OFF_TIMER, 0);
         Pump(SETTLE_MS);
         EXPECT_EQ(ChipShows(), "dark") << "on the home screen";
         a.Back();
     },
     "dark"},
    {"a notification that takes the focus and closes", false,
     [](Away& a) {
         a.Notify();
         DestroyWindow(a.notification);
         a.notification = NULL;
     },
     "lit at 159"},
    {"a notification dismissed by a tap on Zorvik", false,
     [](Away& a) {
         a.Notify();
         a.Tap(NO_AREA);
     },
     "lit at 159"},
    {"a tap on Zorvik behind a notification during the demonstration", true,
     [](Away& a) {
         a.Notify();
         a.Tap(NO_AREA);
         ASSERT_TRUE(PumpFor([&] { return InFront(a.run); }, SWITCH_TIMEOUT_MS))
             << "the tap did not bring the program back";
         ASSERT_LT(Count(ReadFileBytes(a.run.trace), STEP_LINE), DEMONSTRATION_STEPS)
             << "the demonstration ended before the tap; nothing was shown";
         ASSERT_TRUE(PumpFor(
             [&] { return Count(ReadFileBytes(a.run.trace), STEP_LINE) >= DEMONSTRATION_STEPS; },
             DEMONSTRATION_TIMEOUT_MS))
             << "the demonstration did not end";
         Pump(PAST_THE_END_MS);
     },
     "lit at 159"},
};

TEST(Background, LedIsLitExactlyWhileTheProgramIsActiveAndItsLightIsOn) {
    for (const LedCase& c : LED_CASES) {
        SCOPED_TRACE(c.what);
        GpioBackend_Reset();
        ProgramRun run;
        ASSERT_TRUE(run.Start());
        HWND hwnd = run.WaitUntilBuilt();
        ASSERT_NE(hwnd, nullptr) << "not built, or ended at start";
        if (c.duringDemonstration) {
            ASSERT_TRUE(PumpFor([&] { return run.Traced(STEP_LINE); }, DEMONSTRATION_TIMEOUT_MS))
                << "the demonstration did not start";
        } else {
            ASSERT_TRUE(
                PumpFor([] { return LedLitAt(MIDDLE_LEVEL_CODE); }, DEMONSTRATION_TIMEOUT_MS))
                << "the demonstration did not light the LED";
        }
        {
            Away away{run, run.Item()};
            c.act(away);
            if (::testing::Test::HasFatalFailure())
                return;
            Pump(SETTLE_MS);
            EXPECT_EQ(ChipShows(), c.chip);
            Pump(STAYS_MS);
            EXPECT_EQ(ChipShows(), c.chip) << STAYS_MS << " ms later";
            printf("%s: the chip shows %s\n", c.what, ChipShows().c_str());
        }
        if (!InFront(run))
            HsShell_ReturnFromHome(SWITCH_TIMEOUT_MS);
        PostMessageW(hwnd, WM_COMMAND, IDM_BACK, 0);
        ExpectEndedCleanly(run);
    }
}
