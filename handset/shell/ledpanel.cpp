// The LED panel beside the screen: the flash LED as the chip model on GPIO 159 decodes it, the
// wire's violations with their causes, and a Home button. It lies right of the simulated screen,
// outside what programs see.
#include "shell.h"

#include "wire.h"

static constexpr UINT_PTR LED_TIMER = 1;
static constexpr UINT LED_POLL_MS = 50;
static constexpr int LED_RADIUS = 44;
static constexpr int LED_CENTER_Y = 130;
static constexpr int BUTTON_HEIGHT = 48;

static int g_bLedOn;
static int g_nLedCode;
static long long g_nViolations;
static long long g_nGaps;
static WCHAR g_szViolations[256];

void PlaceLedPanel(HWND hwnd) {
    if (!hwnd)
        return;
    SetWindowPos(hwnd, NULL, HsGetSystemMetrics(SM_CXSCREEN), 0, HS_LEDPANEL_WIDTH,
                 HsGetSystemMetrics(SM_CYSCREEN), SWP_NOZORDER | SWP_NOACTIVATE);
}

// The chip as the shared wire holds it, copied without stopping the GPIO driver in the program,
// which keeps the model current. The wire is opened, never created, so its clock starts with the
// program's first request.
static const WireHeader* MapWire() {
    static const WireHeader* s_pWire;
    if (s_pWire)
        return s_pWire;
    WCHAR szPath[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"ZORVIK_WIRE", szPath, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return NULL;
    HANDLE hFile =
        CreateFileW(szPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return NULL;
    HANDLE hMap = GetFileSize(hFile, NULL) >= sizeof(WireHeader)
                      ? CreateFileMappingW(hFile, NULL, PAGE_READONLY, 0, 0, NULL)
                      : NULL;
    CloseHandle(hFile);
    if (!hMap)
        return NULL;
    const WireHeader* h = static_cast<const WireHeader*>(
        MapViewOfFile(hMap, FILE_MAP_READ, 0, 0, sizeof(WireHeader)));
    CloseHandle(hMap);
    if (h && h->magic != (LONG)WIRE_MAGIC) {
        UnmapViewOfFile(h);
        h = NULL;
    }
    s_pWire = h;
    return h;
}

static LONGLONG NowNs(const WireHeader* h) {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return WireQpcToNs(h, t.QuadPart);
}

static void Poll(HWND hwnd) {
    const WireHeader* h = MapWire();
    if (!h)
        return;
    static WireState s;
    WireSnapshot(h, &s);
    WireStateAt(&s, NowNs(h));
    int bOn = s.chip.ledOn, nCode = s.chip.ledCode;
    if (bOn == g_bLedOn && (!bOn || nCode == g_nLedCode) && s.chip.violations == g_nViolations &&
        s.account.gaps == g_nGaps)
        return;
    g_bLedOn = bOn;
    g_nLedCode = nCode;
    g_nViolations = s.chip.violations;
    g_nGaps = s.account.gaps;
    char szViolations[200] = "", szCut[200] = "";
    if (g_nViolations)
        WireViolationSummary(s.chip, s.account, szViolations, sizeof szViolations);
    WireSilentGapSummary(s.account, szCut, sizeof szCut);
    wsprintfW(g_szViolations, L"%hs%hs%hs", szViolations, *szViolations && *szCut ? "; " : "",
              szCut);
    WCHAR sz[64];
    if (g_bLedOn)
        wsprintfW(sz, L"LED on, code %d", g_nLedCode);
    else
        lstrcpyW(sz, L"LED off");
    SetWindowTextW(hwnd, sz);
    InvalidateRect(hwnd, NULL, FALSE);
}

static RECT ButtonRect(const RECT& rc) {
    RECT r = {12, rc.bottom - 12 - BUTTON_HEIGHT, rc.right - 12, rc.bottom - 12};
    return r;
}

static void FillCircle(HDC hdc, int cx, int cy, int r, COLORREF color) {
    HBRUSH hbr = CreateSolidBrush(color);
    HGDIOBJ hOldBrush = SelectObject(hdc, hbr);
    HGDIOBJ hOldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    Ellipse(hdc, cx - r, cy - r, cx + r + 1, cy + r + 1);
    SelectObject(hdc, hOldPen);
    SelectObject(hdc, hOldBrush);
    DeleteObject(hbr);
}

static COLORREF Mix(COLORREF a, COLORREF b, int num, int den) {
    return RGB(GetRValue(a) + (GetRValue(b) - GetRValue(a)) * num / den,
               GetGValue(a) + (GetGValue(b) - GetGValue(a)) * num / den,
               GetBValue(a) + (GetBValue(b) - GetBValue(a)) * num / den);
}

static void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    const COLORREF bg = RGB(24, 24, 28);
    HBRUSH hbrBg = CreateSolidBrush(bg);
    FillRect(hdc, &rc, hbrBg);
    DeleteObject(hbrBg);
    HFONT hSmall = CreateShellFont(14, false);
    HFONT hBig = CreateShellFont(20, true);
    RECT rcHead = {0, 24, rc.right, 48};
    DrawShellText(hdc, L"Flash LED", rcHead, RGB(160, 160, 170), hSmall, DT_CENTER);
    int x = rc.right / 2;
    if (g_bLedOn) {
        // A glow that grows with the brightness code.
        int level = 64 + g_nLedCode * 191 / 255;
        COLORREF core = RGB(255, 255, 255 - (255 - level) / 2);
        COLORREF warm = RGB(level, level * 9 / 10, level * 6 / 10);
        for (int r = LED_RADIUS + 24; r > LED_RADIUS; r -= 4)
            FillCircle(hdc, x, LED_CENTER_Y, r, Mix(bg, warm, LED_RADIUS + 28 - r, 40));
        FillCircle(hdc, x, LED_CENTER_Y, LED_RADIUS, warm);
        FillCircle(hdc, x, LED_CENTER_Y, LED_RADIUS * 2 / 3, core);
    } else {
        FillCircle(hdc, x, LED_CENTER_Y, LED_RADIUS + 3, RGB(70, 70, 78));
        FillCircle(hdc, x, LED_CENTER_Y, LED_RADIUS, RGB(38, 38, 44));
    }
    WCHAR sz[48];
    RECT rcState = {0, LED_CENTER_Y + LED_RADIUS + 30, rc.right, LED_CENTER_Y + LED_RADIUS + 56};
    DrawShellText(hdc, g_bLedOn ? L"on" : L"off", rcState, RGB(240, 240, 240), hBig, DT_CENTER);
    if (g_bLedOn) {
        wsprintfW(sz, L"code %d", g_nLedCode);
        RECT rcCode = {0, rcState.bottom + 4, rc.right, rcState.bottom + 24};
        DrawShellText(hdc, sz, rcCode, RGB(200, 200, 200), hSmall, DT_CENTER);
    }
    if (*g_szViolations) {
        RECT rcViol = {8, rcState.bottom + 32, rc.right - 8, rcState.bottom + 132};
        DrawShellText(hdc, g_szViolations, rcViol, RGB(255, 96, 80), hSmall,
                      DT_CENTER | DT_WORDBREAK);
    }
    RECT rcButton = ButtonRect(rc);
    HBRUSH hbrButton = CreateSolidBrush(RGB(52, 56, 66));
    FillRect(hdc, &rcButton, hbrButton);
    DeleteObject(hbrButton);
    DrawShellText(hdc, L"Home (F4)", rcButton, RGB(255, 255, 255), hSmall,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    DeleteObject(hSmall);
    DeleteObject(hBig);
    EndPaint(hwnd, &ps);
}

static LRESULT CALLBACK LedPanelWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_TIMER:
        Poll(hwnd);
        return 0;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        // Not part of the handset: a click here must not deactivate the program.
        return MA_NOACTIVATE;
    case WM_LBUTTONUP: {
        RECT rc;
        GetClientRect(hwnd, &rc);
        RECT rcButton = ButtonRect(rc);
        POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        if (PtInRect(&rcButton, pt))
            ToggleHome();
        return 0;
    }
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
        PlaceLedPanel(hwnd);
        return 0;
    }
    return DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

HWND CreateLedPanel(HINSTANCE hInst) {
    if (!RegisterShellClass(hInst, LedPanelWndProc, HS_CLASS_LEDPANEL))
        return NULL;
    HWND hwnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, HS_CLASS_LEDPANEL, L"LED off",
                                WS_POPUP, 0, 0, 1, 1, NULL, NULL, hInst, NULL);
    if (!hwnd)
        return NULL;
    PlaceLedPanel(hwnd);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    SetTimer(hwnd, LED_TIMER, LED_POLL_MS, NULL);
    Poll(hwnd);
    return hwnd;
}
