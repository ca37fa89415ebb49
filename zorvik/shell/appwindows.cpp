// The main and item windows: classes, geometry, message tables, the dispatch rule, and the main
// window's own handlers (soft-key bar, images, "Back", activation, paint).
#include "appwindows.h"

#include "crash.h"
#include "gestures.h"
#include "imageset.h"
#include "itempaint.h"
#include "resource.h"
#include "scene.h"
#include "settings.h"
#include "startup.h"
#include "title.h"
#include "torch.h"
#include "trace.h"

#include <string.h>

static const WCHAR g_szMainClass[] = L"ZorvikMainClass";
static const WCHAR g_szItemClass[] = L"ZorvikItemClass";
static const WCHAR g_szItemWindow[] = L"ZorvikItemWindow";

// The screen's height is fixed; the task bar above and the soft-key bar below take 26 logical
// pixels each.
static const int SCREEN_HEIGHT_PX = 800;
static const int SHELL_BARS_LOGICAL = 52;

// The device's size of SHMENUBARINFO.
static const DWORD MENUBARINFO_BYTES = 36;

const MSGMAPENTRY g_MainMsgMap[8] = {
    {WM_COMMAND, OnMainCommand},   {WM_PAINT, OnMainPaint},
    {WM_CREATE, OnMainCreate},     {WM_DESTROY, OnMainDestroy},
    {WM_SIZE, OnNothing},          {WM_ERASEBKGND, OnNothing},
    {WM_ACTIVATE, OnMainActivate}, {WM_SETTINGCHANGE, OnMainSettingChange},
};

const MSGMAPENTRY g_ItemMsgMap[12] = {
    {WM_CREATE, OnNothing},
    {WM_PAINT, OnItemPaint},
    {WM_COMMAND, OnCommandOk},
    {WM_DESTROY, OnItemDestroy},
    {WM_SIZE, OnNothing},
    {WM_ERASEBKGND, OnNothing},
    {WM_ACTIVATE, OnItemActivate},
    {WM_SETTINGCHANGE, OnItemSettingChange},
    {WM_LBUTTONDOWN, OnItemLButtonDown},
    {WM_LBUTTONUP, OnItemLButtonUp},
    {WM_MOUSEMOVE, OnNothing},
    {WM_TIMER, OnItemTimer},
};

// One handler call, packed for the crash guard.
struct HANDLERCALL {
    PFN_MSGHANDLER handler;
    HWND hwnd;
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT lResult;
};

static DWORD CallHandler(LPVOID pv) {
    HANDLERCALL* pCall = (HANDLERCALL*)pv;
    pCall->lResult = pCall->handler(pCall->hwnd, pCall->uMsg, pCall->wParam, pCall->lParam);
    return 0;
}

LRESULT DispatchMessageTable(const MSGMAPENTRY* pTable, int nRows, HWND hwnd, UINT uMsg,
                             WPARAM wParam, LPARAM lParam) {
    for (int i = 0; i < nRows; i++) {
        if (pTable[i].message == uMsg) {
            // CE's window manager calls window procedures inside a handler of its own, so a
            // fault in a handler would never reach the message loop's guard.
            HANDLERCALL call = {pTable[i].handler, hwnd, uMsg, wParam, lParam, 0};
            RunCrashGuarded(CallHandler, &call);
            return call.lResult;
        }
    }
    return DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DispatchMessageTable(g_MainMsgMap, ARRAYSIZE(g_MainMsgMap), hwnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK ItemWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DispatchMessageTable(g_ItemMsgMap, ARRAYSIZE(g_ItemMsgMap), hwnd, uMsg, wParam, lParam);
}

ATOM RegisterWindowClass(HINSTANCE hInstance, WNDPROC pfnWndProc, LPCWSTR pszClassName) {
    WNDCLASSW wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = pfnWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconW(hInstance, MAKEINTRESOURCEW(IDI_APP));
    wc.hCursor = NULL;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = pszClassName;
    return RegisterClassW(&wc);
}

BOOL CreateMainWindow(HINSTANCE hInstance) {
    if (!RegisterWindowClass(hInstance, MainWndProc, g_szMainClass))
        return FALSE;
    HWND hwnd =
        CreateWindowExW(0, g_szMainClass, g_szTitle, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, hInstance, NULL);
    if (!hwnd)
        return FALSE;
    g_hWndMain = hwnd;
    return TRUE;
}

BOOL CreateItemWindow(HINSTANCE hInstance) {
    if (!RegisterWindowClass(hInstance, ItemWndProc, g_szItemClass))
        return FALSE;
    int y = g_nZoomFactor * g_nTitleHeight;
    int cx = WINDOW_WIDTH_LOGICAL * g_nZoomFactor;
    int cy = SCREEN_HEIGHT_PX - (g_nTitleHeight + SHELL_BARS_LOGICAL) * g_nZoomFactor;
    HWND hwnd = CreateWindowExW(0, g_szItemClass, g_szItemWindow, WS_CHILD | WS_VISIBLE, 0, y, cx,
                                cy, g_hWndMain, NULL, hInstance, NULL);
    if (!hwnd)
        return FALSE;
    g_hWndItem = hwnd;
    return TRUE;
}

LRESULT OnNothing(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

LRESULT OnCommandOk(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
    if (LOWORD(wParam) == IDOK) {
        EndDialog(hwnd, IDOK);
        return 1;
    }
    return 0;
}

// Runs inside CreateWindowExW: g_hWndMain is not set yet and the children do not exist.
LRESULT OnMainCreate(HWND hwnd, UINT, WPARAM, LPARAM) {
    SHMENUBARINFO mbi;
    memset(&mbi, 0, sizeof mbi);
    mbi.cbSize = MENUBARINFO_BYTES;
    mbi.hwndParent = hwnd;
    mbi.dwFlags = SHCMBF_HIDESIPBUTTON;
    mbi.nToolBarId = IDR_MENUBAR;
    mbi.hInstRes = g_hInst;
    g_hWndMenuBar = SHCreateMenuBar(&mbi) ? mbi.hwndMB : NULL;

    TRACE_TICKCOUNT(L"LoadResource", LoadResource());
    TraceStepEnd(L"LoadSetting", TraceStepStart(L"LoadSetting"));
    return 0;
}

LRESULT OnMainDestroy(HWND, UINT, WPARAM, LPARAM) {
    // The demonstration draws with the images and the back buffer and calls the flash library:
    // it is over before any of them goes.
    StopStartupSequence();
    if (g_hWndMenuBar)
        DestroyWindow(g_hWndMenuBar);
    ReleaseResource();
    PostQuitMessage(0);
    return 0;
}

LRESULT OnMainCommand(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDM_BACK) {
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    return DefWindowProcW(hwnd, WM_COMMAND, wParam, lParam);
}

LRESULT OnMainPaint(HWND hwnd, UINT, WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    Rectangle(hdc, rc.left, rc.top, rc.right, rc.bottom);
    EndPaint(hwnd, &ps);
    return 0;
}

// Posted, so the item window sees the change from the message loop after this returns.
LRESULT OnMainActivate(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    PostMessageW(g_hWndItem, WM_ACTIVATE, wParam, lParam);
    return 0;
}
