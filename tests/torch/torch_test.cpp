// Torch control: which flash calls each state and event makes, through recording entries, and
// what reaches the LED when the two threads act on it at once.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "torch.h"

static std::vector<std::string> g_calls;

static int WINAPI RecordEnable(int mode) {
    g_calls.push_back("EnableFlashLight(" + std::to_string(mode) + ")");
    return 1;
}

static int WINAPI RecordDegree(unsigned int code) {
    g_calls.push_back("SetFlashLightDegree(" + std::to_string(code) + ")");
    return 1;
}

// First in the file, so it runs before any test changes the state.
TEST(TorchStart, StateStartsOffAtTheMiddleLevelWithTheDemonstrationPending) {
    EXPECT_EQ(g_bLightOn, 0);
    EXPECT_EQ(g_dwLevel, 1);
    EXPECT_EQ(g_bBusy, 0);
    EXPECT_EQ(g_bFirstPaint, 1);
    EXPECT_EQ(g_bActive, 1) << "a program starts in front";
    EXPECT_EQ(g_dwLevelFrame[0], 0u);
    EXPECT_EQ(g_dwLevelFrame[1], 9u);
    EXPECT_EQ(g_dwLevelFrame[2], 20u);
}

using Calls = std::vector<std::string>;

class Torch : public ::testing::Test {
  protected:
    HWND hwnd = nullptr;
    void SetUp() override {
        g_calls.clear();
        g_pfnEnableFlashLight = RecordEnable;
        g_pfnSetFlashLightDegree = RecordDegree;
        g_bLightOn = 0;
        g_dwLevel = 1;
        g_bActive = 1;
        hwnd = CreateWindowExW(0, L"STATIC", L"item", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, NULL,
                               NULL, NULL, NULL);
        ASSERT_NE(hwnd, nullptr);
        ValidateRect(hwnd, NULL);
    }
    void TearDown() override { DestroyWindow(hwnd); }
    bool RepaintRequested() {
        RECT rc;
        return GetUpdateRect(hwnd, &rc, FALSE);
    }
};

