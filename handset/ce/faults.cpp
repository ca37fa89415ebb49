// Creation calls that a test can make fail, to reach the program's failure paths.
#define CECORE_BUILD
#include "cecore_backend.h"

static volatile LONG g_faults;

CECORE_API void HsBackend_SetFaults(LONG faults) {
    InterlockedExchange(&g_faults, faults);
}

CECORE_API LONG HsBackend_Faults() {
    return g_faults;
}

CECORE_API HBITMAP WINAPI HsCreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    if (g_faults & HS_FAULT_COMPATIBLE_BITMAP) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    return CreateCompatibleBitmap(hdc, cx, cy);
}

CECORE_API HANDLE WINAPI HsCreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes,
                                        SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                                        LPVOID lpParameter, DWORD dwCreationFlags,
                                        LPDWORD lpThreadId) {
    if (g_faults & HS_FAULT_CREATE_THREAD) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    return CreateThread(lpThreadAttributes, dwStackSize, lpStartAddress, lpParameter,
                        dwCreationFlags, lpThreadId);
}
