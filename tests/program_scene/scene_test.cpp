// The dial scene, read back as pixels from a real item window after real paints, with pictures
// of known sizes and colours; the back buffer's life; the failure that closes the program.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "appwindows.h"
#include "cecore_backend.h"
#include "gdi_watch.h"
#include "imageset.h"
#include "itempaint.h"
#include "scene.h"
#include "settings.h"
#include "torch.h"
#include "trace_capture.h"

static constexpr int ITEM_CX = 480;
static constexpr int ITEM_CY = 636;

// The pictures: the background is narrower than the window so that layer 1 shows at its right.
static constexpr int BACK_CX = 440;
static constexpr int BACK_CY = 686;
static constexpr RECT FRAME_RECT = {140, 258, 140 + 200, 258 + 150};
static constexpr RECT POWER_RECT = {170, 422, 170 + 140, 422 + 60};
// The overlapping fixture: a dial frame over the whole power button, and every glow lighting
// window rows 410 to 459, across both.
static constexpr RECT OVERLAP_FRAME_RECT = {140, 258, 140 + 300, 258 + 260};
static bool g_bOverlap;
static RECT FrameRect() {
    return g_bOverlap ? OVERLAP_FRAME_RECT : FRAME_RECT;
}
static constexpr int GLOW_CX = 480;
static constexpr int GLOW_CY = 686;
static constexpr BYTE GLOW_ALPHA = 128;

// Background row y has its own colour, so the 50-row offset shows.
static uint32_t BackgroundPixel(int y) {
    return (uint32_t)((y & 0xFF) << 16 | (16 + 32 * (y >> 8)) << 8 | 200);
}
static uint32_t FramePixel(int n) {
    return (uint32_t)(250 << 16 | (10 * n) << 8 | 5);
}
static const uint32_t POWER_PIXEL = 5 << 16 | 250 << 8 | 5;
// The glow of level L lights picture rows 100 + 100 L to 150 + 100 L; its first 50 rows, above
// the window, are opaque red and must never show.
static int GlowBandTop(int level) {
    return g_bOverlap ? 460 : 100 + 100 * level;
}
static constexpr int GLOW_BAND_ROWS = 50;

static HBITMAP MakePicture(int cx, int cy, uint32_t (*pixel)(int x, int y, int arg), int arg) {
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = cx;
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = NULL;
    HBITMAP hbm = CreateDIBSection(NULL, &bmi, DIB_RGB_COLORS, &bits, NULL, 0);
    uint32_t* p = (uint32_t*)bits;
    for (int y = 0; y < cy; y++)
        for (int x = 0; x < cx; x++)
            p[y * cx + x] = pixel(x, y, arg);
    return hbm;
}

// Premultiplied, as the loader hands glows out.
static uint32_t GlowPixel(int, int y, int level) {
    if (y < 50)
        return 0xFFFF0000u;
    if (y >= GlowBandTop(level) && y < GlowBandTop(level) + GLOW_BAND_ROWS)
        return (uint32_t)GLOW_ALPHA << 24 | GLOW_ALPHA << 16 | GLOW_ALPHA << 8 | GLOW_ALPHA;
    return 0;
}

static HBITMAP FixtureLoader(LPCWSTR pszPath) {
    std::wstring path = pszPath;
    if (path == L"\\Windows\\FL_flashlight_background.png")
        return MakePicture(
            BACK_CX, BACK_CY, [](int, int y, int) { return BackgroundPixel(y); }, 0);
    if (path == L"\\Windows\\FL_power.png")
        return MakePicture(
            POWER_RECT.right - POWER_RECT.left, POWER_RECT.bottom - POWER_RECT.top,
            [](int, int, int) { return POWER_PIXEL; }, 0);
    if (path == L"\\Windows\\FL_title.png")
        return MakePicture(
            480, 60, [](int, int, int) { return 0x404040u; }, 0);
    for (int level = 0; level < 3; level++)
        if (path == L"\\Windows\\FL_light_level" + std::to_wstring(level + 1) + L".png")
            return MakePicture(GLOW_CX, GLOW_CY, GlowPixel, level);
    for (int n = 0; n < IMAGE_FRAME_COUNT; n++) {
        wchar_t frame[64];
        swprintf(frame, 64, L"\\Windows\\FL_level_%03d.png", n);
        if (path == frame)
            return MakePicture(
                FrameRect().right - FrameRect().left, FrameRect().bottom - FrameRect().top,
                [](int, int, int n) { return FramePixel(n); }, n);
    }
    return NULL;
}