TEST_F(Torch, LightStateBecomesTheFlashCallsOfEachLevel) {
    struct Case {
        LONG lightOn;
        LONG level;
        Calls calls;
    } cases[] = {
        {1, 0, {"EnableFlashLight(3)", "SetFlashLightDegree(119)"}},
        {1, 1, {"EnableFlashLight(3)", "SetFlashLightDegree(159)"}},
        {1, 2, {"EnableFlashLight(3)", "SetFlashLightDegree(239)"}},
        {0, 2, {"EnableFlashLight(0)"}},
        {2, 1, {"EnableFlashLight(0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "light " << c.lightOn << " level " << c.level);
        g_calls.clear();
        g_bLightOn = c.lightOn;
        g_dwLevel = c.level;
        ApplyLightState();
        EXPECT_EQ(g_calls, c.calls);
    }
}

TEST_F(Torch, DegreeForALevelOutsideTheTableMakesNoCall) {
    SetDegreeByLevel(3);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Torch, ActivationSwitchesOnlyTheLedAndKeepsTheState) {
    struct Case {
        LONG lightOn;
        WORD state;
        Calls calls;
    } cases[] = {
        {1, WA_ACTIVE, {"EnableFlashLight(3)", "SetFlashLightDegree(159)"}},
        {0, WA_ACTIVE, {"EnableFlashLight(0)"}},
        {1, WA_CLICKACTIVE, {"EnableFlashLight(3)", "SetFlashLightDegree(159)"}},
        {0, WA_CLICKACTIVE, {"EnableFlashLight(0)"}},
        {1, WA_INACTIVE, {"EnableFlashLight(0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "light " << c.lightOn << " state " << c.state);
        g_calls.clear();
        g_bLightOn = c.lightOn;
        EXPECT_EQ(OnItemActivate(hwnd, WM_ACTIVATE, MAKEWPARAM(c.state, 0), 0), 0);
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(g_bLightOn, c.lightOn);
        EXPECT_FALSE(RepaintRequested());
    }
}

// A paint and the demonstration's end send the same set-up: lit only while the program is active.
TEST_F(Torch, LedActionsAfterAnActivationLightTheLedOnlyWhileTheProgramIsActive) {
    struct Case {
        WORD lastActivation;
        Calls calls;
    } cases[] = {
        {WA_ACTIVE, {"EnableFlashLight(3)", "SetFlashLightDegree(159)"}},
        {WA_CLICKACTIVE, {"EnableFlashLight(3)", "SetFlashLightDegree(159)"}},
        {WA_INACTIVE, {"EnableFlashLight(0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastActivation);
        g_bLightOn = 1;
        OnItemActivate(hwnd, WM_ACTIVATE, MAKEWPARAM(c.lastActivation, 0), 0);
        g_calls.clear();
        ApplyLightState();
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(g_bLightOn, 1) << "the light stays on in the program";
        g_calls.clear();
        OnItemActivate(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
        EXPECT_EQ(g_calls, (Calls{"EnableFlashLight(3)", "SetFlashLightDegree(159)"}))
            << "the LED comes on at the next activation";
    }
}

// Out of sight as well: the program comes back with the light off.
TEST_F(Torch, AutoOffTimerSwitchesALitLightOffAndRepaints) {
    for (WORD activation : {WA_ACTIVE, WA_INACTIVE}) {
        SCOPED_TRACE(activation);
        OnItemActivate(hwnd, WM_ACTIVATE, activation, 0);
        ValidateRect(hwnd, NULL);
        g_calls.clear();
        g_bLightOn = 1;
        SetTimer(hwnd, IDT_AUTO_OFF, AUTO_OFF_MS, NULL);
        EXPECT_EQ(OnItemTimer(hwnd, WM_TIMER, IDT_AUTO_OFF, 0), 0);
        EXPECT_EQ(g_bLightOn, 0);
        EXPECT_TRUE(RepaintRequested());
        EXPECT_FALSE(KillTimer(hwnd, IDT_AUTO_OFF)) << "the timer was stopped";
        EXPECT_TRUE(g_calls.empty()) << "the LED follows at the paint";
    }
}

TEST_F(Torch, OtherTimersAndAnUnlitLightOnlyStopTheTimer) {
    struct Case {
        LONG lightOn;
        UINT_PTR id;
    } cases[] = {{1, 7}, {0, IDT_AUTO_OFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_bLightOn = c.lightOn;
        SetTimer(hwnd, c.id, AUTO_OFF_MS, NULL);
        OnItemTimer(hwnd, WM_TIMER, c.id, 0);
        EXPECT_EQ(g_bLightOn, c.lightOn);
        EXPECT_FALSE(RepaintRequested());
        EXPECT_FALSE(KillTimer(hwnd, c.id));
    }
}

TEST_F(Torch, UnboundEntriesAreNeverCalled) {
    g_pfnEnableFlashLight = NULL;
    g_pfnSetFlashLightDegree = NULL;
    g_bLightOn = 1;
    ApplyLightState();
    OnItemActivate(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    OnItemActivate(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    g_pfnEnableFlashLight = RecordEnable;
    ApplyLightState();
    EXPECT_EQ(g_calls, Calls{"EnableFlashLight(3)"});
}

// ---- Two threads at the LED ---------------------------------------------------------------
// A stand-in holds the first switch-on between its two calls until the other thread has tried
// its action (or, when a lock keeps that action waiting, for long enough that an off would have
// landed).

static std::mutex g_pairMutex;
static std::condition_variable g_pairChanged;
static Calls g_pairCalls;
static bool g_insideOn;
static bool g_otherTried;
static constexpr auto OFF_LANDS_WITHIN = std::chrono::milliseconds(500);
static constexpr DWORD OTHER_HAS_READ_MS = 100;

static void RecordPairCall(const std::string& call) {
    std::lock_guard<std::mutex> hold(g_pairMutex);
    g_pairCalls.push_back(call);
    g_pairChanged.notify_all();
}

static int WINAPI HoldingEnable(int mode) {
    RecordPairCall("EnableFlashLight(" + std::to_string(mode) + ")");
    std::unique_lock<std::mutex> hold(g_pairMutex);
    if (mode == 3 && !g_insideOn) {
        g_insideOn = true;
        g_pairChanged.notify_all();
        g_pairChanged.wait(hold, [] { return g_otherTried; });
        g_pairChanged.wait_for(hold, OFF_LANDS_WITHIN,
                               [] { return g_pairCalls.back() == "EnableFlashLight(0)"; });
    }
    return 1;
}

static int WINAPI RecordingDegree(unsigned int code) {
    RecordPairCall("SetFlashLightDegree(" + std::to_string(code) + ")");
    return 1;
}

TEST_F(Torch, LedActionOfOneThreadIsNeverSplitAndTheOtherFollowsTheStateAsItStands) {
    static const Calls ON_THEN_OFF = {"EnableFlashLight(3)", "SetFlashLightDegree(239)",
                                      "EnableFlashLight(0)"};
    struct Case {
        const char* what;
        void (*first)(); // with the light on at level 2
        void (*other)(HWND);
        void (*whileOtherWaits)(); // a change on a third thread after the other has begun
        Calls calls;
    } cases[] = {
        {"the demonstration's end, then a deactivation", ApplyLightState,
         [](HWND hwnd) { OnItemActivate(hwnd, WM_ACTIVATE, WA_INACTIVE, 0); }, nullptr,
         ON_THEN_OFF},
        {"the demonstration's end, then a paint that finds the light off", ApplyLightState,
         [](HWND) {
             g_bLightOn = 0;
             ApplyLightState();
         },
         nullptr, ON_THEN_OFF},
        {"a paint with the light on, then a deactivation", ApplyLightState,
         [](HWND hwnd) { OnItemActivate(hwnd, WM_ACTIVATE, WA_INACTIVE, 0); }, nullptr,
         ON_THEN_OFF},
        {"the demonstration's end, then a paint begun before the light came on",
         ApplyLightState,
         [](HWND) {
             g_bLightOn = 0;
             ApplyLightState();
         },
         [] { g_bLightOn = 1; },
         {"EnableFlashLight(3)", "SetFlashLightDegree(239)", "EnableFlashLight(3)",
          "SetFlashLightDegree(239)"}},
        // The end reads the state once it holds the lock, so the home screen that came while it
        // waited keeps the LED dark.
        {"a paint with the light on, then the demonstration's end while a deactivation lands",
         ApplyLightState, [](HWND) { ApplyLightState(); }, [] { g_bActive = 0; }, ON_THEN_OFF},
    };
    g_pfnEnableFlashLight = HoldingEnable;
    g_pfnSetFlashLightDegree = RecordingDegree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_pairCalls.clear();
        g_insideOn = g_otherTried = false;
        g_bLightOn = 1;
        g_dwLevel = 2;
        g_bActive = 1;
        std::thread first(c.first);
        {
            std::unique_lock<std::mutex> hold(g_pairMutex);
            g_pairChanged.wait(hold, [] { return g_insideOn; });
        }
        std::thread other([&] {
            {
                std::lock_guard<std::mutex> hold(g_pairMutex);
                g_otherTried = true;
                g_pairChanged.notify_all();
            }
            c.other(hwnd);
        });
        if (c.whileOtherWaits) {
            Sleep(OTHER_HAS_READ_MS);
            c.whileOtherWaits();
        }
        first.join();
        other.join();
        EXPECT_EQ(g_pairCalls, c.calls);
    }
}
