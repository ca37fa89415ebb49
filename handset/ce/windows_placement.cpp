// Top-level window placement as on the device, and SetForegroundWindow with the low bit set.
#define CECORE_BUILD
#include "cecore.h"

CECORE_API HWND WINAPI HsCreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName,
                                         LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                                         int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                         HINSTANCE hInstance, LPVOID lpParam) {
    return CreateWindowExW(dwExStyle, lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight,
                           hWndParent, hMenu, hInstance, lpParam);
}

CECORE_API BOOL WINAPI HsSetForegroundWindow(HWND hWnd) {
    return SetForegroundWindow((HWND)((ULONG_PTR)hWnd & ~(ULONG_PTR)1));
}