// The scene as its layers make it, for one point of the window.
static uint32_t ExpectedPixel(int x, int y, LONG bLightOn, int level) {
    uint32_t c = 0;
    if (x < BACK_CX)
        c = BackgroundPixel(y + 50);
    POINT pt = {x, y};
    RECT frame = FrameRect();
    if (PtInRect(&frame, pt))
        c = FramePixel((int)g_dwLevelFrame[level]);
    if (bLightOn != 1)
        return c;
    if (PtInRect(&POWER_RECT, pt))
        c = POWER_PIXEL;
    int row = y + 50;
    if (row >= GlowBandTop(level) && row < GlowBandTop(level) + GLOW_BAND_ROWS) {
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            uint32_t d = (c >> shift) & 0xFF;
            out |= (GLOW_ALPHA + d * (255 - GLOW_ALPHA) / 255) << shift;
        }
        c = out;
    }
    return c;
}

static bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = (int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF);
        if (d < -2 || d > 2)
            return false;
    }
    return true;
}

struct FlashCall {
    std::string call;
    LONG bFirstPaint; // as the call found it
    LONG bOutsideLock;
};
static std::vector<FlashCall> g_flash;
static volatile LONG g_bOtherThreadHoldsLock;

static int WINAPI RecordEnable(int mode) {
    g_flash.push_back({"EnableFlashLight(" + std::to_string(mode) + ")", g_bFirstPaint,
                       !g_bOtherThreadHoldsLock});
    return 1;
}
static int WINAPI RecordDegree(unsigned int code) {
    g_flash.push_back({"SetFlashLightDegree(" + std::to_string(code) + ")", g_bFirstPaint,
                       !g_bOtherThreadHoldsLock});
    return 1;
}

static LRESULT CALLBACK TestMainProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_CLOSE)
        return 0;
    return DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

// The item window's rows that this part handles.
static LRESULT CALLBACK TestItemProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_PAINT:
        return OnItemPaint(hwnd, uMsg, wParam, lParam);
    case WM_ERASEBKGND:
        return 0;
    case WM_DESTROY:
        return OnItemDestroy(hwnd, uMsg, wParam, lParam);
    case WM_SETTINGCHANGE:
        return OnItemSettingChange(hwnd, uMsg, wParam, lParam);
    }
    return DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

static const std::string ZOOM_LINE = "OnItemPaint : g_nZoomFactor = [2]\r\n";
static const std::string NO_BUFFER_LINE = "OnItemPaint : g_hBmpScreen == NULL\r\n";

