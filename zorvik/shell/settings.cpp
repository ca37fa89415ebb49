// Display metrics: the zoom factor from the display's logical pixels per inch, fixed at start,
// and the portrait lock, which asks a display wider than tall back to rotation 0.
#include "settings.h"

int g_nZoomFactor = 1;

static const WCHAR c_szDisplayKey[] = L"Drivers\\Display\\GPE";
static const WCHAR c_szLogicalPixelsX[] = L"LogicalPixelsX";
static const DWORD HIGH_RES_LOGICAL_PIXELS = 192;
// DMDO_0: the display's own, unrotated orientation.

static void LockPortrait() {
    int cx = GetSystemMetrics(SM_CXSCREEN);
    int cy = GetSystemMetrics(SM_CYSCREEN);
    if (cx <= cy)
        return;
    DEVMODEW dm;
    ZeroMemory(&dm, sizeof dm);
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_DISPLAYORIENTATION;
    dm.dmDisplayOrientation = DMDO_0;
    ChangeDisplaySettingsEx(NULL, &dm, NULL, 0, NULL);
}

BOOL GetSettings() {
    DWORD dwLogicalPixels = 0;
    HRESULT hr =
        RegistryGetDWORD(HKEY_LOCAL_MACHINE, c_szDisplayKey, c_szLogicalPixelsX, &dwLogicalPixels);
    g_nZoomFactor = (hr == S_OK && dwLogicalPixels == HIGH_RES_LOGICAL_PIXELS) ? 2 : 1;
    LockPortrait();
    return TRUE;
}

LRESULT OnMainSettingChange(HWND, UINT, WPARAM, LPARAM) {
    LockPortrait();
    return 0;
}
