// The screen's layout as the device's shell makes it: task bar on top, soft-key bar at the
// bottom, programs in the work area between them, all sized by the display's zoom.
#define CECORE_BUILD
#include "hsshell.h"

static constexpr DWORD HIGH_DPI = 192;

CECORE_API int WINAPI HsShell_Zoom() {
    DWORD dpi = 0, size = sizeof dpi;
    LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, L"Drivers\\Display\\GPE", L"LogicalPixelsX",
                                  RRF_RT_REG_DWORD, NULL, &dpi, &size);
    return status == ERROR_SUCCESS && dpi == HIGH_DPI ? 2 : 1;
}

static int BarHeight() {
    return HS_BAR_LOGICAL_HEIGHT * HsShell_Zoom();
}

CECORE_API void WINAPI HsShell_TaskBarRect(RECT* prc) {
    SetRect(prc, 0, 0, HsGetSystemMetrics(SM_CXSCREEN), BarHeight());
}

CECORE_API void WINAPI HsShell_WorkArea(RECT* prc) {
    int bar = BarHeight();
    SetRect(prc, 0, bar, HsGetSystemMetrics(SM_CXSCREEN), HsGetSystemMetrics(SM_CYSCREEN) - bar);
}

CECORE_API void WINAPI HsShell_SoftKeyRect(RECT* prc) {
    int cy = HsGetSystemMetrics(SM_CYSCREEN);
    SetRect(prc, 0, cy - BarHeight(), HsGetSystemMetrics(SM_CXSCREEN), cy);
}

CECORE_API BOOL WINAPI HsShell_IsProgramWindow(HWND hwnd) {
    return GetPropW(hwnd, HS_PROP_PROGRAM_WINDOW) != NULL;
}
