// The task bar across the top of the screen: the active program's title and the clock.
#include "shell.h"

static constexpr UINT_PTR TITLE_TIMER = 1;
static constexpr UINT TITLE_POLL_MS = 250;
static constexpr int TEXT_LOGICAL_HEIGHT = 12;

static WCHAR g_szTitle[128];
static WCHAR g_szClock[16];
static int g_cxScreen, g_cyScreen;

void PlaceTaskBar(HWND hwnd) {
    RECT rc;
    HsShell_TaskBarRect(&rc);
    SetWindowPos(hwnd, NULL, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The title of the program in front: its top-level window, or the owner of an owned one.
static void ActiveTitle(WCHAR* psz, int cch) {
    psz[0] = 0;
    HWND hwnd = GetForegroundWindow();
    if (hwnd)
        GetWindowTextW(GetAncestor(hwnd, GA_ROOTOWNER), psz, cch);
}

static void Refresh(HWND hwnd) {
    int cx = HsGetSystemMetrics(SM_CXSCREEN), cy = HsGetSystemMetrics(SM_CYSCREEN);
    if (cx != g_cxScreen || cy != g_cyScreen) {
        g_cxScreen = cx;
        g_cyScreen = cy;
        PlaceTaskBar(hwnd);
        PlaceHomeScreen(FindWindowW(HS_CLASS_HOME, NULL));
        PlaceLedPanel(FindWindowW(HS_CLASS_LEDPANEL, NULL));
    }
    WCHAR szTitle[128], szClock[16];
    ActiveTitle(szTitle, 128);
    SYSTEMTIME st;
    GetLocalTime(&st);
    wsprintfW(szClock, L"%d:%02d", st.wHour, st.wMinute);
    if (lstrcmpW(szTitle, g_szTitle) || lstrcmpW(szClock, g_szClock)) {
        lstrcpyW(g_szTitle, szTitle);
        lstrcpyW(g_szClock, szClock);
        SetWindowTextW(hwnd, g_szTitle);
        InvalidateRect(hwnd, NULL, FALSE);
    }
}

static void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    int z = HsShell_Zoom();
    FillVerticalGradient(hdc, rc, RGB(34, 40, 56), RGB(6, 8, 14));
    // The start flag: four small tiles.
    static const COLORREF flag[4] = {RGB(230, 70, 40), RGB(90, 190, 60), RGB(40, 130, 230),
                                     RGB(250, 200, 30)};
    int s = 5 * z, x0 = 6 * z, y0 = (rc.bottom - 2 * s - z) / 2;
    for (int i = 0; i < 4; i++) {
        RECT tile = {x0 + (i % 2) * (s + z), y0 + (i / 2) * (s + z), 0, 0};
        tile.right = tile.left + s;
        tile.bottom = tile.top + s;
        HBRUSH hbr = CreateSolidBrush(flag[i]);
        FillRect(hdc, &tile, hbr);
        DeleteObject(hbr);
    }
    HFONT hBold = CreateShellFont(TEXT_LOGICAL_HEIGHT * z, true);
    HFONT hPlain = CreateShellFont(TEXT_LOGICAL_HEIGHT * z, false);
    RECT rcClock = {rc.right - 60 * z, 0, rc.right - 6 * z, rc.bottom};
    DrawShellText(hdc, g_szClock, rcClock, RGB(255, 255, 255), hPlain,
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    RECT rcTitle = {x0 + 2 * s + 6 * z, 0, rcClock.left, rc.bottom};
    DrawShellText(hdc, g_szTitle, rcTitle, RGB(255, 255, 255), hBold,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    DeleteObject(hBold);
    DeleteObject(hPlain);
    EndPaint(hwnd, &ps);
}

static LRESULT CALLBACK TaskBarWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_TIMER:
        Refresh(hwnd);
        return 0;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
        Refresh(hwnd);
        return 0;
    }
    return DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

HWND CreateTaskBar(HINSTANCE hInst) {
    if (!RegisterShellClass(hInst, TaskBarWndProc, HS_CLASS_TASKBAR))
        return NULL;
    RECT rc;
    HsShell_TaskBarRect(&rc);
    // Not topmost: nothing overlaps it, and Wine restacks X windows only for the top one.
    HWND hwnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, HS_CLASS_TASKBAR, L"",
                                WS_POPUP, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                                NULL, NULL, hInst, NULL);
    if (!hwnd)
        return NULL;
    g_cxScreen = HsGetSystemMetrics(SM_CXSCREEN);
    g_cyScreen = HsGetSystemMetrics(SM_CYSCREEN);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    SetTimer(hwnd, TITLE_TIMER, TITLE_POLL_MS, NULL);
    Refresh(hwnd);
    return hwnd;
}
