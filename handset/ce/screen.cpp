// The simulated screen: its size (ZORVIK_SCREEN, 480 x 800 by default), the turn back to the
// unrotated portrait orientation, and the setting change the device sends after a turn. Each
// process's screen size lives in a small mapping named after the process, so that a test can
// turn the screen of a program it started, as a user turning the handset would.
#define CECORE_BUILD
#include "cecore_backend.h"

#include <stdio.h>
#include <stdlib.h>

#include <vector>

static constexpr int DEFAULT_CX_PIXELS = 480;
static constexpr int DEFAULT_CY_PIXELS = 800;
static constexpr int MAX_SIDE_PIXELS = 8192;

// Width in the high half, height in the low half: one word, read and written whole.
struct SCREENSIZE {
    volatile LONG64 llSize;
};

static SRWLOCK g_lock = SRWLOCK_INIT;
static int g_cxStart = DEFAULT_CX_PIXELS;
static int g_cyStart = DEFAULT_CY_PIXELS;
static SCREENSIZE g_sizeLocal;
static SCREENSIZE* g_pSize = &g_sizeLocal;
static LONG g_nOrientationRequests;
static DWORD g_dwLastOrientation = HS_NO_ORIENTATION;

static LONG64 Pack(int cx, int cy) {
    return ((LONG64)cx << 32) | (ULONG)cy;
}
static int WidthOf(LONG64 ll) {
    return (int)(ll >> 32);
}
static int HeightOf(LONG64 ll) {
    return (int)(ll & 0xFFFFFFFF);
}

static void ScreenName(DWORD pid, wchar_t* name, size_t cch) {
    _snwprintf(name, cch, L"Local\\ZorvikHandsetScreen-%lu", pid);
    name[cch - 1] = 0;
}

static SCREENSIZE* MapScreen(DWORD pid, bool create) {
    wchar_t name[64];
    ScreenName(pid, name, 64);
    HANDLE hMap = create ? CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0,
                                              sizeof(SCREENSIZE), name)
                         : OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    if (!hMap)
        return NULL;
    // The program's own mapping stays open for its life; another process's view keeps it alive.
    SCREENSIZE* p = (SCREENSIZE*)MapViewOfFile(hMap, FILE_MAP_WRITE, 0, 0, sizeof(SCREENSIZE));
    if (!create || !p)
        CloseHandle(hMap);
    return p;
}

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
            if (SCREENSIZE* p = MapScreen(GetCurrentProcessId(), true))
                g_pSize = p;
            InterlockedExchange64(&g_pSize->llSize, Pack(g_cxStart, g_cyStart));
            return TRUE;
        },
        NULL, NULL);
}

CECORE_API int WINAPI HsGetSystemMetrics(int nIndex) {
    if (nIndex != SM_CXSCREEN && nIndex != SM_CYSCREEN)
        return GetSystemMetrics(nIndex);
    ReadStartScreen();
    LONG64 ll = g_pSize->llSize;
    return nIndex == SM_CXSCREEN ? WidthOf(ll) : HeightOf(ll);
}

struct PROCESSWINDOWS {
    DWORD pid;
    std::vector<HWND> windows;
};

static BOOL CALLBACK CollectProcessWindow(HWND hwnd, LPARAM lParam) {
    PROCESSWINDOWS* p = (PROCESSWINDOWS*)lParam;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == p->pid)
        p->windows.push_back(hwnd);
    return TRUE;
}

// As the device does after a turn: every top-level window of the program hears of it before
// the call returns, the children do not. Wine refuses this message to PostMessage and
// SendNotifyMessage (its lParam may be a pointer), so it is sent; a window whose thread does not
// answer within the timeout is passed over, so one stuck thread cannot hang the caller.
static constexpr UINT SETTING_CHANGE_TIMEOUT_MS = 2000;

static void BroadcastSettingChange(DWORD pid) {
    PROCESSWINDOWS p = {pid, {}};
    EnumWindows(CollectProcessWindow, (LPARAM)&p);
    for (HWND hwnd : p.windows) {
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
    else {
        LONG64 ll = g_pSize->llSize;
        turned = WidthOf(ll) > HeightOf(ll) &&
                 InterlockedCompareExchange64(&g_pSize->llSize, Pack(HeightOf(ll), WidthOf(ll)),
                                              ll) == ll;
    }
    ReleaseSRWLockExclusive(&g_lock);
    if (turned)
        BroadcastSettingChange(GetCurrentProcessId());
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
    InterlockedExchange64(&g_pSize->llSize, Pack(cx, cy));
}

CECORE_API void HsBackend_ResetScreen() {
    ReadStartScreen();
    AcquireSRWLockExclusive(&g_lock);
    InterlockedExchange64(&g_pSize->llSize, Pack(g_cxStart, g_cyStart));
    g_nOrientationRequests = 0;
    g_dwLastOrientation = HS_NO_ORIENTATION;
    ReleaseSRWLockExclusive(&g_lock);
}

CECORE_API BOOL HsBackend_TurnProgramScreen(DWORD pid, int cx, int cy) {
    SCREENSIZE* p = MapScreen(pid, false);
    if (!p)
        return FALSE;
    InterlockedExchange64(&p->llSize, Pack(cx, cy));
    UnmapViewOfFile(p);
    BroadcastSettingChange(pid);
    return TRUE;
}

CECORE_API BOOL HsBackend_ProgramScreen(DWORD pid, int* pcx, int* pcy) {
    SCREENSIZE* p = MapScreen(pid, false);
    if (!p)
        return FALSE;
    LONG64 ll = p->llSize;
    UnmapViewOfFile(p);
    *pcx = WidthOf(ll);
    *pcy = HeightOf(ll);
    return TRUE;
}
