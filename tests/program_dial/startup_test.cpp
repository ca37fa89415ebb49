// The start-up demonstration: started by the first paint only, what it shows and traces, each
// step's pause, the flash calls it makes through the real library, and a thread that cannot be
// created.
#include "dial_fixture.h"

#include <atomic>
#include <thread>

#include "cecore_backend.h"
#include "gpio_backend.h"
#include "import_hook.h"

// 500 ms, 800 ms at each level, 47 frames of 20 ms.
static constexpr double DEMO_MIN_MS = 500 + 3 * 800 + 47 * 20;

// What the window shows at one moment: the dial frame, which glow, whether the power picture.
struct Look {
    int frame, glow;
    bool power;
    bool operator==(const Look& o) const {
        return frame == o.frame && glow == o.glow && power == o.power;
    }
};

static std::ostream& operator<<(std::ostream& os, const Look& l) {
    return os << "(frame " << l.frame << ", glow " << l.glow << (l.power ? ", power)" : ")");
}

class Startup : public DialTest {
  protected:
    HMODULE lib = nullptr;

    void SetUp() override {
        DialTest::SetUp();
        GpioBackend_Reset();
        lib = LoadLibraryW(L"ZorvikLib.dll");
        ASSERT_NE(lib, nullptr);
        g_pfnRealEnable = (PFN_ENABLEFLASHLIGHT)(void*)GetProcAddress(lib, "EnableFlashLight");
        g_pfnRealDegree =
            (PFN_SETFLASHLIGHTDEGREE)(void*)GetProcAddress(lib, "SetFlashLightDegree");
    }

    void TearDown() override {
        DialTest::TearDown();
        g_pfnRealEnable = nullptr;
        g_pfnRealDegree = nullptr;
        FreeLibrary(lib);
    }

    double WaitUntilIdle() {
        double limit = NowMs() + 20000;
        while (g_bBusy != 0 && NowMs() < limit)
            Sleep(5);
        return NowMs();
    }

    // Every change of the dial's look, watched from another thread until `stop`.
    std::vector<Look> Watch(std::atomic<bool>& stop) {
        std::vector<Look> looks;
        HDC hdc = GetDC(hwndItem);
        while (!stop) {
            LockScene();
            Look l = {FrameOfColour(FromColorRef(GetPixel(hdc, DIAL_X + 1, DIAL_Y + 1))), -1,
                      FromColorRef(GetPixel(hdc, POWER_PROBE.x, POWER_PROBE.y)) == POWER};
            for (int level = 0; level < 3; level++)
                if (FromColorRef(GetPixel(hdc, GlowProbe(level).x, GlowProbe(level).y)) ==
                    GLOW[level])
                    l.glow = level;
            UnlockScene();
            if (looks.empty() || !(looks.back() == l))
                looks.push_back(l);
            Sleep(2);
        }
        ReleaseDC(hwndItem, hdc);
        return looks;
    }
};

