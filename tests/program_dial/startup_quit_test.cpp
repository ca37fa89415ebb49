// Quitting while the start-up demonstration runs, at fifty points spread over all of it: the stop
// is prompt and waited for, nothing is drawn or called after it, and the LED ends off; and the
// main window's destruction, which stops it before anything it uses goes.
#include "dial_fixture.h"

#include "gpio_backend.h"
#include "import_hook.h"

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

// ---- The program's own way out ---------------------------------------------------------------
// The real OnMainDestroy and the item window's WM_DESTROY, at moments spread over the
// demonstration. What each sees as it goes: whether the demonstration's thread has ended and how
// much has been traced, taken at the menu bar's destruction and at the first GDI deletion (the
// pictures, then the back buffer).

struct AtTheGoing {
    bool seen = false;
    bool threadEnded = false;
    size_t trace = 0;
    size_t flashCalls = 0;
};

static HANDLE g_hDemoThread;
static AtTheGoing g_atMenuBar, g_atFirstDeletion;
static bool g_bWatchDeletions;
static void *g_pfnDeleteDC, *g_pfnDeleteObject;

static void Note(AtTheGoing& at) {
    if (at.seen)
        return;
    at.seen = true;
    at.threadEnded = WaitForSingleObject(g_hDemoThread, 0) == WAIT_OBJECT_0;
    at.trace = TraceMark();
    at.flashCalls = FlashCalls().size();
}

static BOOL WINAPI NoteDeleteDC(HDC hdc) {
    if (g_bWatchDeletions)
        Note(g_atFirstDeletion);
    return ((BOOL(WINAPI*)(HDC))g_pfnDeleteDC)(hdc);
}

static BOOL WINAPI NoteDeleteObject(HGDIOBJ obj) {
    if (g_bWatchDeletions)
        Note(g_atFirstDeletion);
    return ((BOOL(WINAPI*)(HGDIOBJ))g_pfnDeleteObject)(obj);
}

static LRESULT CALLBACK QuitMainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY)
        return OnMainDestroy(hwnd, msg, wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

static LRESULT CALLBACK QuitItemProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY)
        return OnItemDestroy(hwnd, msg, wParam, lParam);
    return TestItemProc(hwnd, msg, wParam, lParam);
}

static LRESULT CALLBACK MenuBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY)
        Note(g_atMenuBar);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(StartupQuit, MainWindowsDestructionStopsTheThreadBeforeMenuBarPicturesAndBackBufferGo) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = MenuBarProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"DialTestMenuBar";
    RegisterClassW(&wc);
    ImportHooks hooks;
    ASSERT_TRUE(hooks.Hook("gdi32.dll", "DeleteDC", (void*)NoteDeleteDC, &g_pfnDeleteDC));
    ASSERT_TRUE(
        hooks.Hook("gdi32.dll", "DeleteObject", (void*)NoteDeleteObject, &g_pfnDeleteObject));

    // The lead-in, a turn, a dark rest, a lit rest, and the last turn.
    for (DWORD at : {30, 700, 1050, 1300, 2600, 3300}) {
        SCOPED_TRACE(testing::Message() << "destroyed " << at << " ms after the first paint");
        if (!hwndMain) {
            DialTest::SetUp();
            ASSERT_FALSE(HasFatalFailure());
        }
        SetWindowLongPtrW(hwndMain, GWLP_WNDPROC, (LONG_PTR)QuitMainProc);
        SetWindowLongPtrW(hwndItem, GWLP_WNDPROC, (LONG_PTR)QuitItemProc);
        g_hWndMenuBar = CreateWindowExW(0, L"DialTestMenuBar", L"menu bar", WS_POPUP, 0, 0, 10, 10,
                                        NULL, NULL, GetModuleHandleW(NULL), NULL);
        ASSERT_NE(g_hWndMenuBar, nullptr);
        g_atMenuBar = g_atFirstDeletion = AtTheGoing();
        TorchStore(&g_bFirstPaint, 1);

        std::set<DWORD> before = ThreadsOfThisProcess();
        double start = NowMs();
        Paint();
        std::set<DWORD> demo = NewThreads(before, ThreadsOfThisProcess());
        ASSERT_EQ(demo.size(), 1u);
        g_hDemoThread = OpenThread(SYNCHRONIZE, FALSE, *demo.begin());
        ASSERT_NE(g_hDemoThread, nullptr);
        double wait = start + at - NowMs();
        if (wait > 0)
            Sleep((DWORD)wait);
        EXPECT_EQ(g_bBusy, 1) << "the demonstration is still running when the window goes";

        g_bWatchDeletions = true;
        EXPECT_TRUE(DestroyWindow(hwndMain));
        g_bWatchDeletions = false;
        hwndMain = hwndItem = nullptr;
        g_hWndMain = g_hWndItem = g_hWndMenuBar = nullptr;
        Sleep(60);

        for (const AtTheGoing* going : {&g_atMenuBar, &g_atFirstDeletion}) {
            SCOPED_TRACE(going == &g_atMenuBar ? "at the menu bar" : "at the first deletion");
            EXPECT_TRUE(going->seen);
            EXPECT_TRUE(going->threadEnded);
        }
        EXPECT_EQ(TraceMark(), g_atMenuBar.trace) << "traced after the menu bar went";
        EXPECT_EQ(FlashCalls().size(), g_atMenuBar.flashCalls) << "a flash call after it";
        EXPECT_EQ(g_hDCScreen, nullptr) << "the back buffer is gone";
        for (int i = 0; i < IMAGE_FIXED_COUNT; i++)
            EXPECT_EQ(g_hDCRes[i], nullptr) << "the pictures are gone";
        MSG msg;
        EXPECT_TRUE(PeekMessageW(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) << "quit posted";
        CloseHandle(g_hDemoThread);
        StopStartupSequence();
    }
}
