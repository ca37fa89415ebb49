// Commands a test driver gives the handset's shell program: the home screen and back.
#define CECORE_BUILD
#include "hsshell.h"

static constexpr DWORD SHELL_POLL_MS = 20;

static HWND WaitForHome(DWORD dwWaitMs) {
    DWORD start = GetTickCount();
    for (;;) {
        HWND hwnd = FindWindowW(HS_CLASS_HOME, NULL);
        if (hwnd || GetTickCount() - start >= dwWaitMs)
            return hwnd;
        Sleep(SHELL_POLL_MS);
    }
}

// Posted, not sent: the shell's foreground change sends activation messages back to the
// caller's windows, which must be free to take them.
CECORE_API BOOL WINAPI HsShell_ShowHome(DWORD dwWaitMs) {
    HWND hwnd = WaitForHome(dwWaitMs);
    return hwnd && PostMessageW(hwnd, HS_SHELL_SHOW_HOME, 0, 0);
}

CECORE_API BOOL WINAPI HsShell_ReturnFromHome(DWORD dwWaitMs) {
    HWND hwnd = WaitForHome(dwWaitMs);
    return hwnd && PostMessageW(hwnd, HS_SHELL_RETURN, 0, 0);
}
