// The home screen: the End key (F4), the LED panel's button or a driver's command brings it in
// front of the running program, which makes the program inactive as on the device. A tap on a
// program's tile, or on the left soft key, brings that program back. Out of sight it is hidden
// rather than lowered: Wine does not restack X windows downwards, so a lowered window would
// still cover the program on the X screen.
#include "shell.h"

#include <vector>

static constexpr int HOTKEY_END = 1;
static constexpr int TILES_LOGICAL_TOP = 150;
static constexpr int TILE_LOGICAL_HEIGHT = 40;
static constexpr int TILE_LOGICAL_GAP = 6;
static constexpr int MARGIN_LOGICAL = 12;

static HWND g_hwndHome;
static HWND g_hwndReturn; // the program that was in front when the home screen came

void PlaceHomeScreen(HWND hwnd) {
    if (!hwnd)
        return;
    RECT rcTask, rcSoft;
    HsShell_TaskBarRect(&rcTask);
    HsShell_SoftKeyRect(&rcSoft);
    SetWindowPos(hwnd, NULL, 0, rcTask.bottom, rcSoft.right, rcSoft.bottom - rcTask.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

static BOOL CALLBACK CollectProgram(HWND hwnd, LPARAM lParam) {
    if (IsWindowVisible(hwnd) && HsShell_IsProgramWindow(hwnd))
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}

// Running programs, front-most first.
static std::vector<HWND> Programs() {
    std::vector<HWND> list;
    EnumWindows(CollectProgram, (LPARAM)&list);
    return list;
}

static HWND ReturnTarget() {
    if (g_hwndReturn && IsWindow(g_hwndReturn))
        return g_hwndReturn;
    std::vector<HWND> list = Programs();
    return list.empty() ? NULL : list[0];
}

static RECT TileRect(const RECT& rcClient, int i) {
    int z = HsShell_Zoom();
    int top = (TILES_LOGICAL_TOP + i * (TILE_LOGICAL_HEIGHT + TILE_LOGICAL_GAP)) * z;
    RECT rc = {MARGIN_LOGICAL * z, top, rcClient.right - MARGIN_LOGICAL * z,
               top + TILE_LOGICAL_HEIGHT * z};
    return rc;
}

static RECT SoftKeyRect(const RECT& rcClient) {
    RECT rc = {0, rcClient.bottom - HS_BAR_LOGICAL_HEIGHT * HsShell_Zoom(), rcClient.right / 2,
               rcClient.bottom};
    return rc;
}

static void ShowHome() {
    HWND hwndFront = GetForegroundWindow();
    if (hwndFront)
        hwndFront = GetAncestor(hwndFront, GA_ROOTOWNER);
    if (hwndFront && hwndFront != g_hwndHome && HsShell_IsProgramWindow(hwndFront))
        g_hwndReturn = hwndFront;
    SetWindowPos(g_hwndHome, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(g_hwndHome);
    InvalidateRect(g_hwndHome, NULL, FALSE);
}

// The program becomes active before the home screen goes, so nothing else is activated between.
static void ReturnTo(HWND hwnd) {
    if (hwnd && IsWindow(hwnd)) {
        HsShell_BringForward(hwnd);
        SetForegroundWindow(hwnd);
    }
    SetWindowPos(g_hwndHome, NULL, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    g_hwndReturn = NULL;
}

// Shown means in front, not merely visible: a second start, or anything else that brings a
// program forward, leaves the home screen visible behind it.
void ToggleHome() {
    if (IsWindowVisible(g_hwndHome) && GetForegroundWindow() == g_hwndHome)
        ReturnTo(ReturnTarget());
    else
        ShowHome();
}

static void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    int z = HsShell_Zoom();
    FillVerticalGradient(hdc, rc, RGB(16, 34, 66), RGB(2, 6, 14));

    SYSTEMTIME st;
    GetLocalTime(&st);
    static const wchar_t* const days[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                          L"Thursday", L"Friday", L"Saturday"};
    static const wchar_t* const months[] = {L"January",   L"February", L"March",    L"April",
                                            L"May",       L"June",     L"July",     L"August",
                                            L"September", L"October",  L"November", L"December"};
    WCHAR sz[64];
    HFONT hClock = CreateShellFont(44 * z, false);
    HFONT hText = CreateShellFont(12 * z, false);
    HFONT hTile = CreateShellFont(14 * z, true);
    wsprintfW(sz, L"%d:%02d", st.wHour, st.wMinute);
    RECT rcClock = {MARGIN_LOGICAL * z, 16 * z, rc.right, 76 * z};
    DrawShellText(hdc, sz, rcClock, RGB(255, 255, 255), hClock, DT_LEFT | DT_SINGLELINE);
    wsprintfW(sz, L"%s, %d %s", days[st.wDayOfWeek % 7], st.wDay, months[(st.wMonth + 11) % 12]);
    RECT rcDate = {MARGIN_LOGICAL * z, 80 * z, rc.right, 100 * z};
    DrawShellText(hdc, sz, rcDate, RGB(170, 190, 220), hText, DT_LEFT | DT_SINGLELINE);
    RECT rcHead = {MARGIN_LOGICAL * z, 124 * z, rc.right, 142 * z};
    DrawShellText(hdc, L"Running programs", rcHead, RGB(170, 190, 220), hText,
                  DT_LEFT | DT_SINGLELINE);

    std::vector<HWND> list = Programs();
    HBRUSH hbrTile = CreateSolidBrush(RGB(36, 58, 96));
    for (size_t i = 0; i < list.size(); i++) {
        RECT rcTile = TileRect(rc, (int)i);
        if (rcTile.bottom > rc.bottom - HS_BAR_LOGICAL_HEIGHT * z)
            break;
        FillRect(hdc, &rcTile, hbrTile);
        GetWindowTextW(list[i], sz, 64);
        rcTile.left += 10 * z;
        DrawShellText(hdc, sz, rcTile, RGB(255, 255, 255), hTile,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    DeleteObject(hbrTile);

    RECT rcBar = {0, rc.bottom - HS_BAR_LOGICAL_HEIGHT * z, rc.right, rc.bottom};
    FillVerticalGradient(hdc, rcBar, RGB(64, 64, 68), RGB(16, 16, 20));
    HWND hwndBack = ReturnTarget();
    if (hwndBack) {
        GetWindowTextW(hwndBack, sz, 64);
        HFONT hKey = CreateShellFont(12 * z, true);
        DrawShellText(hdc, sz, SoftKeyRect(rc), RGB(255, 255, 255), hKey,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        DeleteObject(hKey);
    }
    DeleteObject(hClock);
    DeleteObject(hText);
    DeleteObject(hTile);
    EndPaint(hwnd, &ps);
}

static void Tap(HWND hwnd, POINT pt) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    RECT rcKey = SoftKeyRect(rc);
    if (PtInRect(&rcKey, pt)) {
        ReturnTo(ReturnTarget());
        return;
    }
    std::vector<HWND> list = Programs();
    for (size_t i = 0; i < list.size(); i++) {
        RECT rcTile = TileRect(rc, (int)i);
        if (PtInRect(&rcTile, pt)) {
            ReturnTo(list[i]);
            return;
        }
    }
}

static LRESULT CALLBACK HomeWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case HS_SHELL_SHOW_HOME:
        ShowHome();
        return 0;
    case HS_SHELL_RETURN:
        ReturnTo(ReturnTarget());
        return 0;
    case WM_HOTKEY:
        if (wParam == HOTKEY_END)
            ToggleHome();
        return 0;
    case WM_LBUTTONUP: {
        POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        Tap(hwnd, pt);
        return 0;
    }
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
        PlaceHomeScreen(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

HWND CreateHomeScreen(HINSTANCE hInst) {
    if (!RegisterShellClass(hInst, HomeWndProc, HS_CLASS_HOME))
        return NULL;
    g_hwndHome =
        CreateWindowExW(0, HS_CLASS_HOME, L"Start", WS_POPUP, 0, 0, 1, 1, NULL, NULL, hInst, NULL);
    if (!g_hwndHome)
        return NULL;
    PlaceHomeScreen(g_hwndHome);
    RegisterHotKey(g_hwndHome, HOTKEY_END, 0, VK_F4);
    return g_hwndHome;
}
