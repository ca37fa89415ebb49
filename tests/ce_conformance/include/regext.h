/* The conformance build's regext.h: the Windows Mobile registry helpers that AYGSHELL
   implements, written from the WM6 reference. Their exports are in lib/aygshell.def. */
#ifndef ZORVIK_CE_REGEXT_H
#define ZORVIK_CE_REGEXT_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

HRESULT RegistryGetDWORD(HKEY hKey, LPCTSTR pszSubKey, LPCTSTR pszValueName, DWORD* pdwData);
HRESULT RegistrySetDWORD(HKEY hKey, LPCTSTR pszSubKey, LPCTSTR pszValueName, DWORD dwData);
HRESULT RegistryGetString(HKEY hKey, LPCTSTR pszSubKey, LPCTSTR pszValueName, LPTSTR pszData,
                          UINT cchData);
HRESULT RegistrySetString(HKEY hKey, LPCTSTR pszSubKey, LPCTSTR pszValueName, LPCTSTR pszData);

#ifdef __cplusplus
}
#endif

#endif
