// Torch control: which flash calls each state and event makes, through recording entries.
#include <gtest/gtest.h>

#include <string>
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
        {1, WA_CLICKACTIVE, {"EnableFlashLight(0)"}},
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

TEST_F(Torch, AutoOffTimerSwitchesALitLightOffAndRepaints) {
    g_bLightOn = 1;
    SetTimer(hwnd, IDT_AUTO_OFF, AUTO_OFF_MS, NULL);
    EXPECT_EQ(OnItemTimer(hwnd, WM_TIMER, IDT_AUTO_OFF, 0), 0);
    EXPECT_EQ(g_bLightOn, 0);
    EXPECT_TRUE(RepaintRequested());
    EXPECT_FALSE(KillTimer(hwnd, IDT_AUTO_OFF)) << "the timer was stopped";
    EXPECT_TRUE(g_calls.empty()) << "the LED follows at the paint";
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
    g_pfnEnableFlashLight = RecordEnable;
    ApplyLightState();
    EXPECT_EQ(g_calls, Calls{"EnableFlashLight(3)"});
}
