// Top-level window placement as on the device, and SetForegroundWindow with the low bit set.
#define CECORE_BUILD
#include "cecore_backend.h"
#include "hsshell.h"
#include "surface_flush.h"

// CE draws no frame around a program's top-level window; desktop Win32 would add one, and a
// caption to every overlapped window.
static constexpr DWORD FRAME_STYLES =
    WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

CECORE_API HWND WINAPI HsCreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                                         DWORD dwStyle, int X, int Y, int nWidth, int nHeight,
                                         HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                         LPVOID lpParam) {
    bool bTopLevel = !(dwStyle & WS_CHILD);
    bool bPlace = bTopLevel && (X == CW_USEDEFAULT || nWidth == CW_USEDEFAULT);
    if (bPlace) {
        RECT rcWork;
        HsShell_WorkArea(&rcWork);
        if (X == CW_USEDEFAULT) {
            X = rcWork.left;
            Y = rcWork.top;
        }
        if (nWidth == CW_USEDEFAULT) {
            nWidth = rcWork.right - rcWork.left;
            nHeight = rcWork.bottom - rcWork.top;
        }
        dwStyle = (dwStyle & ~FRAME_STYLES) | WS_POPUP;
        dwExStyle &= ~(WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME);
    }
    HWND hwnd = CreateWindowExW(dwExStyle, lpClassName, lpWindowName, dwStyle, X, Y, nWidth,
                                nHeight, hWndParent, hMenu, hInstance, lpParam);
    if (hwnd && bPlace) {
        SetPropW(hwnd, HS_PROP_PROGRAM_WINDOW, (HANDLE)1);
        StartSurfaceFlush();
    }
    return hwnd;
}

static BOOL CALLBACK RaiseOwned(HWND hwnd, LPARAM lParam) {
    if (GetWindow(hwnd, GW_OWNER) == (HWND)lParam && IsWindowVisible(hwnd))
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

// Without a window manager nothing raises a window that becomes the foreground one, nor its
// owned windows with it.
CECORE_API void WINAPI HsShell_BringForward(HWND hwnd) {
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EnumWindows(RaiseOwned, (LPARAM)hwnd);
}

// The record of SetForegroundWindow calls, shared by every process of the handset: a program
// that calls it may end at once, before a test can look.
struct ForegroundRecord {
    volatile LONG64 llLastGiven;
    volatile LONG nRequests;
};

static ForegroundRecord* Record() {
    static ForegroundRecord* s_p;
    static INIT_ONCE s_once = INIT_ONCE_STATIC_INIT;
    InitOnceExecuteOnce(
        &s_once,
        [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
            // Kept open for the life of the process, so the record outlives any one program.
            HANDLE hMap =
                CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0,
                                   sizeof(ForegroundRecord), L"Local\\ZorvikHandsetForeground");
            if (hMap)
                s_p = (ForegroundRecord*)MapViewOfFile(hMap, FILE_MAP_WRITE, 0, 0,
                                                       sizeof(ForegroundRecord));
            return TRUE;
        },
        NULL, NULL);
    return s_p;
}

CECORE_API LONG HsBackend_ForegroundRequests(ULONG_PTR* pLastGiven) {
    ForegroundRecord* p = Record();
    if (!p)
        return 0;
    LONG n = p->nRequests;
    if (pLastGiven)
        *pLastGiven = (ULONG_PTR)p->llLastGiven;
    return n;
}

// The low bit asks CE to bring the window's owned windows forward with it.
CECORE_API BOOL WINAPI HsSetForegroundWindow(HWND hWnd) {
    if (ForegroundRecord* p = Record()) {
        InterlockedExchange64(&p->llLastGiven, (LONG64)(ULONG_PTR)hWnd);
        InterlockedIncrement(&p->nRequests);
    }
    HWND hwndTarget = (HWND)((ULONG_PTR)hWnd & ~(ULONG_PTR)1);
    if (!IsWindow(hwndTarget))
        return FALSE;
    HsShell_BringForward(hwndTarget);
    return SetForegroundWindow(hwndTarget);
}
