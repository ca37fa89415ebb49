// Top-level windows as the device places them, and SetForegroundWindow with the low bit set,
// in this process and from a second instance of a program.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "shell_test.h"

// The screen and zoom this run expects, "480x800 2" unless ctest says otherwise.
struct Layout {
    // sscanf writes only the fields it parses, so "800x480" with no zoom keeps zoom 2, and an
    // unset variable keeps all three defaults.
    int cx = 480, cy = 800, zoom = 2;
};

static Layout ExpectedLayout() {
    Layout l;
    const char* s = getenv("HS_EXPECT_LAYOUT");
    if (s)
        sscanf(s, "%dx%d %d", &l.cx, &l.cy, &l.zoom);
    return l;
}

// Records the windows and processes each test makes so TearDown can remove them however the test
// ends.
class Placement : public ::testing::Test {
  protected:
    std::vector<HWND> windows;
    std::vector<HANDLE> processes;
    void SetUp() override { RecordLog().clear(); }
    // A test that failed halfway leaves no program behind to keep the handset busy.
    void TearDown() override {
        for (HWND hwnd : windows)
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
        PumpMessages();
        for (HANDLE h : processes) {
            // A process that already exited is only closed; one still running is ended with exit
            // code 1.
            if (WaitForSingleObject(h, 0) != WAIT_OBJECT_0)
                TerminateProcess(h, 1);
            CloseHandle(h);
        }
    }
    // Keeps only non-null handles and returns its argument, so it can wrap a call to Start.
    HANDLE KeepProcess(HANDLE h) {
        if (h)
            processes.push_back(h);
        return h;
    }
    // Keeps even NULL, which TearDown's IsWindow check then skips.
    HWND Keep(HWND hwnd) {
        windows.push_back(hwnd);
        return hwnd;
    }
};

static constexpr DWORD FRAME_STYLES = WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_BORDER;