TEST_F(Startup, FirstPaintPlaysTheDemonstrationOnceThenTheFirstReleaseArmsTheTimer) {
    std::atomic<bool> stop{false};
    std::vector<Look> looks;
    std::thread watcher([&] { looks = Watch(stop); });
    std::set<DWORD> before = ThreadsOfThisProcess();
    TorchStore(&g_bFirstPaint, 1);
    size_t mark = TraceMark();

    double start = NowMs();
    Paint();
    EXPECT_EQ(g_bFirstPaint, 0);
    EXPECT_EQ(g_bBusy, 1);
    EXPECT_EQ(NewThreads(before, ThreadsOfThisProcess()).size(), 1u) << "one thread";
    double elapsed = WaitUntilIdle() - start;
    stop = true;
    watcher.join();

    EXPECT_GE(elapsed, DEMO_MIN_MS);
    EXPECT_LT(elapsed, DEMO_MIN_MS + 15000);
    EXPECT_EQ(TraceSince(mark), DemoLines());
    std::vector<FlashCall> calls = FlashCalls();
    ASSERT_EQ(FlashTexts(),
              (Lines{"EnableFlashLight(0)", "EnableFlashLight(3)", "SetFlashLightDegree(159)"}));
    EXPECT_EQ(calls[0].thread, GetCurrentThreadId()) << "from the first paint";
    EXPECT_NE(calls[1].thread, GetCurrentThreadId()) << "from the demonstration's end";
    EXPECT_EQ(calls[2].thread, calls[1].thread);
    EXPECT_EQ(g_dwLevel, 1);
    EXPECT_EQ(g_bLightOn, 1);
    EXPECT_FALSE(TimerWasArmed());
    ChipModel chip;
    GpioBackend_Chip(&chip);
    EXPECT_TRUE(chip.ledOn);
    EXPECT_EQ(chip.ledCode, 159);

    // Each level dark, lit, dark; back to 1 and lit. The dark rest after the last turn is on
    // screen for one frame only and may pass unseen.
    std::vector<Look> rests;
    for (const Look& l : looks)
        if ((l.frame == 0 || l.frame == 9 || l.frame == 20) &&
            (rests.empty() || !(rests.back() == l)))
            rests.push_back(l);
    std::vector<Look> want = {{9, -1, false}, {0, -1, false},  {0, 0, true},   {0, -1, false},
                              {9, -1, false}, {9, 1, true},    {9, -1, false}, {20, -1, false},
                              {20, 2, true},  {20, -1, false}, {9, -1, false}, {9, 1, true}};
    std::vector<Look> wantUnseen = want;
    wantUnseen.erase(wantUnseen.end() - 2);
    EXPECT_TRUE(rests == want || rests == wantUnseen) << testing::PrintToString(rests);

    mark = TraceMark();
    ClearFlashCalls();
    Paint();
    Sleep(700);
    EXPECT_TRUE(TraceSince(mark).empty()) << "a later paint starts nothing";
    EXPECT_EQ(g_bBusy, 0);
    EXPECT_EQ(FlashTexts(), (Lines{"EnableFlashLight(3)", "SetFlashLightDegree(159)"}));

    Tap(400, 600);
    EXPECT_TRUE(TimerWasArmed()) << "the first accepted release";
    EXPECT_EQ(g_bLightOn, 1);
}

TEST_F(Startup, PaintsAndTouchesDuringTheDemonstrationNeitherRestartNorDisturbIt) {
    TorchStore(&g_bFirstPaint, 1);
    size_t mark = TraceMark();
    double start = NowMs();
    Paint();
    // Well inside the shortest possible demonstration, so every touch falls within it.
    while (NowMs() - start < DEMO_MIN_MS - 400) {
        Paint();
        Tap(200, 440);
        Press(300, 300);
        Release(400, 300);
        Sleep(60);
    }
    WaitUntilIdle();
    EXPECT_EQ(TraceSince(mark), DemoLines());
    EXPECT_EQ(g_dwLevel, 1);
    EXPECT_EQ(g_bLightOn, 1);
    EXPECT_FALSE(TimerWasArmed());
    Lines fromDemo;
    for (const FlashCall& c : FlashCalls())
        if (c.thread != GetCurrentThreadId())
            fromDemo.push_back(c.text);
    EXPECT_EQ(fromDemo, (Lines{"EnableFlashLight(3)", "SetFlashLightDegree(159)"}));
    ChipModel chip;
    GpioBackend_Chip(&chip);
    EXPECT_TRUE(chip.ledOn);
    EXPECT_EQ(chip.ledCode, 159);
}

TEST_F(Startup, ThreadThatCannotBeCreatedLeavesTheDialUsable) {
    TorchStore(&g_bFirstPaint, 1);
    size_t mark = TraceMark();
    HsBackend_SetFaults(HS_FAULT_CREATE_THREAD);
    Paint();
    HsBackend_SetFaults(HS_FAULT_NONE);
    EXPECT_EQ(g_bFirstPaint, 0);
    EXPECT_EQ(g_bBusy, 0);
    EXPECT_EQ(FlashTexts(), Lines{"EnableFlashLight(0)"});

    Tap(200, 440);
    EXPECT_EQ(g_bLightOn, 1) << "touches work";
    EXPECT_TRUE(TimerWasArmed());
    Paint();
    Sleep(600);
    EXPECT_TRUE(TraceSince(mark).empty()) << "no second attempt";
}

// ---- Each step's pause -----------------------------------------------------------------------
// On the demonstration's thread the performance counter is a virtual one that moves only by the
// pauses the thread asks for, so each pause is recorded at its exact length however loaded the
// machine is, with the light and level the dial shows during it and the flash calls in between.

static DWORD g_uiThread;
static LONGLONG g_virtualTicks;
static LONGLONG g_ticksPerMs;
static std::mutex g_stepMutex;
static Lines g_steps;
static void *g_pfnRealQpc, *g_pfnRealWait, *g_pfnRealSleep;

