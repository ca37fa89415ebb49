// Quitting while the start-up demonstration runs, at fifty points spread over all of it: the stop
// is prompt and waited for, nothing is drawn or called after it, and the LED ends off.
#include "dial_fixture.h"

#include "gpio_backend.h"

static constexpr int STOPS = 50;
static constexpr double PROMPT_MS = 300; // one frame or one pair of flash calls, on a busy machine

class StartupQuit : public DialTest {
  protected:
    HMODULE lib = nullptr;

    // The program as it starts: library bound and switched off, state fresh, nothing painted.
    void Start() {
        GpioBackend_Reset();
        lib = LoadLibraryW(L"ZorvikLib.dll");
        ASSERT_NE(lib, nullptr);
        g_pfnRealEnable = (PFN_ENABLEFLASHLIGHT)(void*)GetProcAddress(lib, "EnableFlashLight");
        g_pfnRealDegree =
            (PFN_SETFLASHLIGHTDEGREE)(void*)GetProcAddress(lib, "SetFlashLightDegree");
        g_pfnEnableFlashLight = RecordEnable;
        g_pfnSetFlashLightDegree = RecordDegree;
        ClearFlashCalls();
        TorchStore(&g_dwLevel, 1);
        TorchStore(&g_bLightOn, 0);
        TorchStore(&g_bFirstPaint, 1);
    }

    // The rest of the way out once the demonstration is stopped: pictures, back buffer and
    // library go, with the LED switched off before the library.
    void Finish() {
        DropFixturePictures();
        LockScene();
        DeleteDC(g_hDCScreen);
        g_hDCScreen = nullptr;
        UnlockScene();
        g_pfnEnableFlashLight(0);
        g_pfnEnableFlashLight = nullptr;
        g_pfnSetFlashLightDegree = nullptr;
        g_pfnRealEnable = nullptr;
        g_pfnRealDegree = nullptr;
        FreeLibrary(lib);
        lib = nullptr;
    }

    void Restore() {
        LoadFixturePictures(true);
        g_hDCScreen = CreateCompatibleDC(NULL);
        SelectObject(g_hDCScreen, g_hBmpScreen);
    }
};

TEST_F(StartupQuit, QuittingAtAnyPointStopsPromptlyLeavesNothingRunningAndTheLedOff) {
    for (int k = 0; k < STOPS; k++) {
        double at = 20 + 80.0 * k + (k * 37 % 23);
        SCOPED_TRACE(testing::Message() << "quit " << at << " ms after the first paint");
        Start();
        std::set<DWORD> before = ThreadsOfThisProcess();
        size_t markStart = TraceMark();
        double start = NowMs();
        Paint();
        std::set<DWORD> demo = NewThreads(before, ThreadsOfThisProcess());
        EXPECT_EQ(demo.size(), 1u) << "one thread";
        double wait = start + at - NowMs();
        if (wait > 0)
            Sleep((DWORD)wait);

        double stopStart = NowMs();
        StopStartupSequence();
        EXPECT_LT(NowMs() - stopStart, PROMPT_MS);
        EXPECT_EQ(NewThreads(ThreadsOfThisProcess(), demo), demo) << "the thread is gone";
        EXPECT_EQ(g_bBusy, 0);
        Lines fromDemo;
        for (const FlashCall& c : FlashCalls())
            if (c.thread != GetCurrentThreadId())
                fromDemo.push_back(c.text);
        bool finished = TraceSince(markStart) == DemoLines();
        EXPECT_TRUE(
            fromDemo.empty() ||
            (finished && fromDemo == (Lines{"EnableFlashLight(3)", "SetFlashLightDegree(159)"})))
            << "the LED step comes only after the whole show: " << testing::PrintToString(fromDemo);

        size_t mark = TraceMark();
        size_t calls = FlashCalls().size();
        for (int i = 0; i < ITEM_W * ITEM_H; i++)
            screen.bits[i] = Opaque(MAGENTA);
        FillWindow(MAGENTA);
        Sleep(60);
        EXPECT_TRUE(TraceSince(mark).empty());
        EXPECT_EQ(FlashCalls().size(), calls);
        int drawn = 0;
        for (int i = 0; i < ITEM_W * ITEM_H; i++)
            drawn += screen.bits[i] != Opaque(MAGENTA);
        EXPECT_EQ(drawn, 0) << "nothing composed after the stop";
        Shot shot = CaptureWindow();
        EXPECT_EQ(shot.At({DIAL_X + 1, DIAL_Y + 1}), MAGENTA) << "nothing copied to the window";

        Finish();
        Sleep(2);
        ChipModel chip;
        GpioBackend_Chip(&chip);
        EXPECT_FALSE(chip.ledOn);
        Restore();
    }
}