TEST_F(Placement, DefaultPlacedWindowsFillTheWorkAreaWithoutAFrame) {
    Layout l = ExpectedLayout();
    // At zoom 2 each bar is 52 pixels, so on 480 x 800 the work area spans y 52 to 748 and the
    // client is 800 - 104 = 696 high.
    const int bar = 26 * l.zoom;
    const RECT work = {0, bar, l.cx, l.cy - bar};
    struct Case {
        const char* what;
        DWORD style;
    };
    // Even a window made hidden, or one asking for WS_OVERLAPPEDWINDOW, is placed and loses its
    // frame.
    const Case cases[] = {
        {"visible only, as the torch asks", WS_VISIBLE},
        {"a desktop frame asked for", WS_VISIBLE | WS_OVERLAPPEDWINDOW},
        {"hidden at first", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND hwnd = Keep(CreateProgramWindow(L"Placed", c.style));
        ASSERT_TRUE(hwnd);
        RECT rc, rcClient;
        GetWindowRect(hwnd, &rc);
        GetClientRect(hwnd, &rcClient);
        EXPECT_TRUE(EqualRect(&rc, &work))
            << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
        // Client size equals window size because no frame is left.
        EXPECT_EQ(rcClient.right, l.cx);
        EXPECT_EQ(rcClient.bottom, l.cy - 2 * bar);
        LONG style = GetWindowLongW(hwnd, GWL_STYLE);
        EXPECT_EQ(style & FRAME_STYLES, 0);
        EXPECT_TRUE(style & WS_POPUP);
        EXPECT_TRUE(HsShell_IsProgramWindow(hwnd));
    }

    RECT rcTask, rcSoft;
    HsShell_TaskBarRect(&rcTask);
    HsShell_SoftKeyRect(&rcSoft);
    // Task bar along the top, soft-key bar along the bottom, both one bar high.
    const RECT task = {0, 0, l.cx, bar}, soft = {0, l.cy - bar, l.cx, l.cy};
    EXPECT_TRUE(EqualRect(&rcTask, &task));
    EXPECT_TRUE(EqualRect(&rcSoft, &soft));
}

// An explicit position or a child style keeps the size and frame asked for, and neither window
// counts as a program window.
TEST_F(Placement, WindowsWithAPlaceOfTheirOwnAreLeftAlone) {
    HWND hwndTop =
        Keep(HsCreateWindowExW(0, RecordingClass(), L"Framed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                               20, 300, 200, NULL, NULL, GetModuleHandleW(NULL), NULL));
    ASSERT_TRUE(hwndTop);
    RECT rc;
    GetWindowRect(hwndTop, &rc);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 20);
    EXPECT_EQ(rc.right - rc.left, 300);
    EXPECT_TRUE(GetWindowLongW(hwndTop, GWL_STYLE) & WS_CAPTION);
    EXPECT_FALSE(HsShell_IsProgramWindow(hwndTop));

    HWND hwndChild = HsCreateWindowExW(0, RecordingClass(), L"Item", WS_CHILD | WS_VISIBLE, 0, 60,
                                       480, 636, hwndTop, NULL, GetModuleHandleW(NULL), NULL);
    ASSERT_TRUE(hwndChild);
    GetClientRect(hwndChild, &rc);
    EXPECT_EQ(rc.right, 480);
    EXPECT_EQ(rc.bottom, 636);
    EXPECT_FALSE(HsShell_IsProgramWindow(hwndChild));
}

// Under load a late X focus event can take the foreground back from a window that has just
// been put there; arranging a test's starting point asks again until it holds.
static bool BringToFront(HWND hwnd) {
    // Returns false after PumpUntil's default 5000 ms.
    return PumpUntil([&] {
        if (GetForegroundWindow() != hwnd)
            SetForegroundWindow(hwnd);
        return GetForegroundWindow() == hwnd;
    });
}

// Both windows share one log: the single WA_INACTIVE is the front window losing, the single
// WA_ACTIVE the back window gaining.
TEST_F(Placement, ForegroundWithTheLowBitBringsTheWindowAndItsBarForward) {
    HWND hwndBack = Keep(CreateProgramWindow(L"Back one"));
    SHMENUBARINFO mbi = {};
    mbi.cbSize = 36;
    mbi.hwndParent = hwndBack;
    // 102 is IDR_ONE_KEY.
    mbi.nToolBarId = 102;
    mbi.hInstRes = GetModuleHandleW(NULL);
    ASSERT_TRUE(SHCreateMenuBar(&mbi));
    HWND hwndFront = Keep(CreateProgramWindow(L"Front one"));
    ASSERT_TRUE(BringToFront(hwndFront));
    // The bar starts below the front window, so the IsAbove check after the call shows it moved up
    // with its owner.
    ASSERT_TRUE(IsAbove(hwndFront, mbi.hwndMB));
    RecordLog().clear();

    EXPECT_TRUE(HsSetForegroundWindow((HWND)((ULONG_PTR)hwndBack | 1)));
    // Under load Wine may report the desktop in front for a moment while the X focus moves.
    PumpUntil([&] { return CountActivations(WA_ACTIVE) > 0 && GetForegroundWindow() == hwndBack; });
    EXPECT_EQ(GetForegroundWindow(), hwndBack);
    EXPECT_TRUE(IsAbove(hwndBack, hwndFront));
    EXPECT_TRUE(IsAbove(mbi.hwndMB, hwndFront));
    EXPECT_EQ(CountActivations(WA_INACTIVE), 1);
    EXPECT_EQ(CountActivations(WA_ACTIVE), 1);

    // A destroyed window's handle with the low bit fails and leaves the foreground unchanged.
    HWND hwndGone = CreateProgramWindow(L"Gone", 0);
    DestroyWindow(hwndGone);
    EXPECT_FALSE(HsSetForegroundWindow((HWND)((ULONG_PTR)hwndGone | 1)));
    EXPECT_EQ(GetForegroundWindow(), hwndBack);
}

// A second shell_probe finds the first by class and title, brings it forward and exits 0; a tap on
// Back then makes the first quit, also with 0.
TEST_F(Placement, SecondInstanceBringsTheFirstForwardAndBackQuitsIt) {
    HANDLE hFirst = KeepProcess(Start(L"shell_probe.exe"));
    ASSERT_TRUE(hFirst);
    HWND hwndProbe = NULL;
    ASSERT_TRUE(
        PumpUntil([&] { return (hwndProbe = FindWindowW(L"HsProbeClass", L"Probe")); }, 20000));
    HWND hwndOther = Keep(CreateProgramWindow(L"Other"));
    ASSERT_TRUE(BringToFront(hwndOther));

    HANDLE hSecond = KeepProcess(Start(L"shell_probe.exe"));
    ASSERT_TRUE(hSecond);
    EXPECT_EQ(ExitCodeAfter(hSecond, 20000), 0u);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwndProbe; }));
    EXPECT_TRUE(PumpUntil([&] { return IsAbove(hwndProbe, hwndOther); }));

    RECT rcSoft;
    HsShell_SoftKeyRect(&rcSoft);
    // A quarter of the bar's width is the middle of its left half, x 120 on a 480-wide screen,
    // where the probe's Back key lies.
    Tap({rcSoft.right / 4, (rcSoft.top + rcSoft.bottom) / 2});
    EXPECT_EQ(ExitCodeAfter(hFirst, 10000), 0u);
}