static bool OnUiThread() {
    return GetCurrentThreadId() == g_uiThread;
}

static void RecordStep(const std::string& step) {
    std::lock_guard<std::mutex> hold(g_stepMutex);
    g_steps.push_back(step);
}

static void VirtualPause(DWORD ms) {
    RecordStep("pause " + std::to_string(ms) + (g_bLightOn == 1 ? " lit" : " dark") + " at " +
               std::to_string(g_dwLevel));
    // A pause of nothing still moves the clock, so no poll can wait for ever.
    g_virtualTicks += ms ? ms * g_ticksPerMs : 1;
}

static BOOL WINAPI VirtualQpc(LARGE_INTEGER* now) {
    if (OnUiThread())
        return ((BOOL(WINAPI*)(LARGE_INTEGER*))g_pfnRealQpc)(now);
    now->QuadPart = g_virtualTicks;
    return TRUE;
}

static DWORD WINAPI VirtualWait(HANDLE h, DWORD ms) {
    if (OnUiThread() || ms == INFINITE)
        return ((DWORD(WINAPI*)(HANDLE, DWORD))g_pfnRealWait)(h, ms);
    VirtualPause(ms);
    return WAIT_TIMEOUT;
}

static void WINAPI VirtualSleep(DWORD ms) {
    if (OnUiThread())
        return ((void(WINAPI*)(DWORD))g_pfnRealSleep)(ms);
    VirtualPause(ms);
}

static int WINAPI StepEnable(int mode) {
    if (!OnUiThread())
        RecordStep("EnableFlashLight(" + std::to_string(mode) + ")");
    return 1;
}

static int WINAPI StepDegree(unsigned int code) {
    if (!OnUiThread())
        RecordStep("SetFlashLightDegree(" + std::to_string(code) + ")");
    return 1;
}

TEST_F(DialTest, DemonstrationPausesEachStepForItsOwnTimeAndLightsTheLedRightAfterTheLastPicture) {
    LARGE_INTEGER freq, now;
    QueryPerformanceFrequency(&freq);
    ASSERT_EQ(freq.QuadPart % 1000, 0) << "whole counts per millisecond";
    g_ticksPerMs = freq.QuadPart / 1000;
    QueryPerformanceCounter(&now);
    g_virtualTicks = now.QuadPart;
    g_uiThread = GetCurrentThreadId();
    g_steps.clear();
    g_pfnEnableFlashLight = StepEnable;
    g_pfnSetFlashLightDegree = StepDegree;

    // Each level dark, lit, dark; then back to the middle level and lit, with no pause of its own.
    auto frames = [](Lines& want, int n, const char* light, int level) {
        for (int i = 0; i < n; i++)
            want.push_back(std::string("pause 20 ") + light + " at " + std::to_string(level));
    };
    Lines want = {"pause 500 dark at 1"};
    struct Visit {
        int from, to, frames;
    } visits[] = {{1, 0, 9}, {0, 1, 9}, {1, 2, 11}};
    for (const Visit& v : visits) {
        std::string at = " at " + std::to_string(v.to);
        frames(want, v.frames, "dark", v.from);
        want.push_back("pause 200 dark" + at);
        frames(want, 1, "lit", v.to);
        want.push_back("pause 400 lit" + at);
        frames(want, 1, "dark", v.to);
        want.push_back("pause 200 dark" + at);
    }
    frames(want, 11, "dark", 2);
    frames(want, 1, "lit", 1);
    want.insert(want.end(), {"EnableFlashLight(3)", "SetFlashLightDegree(159)"});

    {
        ImportHooks hooks;
        ASSERT_TRUE(hooks.Hook("kernel32.dll", "QueryPerformanceCounter", (void*)VirtualQpc,
                               &g_pfnRealQpc));
        ASSERT_TRUE(
            hooks.Hook("kernel32.dll", "WaitForSingleObject", (void*)VirtualWait, &g_pfnRealWait));
        ASSERT_TRUE(hooks.Hook("kernel32.dll", "Sleep", (void*)VirtualSleep, &g_pfnRealSleep));
        TorchStore(&g_bFirstPaint, 1);
        Paint();
        double limit = NowMs() + 20000;
        while (g_bBusy != 0 && NowMs() < limit)
            Sleep(5);
        ASSERT_EQ(g_bBusy, 0) << "the demonstration did not end";
    }
    std::lock_guard<std::mutex> hold(g_stepMutex);
    EXPECT_EQ(g_steps, want);
}
