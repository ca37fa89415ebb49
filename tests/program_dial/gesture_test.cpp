// Touch gestures: the tap-or-swipe decision and its hit areas, and what a press and a release on
// the real item window do to the level, the light, the auto-off timer and the repaint.
#include "dial_fixture.h"

// Taken before main, so it is the press position before any press.
static const POINT INITIAL_PRESS = g_ptDown;

// The power picture of the fixture: 60 x 40 at (170, 422), so it can be hit up to y = 511.
static const RECT POWER_RECT = {170, 422, 230, 512};
static const RECT NO_POWER = {170, 422, 170, 472};

TEST(Gesture, HitTestIsStrictOnEveryEdgeAndSigned) {
    struct Case {
        RECT rc;
        int x, y;
        BOOL hit;
    } cases[] = {
        {{224, 250, 264, 290}, 225, 251, 1}, {{224, 250, 264, 290}, 224, 270, 0},
        {{224, 250, 264, 290}, 263, 289, 1}, {{224, 250, 264, 290}, 264, 270, 0},
        {{224, 250, 264, 290}, 240, 250, 0}, {{224, 250, 264, 290}, 240, 290, 0},
        {{-10, -10, 10, 10}, 0, 0, 1},       {{-10, -10, 10, 10}, 0, -10, 0},
        {{170, 422, 170, 472}, 170, 450, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(HitTest(c.rc, c.x, c.y), c.hit);
    }
}

TEST(Gesture, EachPressAndReleaseGivesItsTargetAndPowerHit) {
    struct Case {
        const char* name;
        WORD downX, upX;
        SHORT upY;
        DWORD level;
        const RECT* power;
        DWORD target;
        BOOL powerHit;
    } cases[] = {
        {"50 to the right is a tap", 100, 150, 600, 1, &POWER_RECT, 1, 0},
        {"50 to the left is a tap", 150, 100, 600, 1, &POWER_RECT, 1, 0},
        {"51 to the right lowers the level", 100, 151, 600, 1, &POWER_RECT, 0, 0},
        {"51 to the left raises the level", 151, 100, 600, 1, &POWER_RECT, 2, 0},
        {"a tap moving 50 lands where released", 140, 190, 440, 1, &POWER_RECT, 1, 1},
        {"a swipe onto the power picture does not hit it", 100, 190, 440, 1, &POWER_RECT, 0, 0},
        {"a swipe ending on a mark goes one level", 400, 336, 304, 0, &POWER_RECT, 1, 0},
        {"swipe right at level 0 stays", 100, 400, 300, 0, &POWER_RECT, 0, 0},
        {"swipe left at level 2 stays", 400, 100, 300, 2, &POWER_RECT, 2, 0},
        {"a long swipe right from 2 goes to 1", 0, 479, 300, 2, &POWER_RECT, 1, 0},
        {"a long swipe left from 0 goes to 1", 479, 0, 300, 0, &POWER_RECT, 1, 0},
        {"two steps right at level 0", 336, 336, 304, 0, &POWER_RECT, 2, 0},
        {"two steps left at level 2", 156, 156, 304, 2, &POWER_RECT, 0, 0},
        {"one step left at level 1", 194, 194, 280, 1, &POWER_RECT, 0, 0},
        {"one step right at level 1", 294, 294, 280, 1, &POWER_RECT, 2, 0},
        {"the current level's own mark", 244, 244, 270, 1, &POWER_RECT, 1, 0},
        {"left edge of a mark", 274, 274, 280, 0, &POWER_RECT, 0, 0},
        {"just inside that edge", 275, 275, 280, 0, &POWER_RECT, 1, 0},
        {"top edge of a mark", 294, 294, 260, 0, &POWER_RECT, 0, 0},
        {"bottom edge of a mark", 294, 294, 300, 0, &POWER_RECT, 0, 0},
        {"right edge of a mark", 314, 314, 280, 0, &POWER_RECT, 0, 0},
        {"the band below the power picture", 200, 200, 511, 1, &POWER_RECT, 1, 1},
        {"just below that band", 200, 200, 512, 1, &POWER_RECT, 1, 0},
        {"left edge of the power picture", 170, 170, 440, 1, &POWER_RECT, 1, 0},
        {"a power picture of width 0", 170, 170, 450, 1, &NO_POWER, 1, 0},
        {"above the window", 200, 200, -30, 1, &POWER_RECT, 1, 0},
        {"above the window over a mark", 294, 294, -280, 1, &POWER_RECT, 1, 0},
        {"from no press at x 0", 0, 51, 600, 1, &POWER_RECT, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GESTURE g = EvaluateGesture(c.downX, c.upX, c.upY, c.level, c.power, g_rcLevelButton);
        EXPECT_EQ(g.dwTarget, c.target);
        EXPECT_EQ(g.bPower, c.powerHit);
    }
}

class GestureWindow : public DialTest {
  protected:
    // A timer left over from before fires within this; a restarted one does not.
    static constexpr UINT SHORT_TIMER_MS = 40;
    bool TimerFiredSince() {
        Sleep(3 * SHORT_TIMER_MS);
        MSG msg;
        return PeekMessageW(&msg, hwndItem, WM_TIMER, WM_TIMER, PM_REMOVE) != 0;
    }
};

TEST_F(GestureWindow, PressStartsOnlyTheCaptureAndKeepsItsPositionUnsigned) {
    EXPECT_EQ(INITIAL_PRESS.x, 0);
    EXPECT_EQ(INITIAL_PRESS.y, 0);
    size_t mark = TraceMark();
    Press(190, -3);
    EXPECT_EQ(GetCapture(), hwndItem);
    EXPECT_EQ(g_ptDown.x, 190);
    EXPECT_EQ(g_ptDown.y, 65533);
    EXPECT_EQ(g_bLightOn, 0);
    EXPECT_FALSE(RepaintRequested());
    EXPECT_TRUE(TraceSince(mark).empty());
    ReleaseCapture();
}

TEST_F(GestureWindow, ReleaseTurnsTogglesArmsTheTimerAndRepaintsOnlyAsItMust) {
    struct Case {
        const char* name;
        LONG level, light;
        bool timerBefore;
        POINT down, up;
        LONG levelAfter, lightAfter;
        bool timerAfter, repaint;
        int turnStart, turnEnd; // frames of the one turn traced; -1 none
    } cases[] = {
        {"tap power, light off", 1, 0, false, {190, 440}, {190, 440}, 1, 1, true, true, -1, -1},
        {"tap below power, light on",
         1,
         1,
         true,
         {200, 500},
         {200, 500},
         1,
         0,
         false,
         true,
         -1,
         -1},
        {"swipe right at 0, light on",
         0,
         1,
         true,
         {300, 300},
         {400, 300},
         0,
         1,
         true,
         false,
         -1,
         -1},
        {"swipe right at 0, light off",
         0,
         0,
         false,
         {300, 300},
         {400, 300},
         0,
         0,
         false,
         false,
         -1,
         -1},
        {"tap own mark, light on", 1, 1, true, {244, 270}, {244, 270}, 1, 1, true, false, -1, -1},
        {"tap nothing stops a stray timer",
         1,
         0,
         true,
         {400, 600},
         {400, 600},
         1,
         0,
         false,
         false,
         -1,
         -1},
        {"long swipe right from 2, light on",
         2,
         1,
         false,
         {10, 100},
         {450, 100},
         1,
         1,
         true,
         true,
         20,
         9},
        {"swipe left from 0 with a long drop",
         0,
         0,
         false,
         {400, 300},
         {300, 650},
         1,
         0,
         false,
         true,
         0,
         9},
        {"two steps at 0 in one turn",
         0,
         0,
         false,
         {336, 304},
         {336, 304},
         2,
         0,
         false,
         true,
         0,
         20},
        {"vertical drag onto power", 1, 0, false, {140, 650}, {190, 440}, 1, 1, true, true, -1, -1},
        {"release above the window",
         1,
         0,
         false,
         {190, 10},
         {190, -30},
         1,
         0,
         false,
         false,
         -1,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TorchStore(&g_dwLevel, c.level);
        TorchStore(&g_bLightOn, c.light);
        if (c.timerBefore)
            SetTimer(hwndItem, IDT_AUTO_OFF, SHORT_TIMER_MS, NULL);
        ValidateRect(hwndItem, NULL);
        size_t mark = TraceMark();

        Press(c.down.x, c.down.y);
        Release(c.up.x, c.up.y);

        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(g_dwLevel, c.levelAfter);
        EXPECT_EQ(g_bLightOn, c.lightAfter);
        EXPECT_EQ(RepaintRequested(), c.repaint);
        Lines want;
        if (c.turnStart >= 0)
            AddTurnLines(want, c.turnStart, c.turnEnd);
        EXPECT_EQ(TraceSince(mark), want);
        EXPECT_FALSE(TimerFiredSince()) << "every accepted release stops the timer first";
        EXPECT_EQ(TimerWasArmed(), c.timerAfter);
        EXPECT_TRUE(FlashTexts().empty()) << "the LED follows at the paint";
    }
}

TEST_F(GestureWindow, ReleaseDuringTheDemonstrationOnlyReleasesTheCapture) {
    TorchStore(&g_bBusy, 1);
    SetTimer(hwndItem, IDT_AUTO_OFF, SHORT_TIMER_MS, NULL);
    size_t mark = TraceMark();
    for (POINT p : {POINT{190, 440}, POINT{336, 304}}) {
        Press(p.x, p.y);
        Release(p.x - 100, p.y);
        Press(p.x, p.y);
        Release(p.x, p.y);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    EXPECT_EQ(g_dwLevel, 1);
    EXPECT_EQ(g_bLightOn, 0);
    EXPECT_FALSE(RepaintRequested());
    EXPECT_TRUE(TraceSince(mark).empty());
    EXPECT_TRUE(TimerFiredSince()) << "the timer was left alone";
}

TEST_F(GestureWindow, ReleaseWithoutItsOwnPressMeasuresFromTheLastPress) {
    Press(300, 600);
    Release(300, 600);
    Release(240, 600);
    EXPECT_EQ(g_dwLevel, 2) << "60 to the left of the last press: a swipe";
}