// Runs only from landscape; at 800 x 480, zoom 2, the bar moves from {0, 428, 800, 480} to {0,
// 748, 480, 800}.
TEST_F(Placement, SoftKeyBarFollowsTheTurnToPortrait) {
    Layout l = ExpectedLayout();
    if (l.cx <= l.cy)
        GTEST_SKIP() << "needs a landscape screen at start";
    HWND hwnd = Keep(CreateProgramWindow(L"Turned"));
    SHMENUBARINFO mbi = {};
    mbi.cbSize = 36;
    mbi.hwndParent = hwnd;
    mbi.nToolBarId = 102;
    mbi.hInstRes = GetModuleHandleW(NULL);
    ASSERT_TRUE(SHCreateMenuBar(&mbi));
    const int bar = 26 * l.zoom;
    RECT rc;
    GetWindowRect(mbi.hwndMB, &rc);
    const RECT landscape = {0, l.cy - bar, l.cx, l.cy};
    EXPECT_TRUE(EqualRect(&rc, &landscape));

    DEVMODEW dm = {};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_DISPLAYORIENTATION;
    dm.dmDisplayOrientation = DMDO_DEFAULT;
    ASSERT_EQ(HsChangeDisplaySettingsEx(NULL, &dm, NULL, 0, NULL), DISP_CHANGE_SUCCESSFUL);
    GetWindowRect(mbi.hwndMB, &rc);
    const RECT portrait = {0, l.cx - bar, l.cy, l.cx};
    EXPECT_TRUE(EqualRect(&rc, &portrait));
}

// Copies one screen pixel into a 1 x 1 memory bitmap and reads it there, so the colour is what the
// screen shows; the old bitmap is selected back before the new one is deleted.
static COLORREF ScreenPixel(POINT pt) {
    HDC hdcScreen = GetDC(NULL);
    HDC hdc = CreateCompatibleDC(hdcScreen);
    HBITMAP hbm = CreateCompatibleBitmap(hdcScreen, 1, 1);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    BitBlt(hdc, 0, 0, 1, 1, hdcScreen, pt.x, pt.y, SRCCOPY);
    COLORREF c = GetPixel(hdc, 0, 0);
    SelectObject(hdc, hOld);
    DeleteObject(hbm);
    DeleteDC(hdc);
    ReleaseDC(NULL, hdcScreen);
    return c;
}

// Draws through GetDC from whichever thread runs it, without any WM_PAINT.
static DWORD WINAPI PaintRed(LPVOID param) {
    HWND hwnd = (HWND)param;
    HDC hdc = GetDC(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH hbr = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(hdc, &rc, hbr);
    DeleteObject(hbr);
    ReleaseDC(hwnd, hdc);
    return 0;
}

// The torch's start-up thread draws dial frames straight into its window while the
// user-interface thread waits in GetMessage.
TEST_F(Placement, WhatAnotherThreadDrawsReachesTheScreen) {
    HWND hwnd = Keep(CreateProgramWindow(L"Drawn from a thread"));
    // The recording class paints a white background, the starting colour checked next.
    UpdateWindow(hwnd);
    PumpFor(200);
    const POINT inside = {240, 400};
    ASSERT_EQ(ScreenPixel(inside), RGB(255, 255, 255));
    // Each thread ends before the next starts, so the drawings never overlap.
    for (int i = 0; i < 3; i++) {
        HANDLE hThread = CreateThread(NULL, 0, PaintRed, hwnd, 0, NULL);
        WaitForSingleObject(hThread, INFINITE);
        CloseHandle(hThread);
    }
    // Sleep pumps no messages, so the red can only come from the other threads' drawing.
    Sleep(300);
    EXPECT_EQ(ScreenPixel(inside), RGB(255, 0, 0));
}
