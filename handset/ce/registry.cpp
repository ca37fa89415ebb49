// RegistryGetDWORD: one REG_DWORD value read from the real registry.
#define CECORE_BUILD
#include "cecore.h"

CECORE_API HRESULT WINAPI RegistryGetDWORD(HKEY hKey, LPCWSTR pszSubKey, LPCWSTR pszValueName,
                                           DWORD* pdwData) {
    if (!pdwData)
        return E_INVALIDARG;
    HKEY hSub;
    LONG err = RegOpenKeyExW(hKey, pszSubKey, 0, KEY_QUERY_VALUE, &hSub);
    if (err != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(err);
    DWORD type = REG_NONE;
    DWORD data = 0;
    DWORD cb = sizeof data;
    err = RegQueryValueExW(hSub, pszValueName, NULL, &type, (BYTE*)&data, &cb);
    RegCloseKey(hSub);
    // A longer value gives ERROR_MORE_DATA; a shorter one typed REG_DWORD is no number either.
    if (err == ERROR_SUCCESS && (type != REG_DWORD || cb != sizeof data))
        err = ERROR_DATATYPE_MISMATCH;
    if (err != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(err);
    *pdwData = data;
    return S_OK;
}
