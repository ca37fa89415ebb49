// The simulated screen: its size and rotation, window placement below the task bar.
#define CECORE_BUILD
#include "cecore.h"

#include <stdio.h>
#include <stdlib.h>

static int g_cxScreen = 480;
static int g_cyScreen = 800;

static void ReadScreen() {
    static bool s_read;
    if (s_read)
        return;
    s_read = true;
    const char* s = getenv("ZORVIK_SCREEN");
    int cx, cy;
    if (s && sscanf(s, "%dx%d", &cx, &cy) == 2 && cx > 0 && cy > 0) {
        g_cxScreen = cx;
        g_cyScreen = cy;
    }
}

CECORE_API int WINAPI HsGetSystemMetrics(int nIndex) {
    ReadScreen();
    if (nIndex == SM_CXSCREEN)
        return g_cxScreen;
    if (nIndex == SM_CYSCREEN)
        return g_cyScreen;
    return GetSystemMetrics(nIndex);
}

CECORE_API LONG WINAPI HsChangeDisplaySettingsEx(LPCWSTR, LPDEVMODEW, HWND, DWORD, LPVOID) {
    return DISP_CHANGE_BADMODE;
}
