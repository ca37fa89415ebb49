// The title bar: the title picture with the title text centred on it in white, composed
// off-screen at each paint.
#include "title.h"

#include "imageset.h"
#include "resource.h"
#include "settings.h"

#include <string.h>
#include <wchar.h>

int g_nTitleHeight = 30;
HWND g_hWndTitle = NULL;

static const WCHAR g_szTitleClass[] = L"ZorvikTitleClass";
static const WCHAR g_szTitleWindow[] = L"ZorvikTitleWindow";
static const WCHAR g_szTitleFace[] = L"HelveticaNeue LT 35 Thin";

static const int TITLE_FONT_LOGICAL = 17;
static const int TITLE_TEXT_CHARS = 260;
static const UINT TITLE_TEXT_FORMAT = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

const MSGMAPENTRY g_TitleMsgMap[9] = {
    {WM_CREATE, OnNothing},      {WM_PAINT, OnTitlePaint},
    {WM_COMMAND, OnCommandOk},   {WM_DESTROY, OnNothing},
    {WM_SIZE, OnNothing},        {WM_ERASEBKGND, OnNothing},
    {WM_ACTIVATE, OnNothing},    {WM_SETTINGCHANGE, OnTitleSettingChange},
    {WM_LBUTTONDOWN, OnNothing},
};

LRESULT CALLBACK TitleWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DispatchMessageTable(g_TitleMsgMap, ARRAYSIZE(g_TitleMsgMap), hwnd, uMsg, wParam,
                                lParam);
}

BOOL CreateTitleWindow(HINSTANCE hInstance) {
    if (!RegisterWindowClass(hInstance, TitleWndProc, g_szTitleClass))
        return FALSE;
    // A title picture that did not load with the others gets one more try; it only gives the
    // bar its height, nothing is selected into the slot's DC here.
    if (!g_hBmpRes[IMG_TITLE]) {
        g_hBmpRes[IMG_TITLE] = LoadImageFile(g_szImagePath[IMG_TITLE]);
        GetObjectW(g_hBmpRes[IMG_TITLE], sizeof(BITMAP), &g_bmRes[IMG_TITLE]);
    }
    g_nTitleHeight = g_bmRes[IMG_TITLE].bmHeight / g_nZoomFactor;
    HWND hwnd = CreateWindowExW(0, g_szTitleClass, g_szTitleWindow, WS_CHILD | WS_VISIBLE, 0, 0,
                                WINDOW_WIDTH_LOGICAL * g_nZoomFactor,
                                g_nZoomFactor * g_nTitleHeight, g_hWndMain, NULL, hInstance, NULL);
    if (!hwnd)
        return FALSE;
    g_hWndTitle = hwnd;
    return TRUE;
}

static HFONT CreateTitleFont(HDC hdcPaint) {
    LOGFONTW lf;
    memset(&lf, 0, sizeof lf);
    int nPixelsX = GetDeviceCaps(hdcPaint, LOGPIXELSX);
    int nPixelsY = GetDeviceCaps(hdcPaint, LOGPIXELSY);
    lf.lfHeight = -MulDiv(TITLE_FONT_LOGICAL * g_nZoomFactor, nPixelsY, nPixelsX);
    lf.lfWeight = FW_NORMAL;
    lf.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy(lf.lfFaceName, g_szTitleFace, LF_FACESIZE);
    return CreateFontIndirectW(&lf);
}

LRESULT OnTitlePaint(HWND hwnd, UINT, WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rcClient;
    GetClientRect(hwnd, &rcClient);

    const BITMAP& bmTitle = g_bmRes[IMG_TITLE];
    HDC hdcMem = CreateCompatibleDC(hdc);
    HBITMAP hbmMem = CreateCompatibleBitmap(hdc, bmTitle.bmWidth, bmTitle.bmHeight);
    HGDIOBJ hbmOld = SelectObject(hdcMem, hbmMem);

    HGDIOBJ hbrOld = SelectObject(hdcMem, GetStockObject(BLACK_BRUSH));
    Rectangle(hdcMem, rcClient.left, rcClient.top, rcClient.right, rcClient.bottom);
    StretchBlt(hdcMem, 0, 0, bmTitle.bmWidth, bmTitle.bmHeight, g_hDCRes[IMG_TITLE], 0, 0,
               bmTitle.bmWidth, bmTitle.bmHeight, SRCCOPY);
    SetBkMode(hdcMem, TRANSPARENT);

    WCHAR szText[TITLE_TEXT_CHARS];
    szText[0] = 0;
    LoadStringW(g_hInst, IDS_TITLE, szText, TITLE_TEXT_CHARS);
    HFONT hFont = CreateTitleFont(hdc);
    HGDIOBJ hFontOld = SelectObject(hdcMem, hFont);

    RECT rcText = {0, 0, rcClient.right, bmTitle.bmHeight};
    SetTextColor(hdcMem, RGB(255, 255, 255));
    DrawTextW(hdcMem, szText, -1, &rcText, TITLE_TEXT_FORMAT);

    BitBlt(hdc, 0, 0, rcClient.right - rcClient.left, rcClient.bottom - rcClient.top, hdcMem, 0, 0,
           SRCCOPY);
    EndPaint(hwnd, &ps);

    // GDI refuses to delete an object that is still selected, so the DC gets its own back first.
    SelectObject(hdcMem, hFontOld);
    SelectObject(hdcMem, hbrOld);
    SelectObject(hdcMem, hbmOld);
    DeleteObject(hFont);
    DeleteObject(hbmMem);
    DeleteDC(hdcMem);
    return 0;
}

LRESULT OnTitleSettingChange(HWND, UINT, WPARAM, LPARAM) {
    SetWindowPos(g_hWndTitle, NULL, 0, 0, WINDOW_WIDTH_LOGICAL * g_nZoomFactor,
                 g_nZoomFactor * g_nTitleHeight, SWP_NOZORDER);
    InvalidateRect(g_hWndTitle, NULL, TRUE);
    return 0;
}
