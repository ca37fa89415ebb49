// The simulated screen: its size (ZORVIK_SCREEN, 480 x 800 by default), the turn back to the
// unrotated portrait orientation, and the setting change the device sends after a turn.
#define CECORE_BUILD
#include "cecore_backend.h"

#include <stdio.h>
#include <stdlib.h>

#include <vector>

static constexpr int DEFAULT_CX_PIXELS = 480;
static constexpr int DEFAULT_CY_PIXELS = 800;
static constexpr int MAX_SIDE_PIXELS = 8192;

static SRWLOCK g_lock = SRWLOCK_INIT;
static int g_cxStart = DEFAULT_CX_PIXELS;
static int g_cyStart = DEFAULT_CY_PIXELS;
static int g_cxScreen = DEFAULT_CX_PIXELS;
static int g_cyScreen = DEFAULT_CY_PIXELS;
static LONG g_nOrientationRequests;
static DWORD g_dwLastOrientation = HS_NO_ORIENTATION;

static void ReadStartScreen() {
    static INIT_ONCE s_once = INIT_ONCE_STATIC_INIT;
    InitOnceExecuteOnce(
        &s_once,
        [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
            const char* s = getenv("ZORVIK_SCREEN");
            int cx, cy;
            char extra;
            if (s && sscanf(s, "%dx%d%c", &cx, &cy, &extra) == 2 && cx > 0 && cy > 0 &&
                cx <= MAX_SIDE_PIXELS && cy <= MAX_SIDE_PIXELS) {
                g_cxStart = cx;
                g_cyStart = cy;
            }
            g_cxScreen = g_cxStart;
            g_cyScreen = g_cyStart;
            return TRUE;
        },
        NULL, NULL);
}

CECORE_API int WINAPI HsGetSystemMetrics(int nIndex) {
    if (nIndex != SM_CXSCREEN && nIndex != SM_CYSCREEN)
        return GetSystemMetrics(nIndex);
    ReadStartScreen();
    AcquireSRWLockShared(&g_lock);
    int n = nIndex == SM_CXSCREEN ? g_cxScreen : g_cyScreen;
    ReleaseSRWLockShared(&g_lock);
    return n;
}

static BOOL CALLBACK CollectProcessWindow(HWND hwnd, LPARAM lParam) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId())
        ((std::vector<HWND>*)lParam)->push_back(hwnd);
    return TRUE;
}

// As the device does after a turn: every top-level window of the program hears of it before
// the call returns, the children do not. Wine refuses this message to PostMessage and
// SendNotifyMessage (its lParam may be a pointer), so it is sent; a window whose thread does not
// answer within the timeout is passed over, so one stuck thread cannot hang the caller.
static constexpr UINT SETTING_CHANGE_TIMEOUT_MS = 2000;

static void BroadcastSettingChange() {
    std::vector<HWND> windows;
    EnumWindows(CollectProcessWindow, (LPARAM)&windows);
    for (HWND hwnd : windows) {
        DWORD_PTR result;
        if (IsWindow(hwnd))
            SendMessageTimeoutW(hwnd, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0,
                                SMTO_NORMAL | SMTO_ABORTIFHUNG, SETTING_CHANGE_TIMEOUT_MS, &result);
    }
}

// Only the return to rotation 0 (CE's DMDO_0, DMDO_DEFAULT in the desktop headers) is supported:
// a landscape screen turns to portrait, any other screen stays as it is and hears nothing. Every
// request that names an orientation is recorded, granted or not.
CECORE_API LONG WINAPI HsChangeDisplaySettingsEx(LPCWSTR lpszDeviceName, LPDEVMODEW lpDevMode, HWND,
                                                 DWORD dwflags, LPVOID) {
    ReadStartScreen();
    const DWORD cbOrientation =
        offsetof(DEVMODEW, dmDisplayOrientation) + sizeof lpDevMode->dmDisplayOrientation;
    if (!lpDevMode || lpDevMode->dmSize < cbOrientation)
        return DISP_CHANGE_BADMODE;
    if (!(lpDevMode->dmFields & DM_DISPLAYORIENTATION))
        return DISP_CHANGE_BADMODE;
    AcquireSRWLockExclusive(&g_lock);
    g_nOrientationRequests++;
    g_dwLastOrientation = lpDevMode->dmDisplayOrientation;
    LONG result = DISP_CHANGE_SUCCESSFUL;
    bool turned = false;
    if (lpszDeviceName)
        result = DISP_CHANGE_BADPARAM;
    else if (dwflags != 0)
        result = DISP_CHANGE_BADFLAGS;
    else if (lpDevMode->dmFields != DM_DISPLAYORIENTATION ||
             lpDevMode->dmDisplayOrientation != DMDO_DEFAULT)
        result = DISP_CHANGE_BADMODE;
    else if (g_cxScreen > g_cyScreen) {
        int cx = g_cxScreen;
        g_cxScreen = g_cyScreen;
        g_cyScreen = cx;
        turned = true;
    }
    ReleaseSRWLockExclusive(&g_lock);
    if (turned)
        BroadcastSettingChange();
    return result;
}

CECORE_API LONG HsBackend_OrientationRequests() {
    AcquireSRWLockShared(&g_lock);
    LONG n = g_nOrientationRequests;
    ReleaseSRWLockShared(&g_lock);
    return n;
}

CECORE_API DWORD HsBackend_LastOrientation() {
    AcquireSRWLockShared(&g_lock);
    DWORD dw = g_dwLastOrientation;
    ReleaseSRWLockShared(&g_lock);
    return dw;
}

CECORE_API void HsBackend_SetScreen(int cx, int cy) {
    ReadStartScreen();
    AcquireSRWLockExclusive(&g_lock);
    g_cxScreen = cx;
    g_cyScreen = cy;
    ReleaseSRWLockExclusive(&g_lock);
}

CECORE_API void HsBackend_ResetScreen() {
    ReadStartScreen();
    AcquireSRWLockExclusive(&g_lock);
    g_cxScreen = g_cxStart;
    g_cyScreen = g_cyStart;
    g_nOrientationRequests = 0;
    g_dwLastOrientation = HS_NO_ORIENTATION;
    ReleaseSRWLockExclusive(&g_lock);
}