class Scene : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = TestMainProc;
        wc.lpszClassName = L"SceneTestMain";
        RegisterClassW(&wc);
        wc.lpfnWndProc = TestItemProc;
        wc.lpszClassName = L"SceneTestItem";
        RegisterClassW(&wc);
        g_nZoomFactor = 2;
        g_pfnLoadImage = FixtureLoader;
        LoadResource();
        g_pfnEnableFlashLight = RecordEnable;
        g_pfnSetFlashLightDegree = RecordDegree;
    }
    static void TearDownTestSuite() {
        ReleaseResource();
        g_pfnLoadImage = NULL;
    }

    void SetUp() override {
        g_bFirstPaint = 0;
        g_bLightOn = 0;
        g_dwLevel = 1;
        g_bScreenReady = 0;
        mark = trace_capture::Mark();
        // Not activated: without a window manager, Wine takes two seconds to destroy an active
        // window.
        g_hWndMain = CreateWindowExW(0, L"SceneTestMain", L"main", WS_POPUP, 0, 0, ITEM_CX, 800,
                                     NULL, NULL, NULL, NULL);
        ShowWindow(g_hWndMain, SW_SHOWNOACTIVATE);
        g_hWndItem = CreateWindowExW(0, L"SceneTestItem", L"item", WS_CHILD | WS_VISIBLE, 0, 0,
                                     ITEM_CX, ITEM_CY, g_hWndMain, NULL, NULL, NULL);
        ASSERT_NE(g_hWndItem, nullptr);
        UpdateWindow(g_hWndMain);
        UpdateWindow(g_hWndItem);
        g_flash.clear();
    }
    void TearDown() override {
        HsBackend_SetFaults(HS_FAULT_NONE);
        g_nZoomFactor = 2;
        if (g_bOverlap) {
            g_bOverlap = false;
            LoadResource();
        }
        DestroyWindow(g_hWndMain);
        g_hWndMain = g_hWndItem = NULL;
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
            ;
    }

    void Paint() {
        InvalidateRect(g_hWndItem, NULL, FALSE);
        UpdateWindow(g_hWndItem);
    }
    std::string Traced() { return trace_capture::Since(mark); }
    std::vector<std::string> FlashCalls() {
        std::vector<std::string> calls;
        for (const FlashCall& f : g_flash)
            calls.push_back(f.call);
        return calls;
    }

    // The window's client area as 0x00RRGGBB, rows top to bottom.
    static std::vector<uint32_t> Capture() {
        std::vector<uint32_t> pixels(ITEM_CX * ITEM_CY);
        HDC hdcWindow = GetDC(g_hWndItem);
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
        bmi.bmiHeader.biWidth = ITEM_CX;
        bmi.bmiHeader.biHeight = -ITEM_CY;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        void* bits = NULL;
        HBITMAP hbm = CreateDIBSection(hdcWindow, &bmi, DIB_RGB_COLORS, &bits, NULL, 0);
        HDC hdcMem = CreateCompatibleDC(hdcWindow);
        HGDIOBJ old = SelectObject(hdcMem, hbm);
        BitBlt(hdcMem, 0, 0, ITEM_CX, ITEM_CY, hdcWindow, 0, 0, SRCCOPY);
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = ((uint32_t*)bits)[i] & 0xFFFFFF;
        SelectObject(hdcMem, old);
        DeleteDC(hdcMem);
        DeleteObject(hbm);
        ReleaseDC(g_hWndItem, hdcWindow);
        return pixels;
    }

    // Every edge of every layer, inside and out.
    static void ExpectScene(LONG bLightOn, int level) {
        static const int xs[] = {0, 20, 139, 140, 169, 170, 300, 309, 310, 339, 340, 439, 440, 479};
        static const int ys[] = {0,   49,  50,  75,  99,  100, 150, 175, 199, 200, 249,
                                 250, 257, 258, 275, 299, 300, 407, 408, 409, 410, 421,
                                 422, 450, 459, 460, 481, 482, 500, 517, 518, 635};
        std::vector<uint32_t> pixels = Capture();
        int wrong = 0;
        for (int y : ys) {
            for (int x : xs) {
                uint32_t got = pixels[y * ITEM_CX + x];
                uint32_t want = ExpectedPixel(x, y, bLightOn, level);
                if (!Near(got, want) && wrong++ < 10)
                    ADD_FAILURE() << "at (" << x << ", " << y << ") got " << std::hex << got
                                  << " want " << want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    size_t mark = 0;
};

TEST_F(Scene, PaintShowsTheLevelsFrameAndOnlyWhenLitThePowerButtonAndTheLevelsGlow) {
    // In this order, so that each scene is painted over a different one in the same back buffer.
    struct Case {
        LONG bLightOn;
        LONG level;
        std::vector<std::string> flash;
    } cases[] = {
        {0, 1, {"EnableFlashLight(0)"}},
        {1, 2, {"EnableFlashLight(3)", "SetFlashLightDegree(239)"}},
        {2, 2, {"EnableFlashLight(0)"}}, // only 1 is on
        {1, 0, {"EnableFlashLight(3)", "SetFlashLightDegree(119)"}},
        {0, 0, {"EnableFlashLight(0)"}},
        {1, 1, {"EnableFlashLight(3)", "SetFlashLightDegree(159)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "light " << c.bLightOn << " level " << c.level);
        g_bLightOn = c.bLightOn;
        g_dwLevel = c.level;
        g_flash.clear();
        Paint();
        ExpectScene(c.bLightOn, c.level);
        EXPECT_EQ(FlashCalls(), c.flash);
    }
}

TEST_F(Scene, WhereTheyOverlapTheGlowLiesOverThePowerButtonOverTheDialFrame) {
    g_bOverlap = true;
    LoadResource();
    for (LONG level = 0; level < 3; level++) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        g_bLightOn = 1;
        g_dwLevel = level;
        Paint();
        ExpectScene(1, level);
    }
}

TEST_F(Scene, BackBufferIs240PixelsTimesTheZoomWideAndAsTallAsTheBackground) {
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        g_nZoomFactor = zoom;
        mark = trace_capture::Mark();
        SendMessageW(g_hWndItem, WM_SETTINGCHANGE, 0, 0);
        UpdateWindow(g_hWndItem);
        ASSERT_NE(g_hBmpScreen, nullptr);
        BITMAP bm;
        GetObjectW(g_hBmpScreen, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, 240 * zoom);
        EXPECT_EQ(bm.bmHeight, BACK_CY);
        std::string line = "OnItemPaint : g_nZoomFactor = [" + std::to_string(zoom) + "]\r\n";
        EXPECT_EQ(trace_capture::Count(Traced(), line), 1u) << Traced();
    }
}

TEST_F(Scene, FirstPaintTracesTheZoomFactorOnceAndLaterPaintsDoNot) {
    EXPECT_EQ(g_bScreenReady, 1);
    EXPECT_NE(g_hDCScreen, nullptr);
    ASSERT_NE(g_hBmpScreen, nullptr);
    BITMAP bm;
    GetObjectW(g_hBmpScreen, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 480);
    EXPECT_EQ(bm.bmHeight, BACK_CY);

    Paint();
    Paint();
    EXPECT_EQ(trace_capture::Count(Traced(), ZOOM_LINE), 1u);
}

TEST_F(Scene, SettingChangesRebuildTheBackBufferOnceAtTheNextPaint) {
    mark = trace_capture::Mark();
    HDC hdcOld = g_hDCScreen;
    HBITMAP hbmOld = g_hBmpScreen;
    SendMessageW(g_hWndItem, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
    SendMessageW(g_hWndItem, WM_SETTINGCHANGE, 0, 0);
    EXPECT_EQ(g_bScreenReady, 0);
    // Stale until the paint: still there, not yet rebuilt.
    EXPECT_EQ(g_hDCScreen, hdcOld);
    EXPECT_EQ(g_hBmpScreen, hbmOld);
    RECT rcUpdate;
    EXPECT_TRUE(GetUpdateRect(g_hWndItem, &rcUpdate, FALSE));
    EXPECT_EQ(rcUpdate.right - rcUpdate.left, ITEM_CX);
    EXPECT_EQ(rcUpdate.bottom - rcUpdate.top, ITEM_CY);

    UpdateWindow(g_hWndItem);
    Paint();

    EXPECT_EQ(trace_capture::Count(Traced(), ZOOM_LINE), 1u);
    EXPECT_EQ(g_bScreenReady, 1);
    EXPECT_EQ(GetObjectType(hdcOld), 0u);
    EXPECT_EQ(GetObjectType(hbmOld), 0u);
    ASSERT_NE(g_hBmpScreen, nullptr);
    BITMAP bm;
    GetObjectW(g_hBmpScreen, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 480);
    EXPECT_EQ(bm.bmHeight, BACK_CY);
    ExpectScene(0, 1);
}

TEST_F(Scene, BackBufferThatCannotBeMadeEndsThePaintAndClosesTheProgramUnlit) {
    mark = trace_capture::Mark();
    g_bFirstPaint = 1;
    g_bLightOn = 1;
    g_dwLevel = 2;
    SendMessageW(g_hWndItem, WM_SETTINGCHANGE, 0, 0);
    HsBackend_SetFaults(HS_FAULT_COMPATIBLE_BITMAP);
    UpdateWindow(g_hWndItem);
    HsBackend_SetFaults(HS_FAULT_NONE);

    std::string traced = Traced();
    size_t zoomAt = traced.find(ZOOM_LINE);
    size_t failAt = traced.find(NO_BUFFER_LINE);
    EXPECT_NE(zoomAt, std::string::npos) << traced;
    EXPECT_NE(failAt, std::string::npos) << traced;
    EXPECT_LT(zoomAt, failAt);

    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, g_hWndMain, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(msg.lParam, 0);
    EXPECT_FALSE(PeekMessageW(&msg, g_hWndMain, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    RECT rcUpdate;
    EXPECT_FALSE(GetUpdateRect(g_hWndItem, &rcUpdate, FALSE))
        << "the paint left the window invalid";

    EXPECT_TRUE(g_flash.empty());
    EXPECT_EQ(g_bFirstPaint, 1);
    EXPECT_EQ(g_bBusy, 0);
    EXPECT_EQ(g_bScreenReady, 0);
    EXPECT_EQ(g_hBmpScreen, nullptr);
    EXPECT_NE(g_hDCScreen, nullptr);
    ExpectScene(0, 1); // what the window showed before
}

TEST_F(Scene, FirstCompletedPaintStartsTheStartUpBeforeTheLedStep) {
    // No demonstration thread may run here; the paint's part ends at starting it.
    HsBackend_SetFaults(HS_FAULT_CREATE_THREAD);
    g_bFirstPaint = 1;
    Paint();
    EXPECT_EQ(g_bFirstPaint, 0);
    ASSERT_EQ(FlashCalls(), std::vector<std::string>{"EnableFlashLight(0)"});
    EXPECT_EQ(g_flash[0].bFirstPaint, 0);
}

TEST_F(Scene, ItemWindowsDestroyReleasesTheBackBuffer) {
    HDC hdcOld = g_hDCScreen;
    HBITMAP hbmOld = g_hBmpScreen;
    ASSERT_NE(hbmOld, nullptr);
    DestroyWindow(g_hWndItem);
    EXPECT_EQ(g_hDCScreen, nullptr);
    EXPECT_EQ(g_hBmpScreen, nullptr);
    EXPECT_EQ(GetObjectType(hdcOld), 0u);
    EXPECT_EQ(GetObjectType(hbmOld), 0u);
    EXPECT_EQ(g_bScreenReady, 1);
}

TEST_F(Scene, BackBufferIsRebuiltAndReleasedWithNothingDeletedWhileSelected) {
    GdiWatch watch;
    for (const char* function :
         {"CreateCompatibleDC", "HsCreateCompatibleBitmap", "DeleteObject", "DeleteDC"})
        ASSERT_TRUE(watch.Watches(function)) << function;
    // The set-up paint's buffer was made unwatched; the first change brings in a watched one.
    SendMessageW(g_hWndItem, WM_SETTINGCHANGE, 0, 0);
    Paint();
    SendMessageW(g_hWndItem, WM_SETTINGCHANGE, 0, 0);
    Paint();
    DestroyWindow(g_hWndItem);
    // Two buffers of a DC and a bitmap each, both gone, and the set-up paint's bitmap with them.
    EXPECT_EQ(watch.made, 4);
    EXPECT_EQ(watch.deletedWhileSelected, 0);
    EXPECT_TRUE(watch.live.empty()) << watch.live.size() << " objects outlived the window";
    EXPECT_EQ(watch.bitmapsDeleted, 3);
}

static DWORD WINAPI HoldSceneLock(LPVOID lpParameter) {
    LockScene();
    InterlockedExchange(&g_bOtherThreadHoldsLock, 1);
    SetEvent((HANDLE)lpParameter);
    Sleep(300);
    InterlockedExchange(&g_bOtherThreadHoldsLock, 0);
    UnlockScene();
    return 0;
}

TEST_F(Scene, PaintWaitsWhileAnotherThreadComposesIntoTheBackBuffer) {
    HANDLE hHeld = CreateEventW(NULL, TRUE, FALSE, NULL);
    HANDLE hThread = CreateThread(NULL, 0, HoldSceneLock, hHeld, 0, NULL);
    ASSERT_NE(hThread, nullptr);
    WaitForSingleObject(hHeld, INFINITE);
    Paint();
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    CloseHandle(hHeld);
    ASSERT_EQ(g_flash.size(), 1u);
    EXPECT_TRUE(g_flash[0].bOutsideLock) << "the paint finished while the other thread held it";
}
