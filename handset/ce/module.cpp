// GetProcAddressW: CE names entries in wide characters; desktop export names are 8-bit.
#define CECORE_BUILD
#include "cecore.h"

CECORE_API FARPROC WINAPI GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName) {
    if (IS_INTRESOURCE(lpProcName))
        return GetProcAddress(hModule, (LPCSTR)lpProcName);
    char name[256];
    if (!WideCharToMultiByte(CP_ACP, 0, lpProcName, -1, name, sizeof name, NULL, NULL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    return GetProcAddress(hModule, name);
}
