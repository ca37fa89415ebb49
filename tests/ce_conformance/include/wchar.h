/* The C library's wide-character routines that CE's COREDLL exports. */
#ifndef ZORVIK_CE_WCHAR_H
#define ZORVIK_CE_WCHAR_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

wchar_t* wcscat(wchar_t* strDestination, const wchar_t* strSource);
wchar_t* wcschr(const wchar_t* string, wchar_t c);
int wcscmp(const wchar_t* string1, const wchar_t* string2);
wchar_t* wcscpy(wchar_t* strDestination, const wchar_t* strSource);
size_t wcscspn(const wchar_t* string, const wchar_t* strCharSet);
size_t wcslen(const wchar_t* string);
wchar_t* wcsncat(wchar_t* strDest, const wchar_t* strSource, size_t count);
int wcsncmp(const wchar_t* string1, const wchar_t* string2, size_t count);
wchar_t* wcsncpy(wchar_t* strDest, const wchar_t* strSource, size_t count);
wchar_t* wcsrchr(const wchar_t* string, wchar_t c);
wchar_t* wcsstr(const wchar_t* string, const wchar_t* strCharSet);
int _wcsicmp(const wchar_t* string1, const wchar_t* string2);
int _wcsnicmp(const wchar_t* string1, const wchar_t* string2, size_t count);
wchar_t towlower(wchar_t c);
wchar_t towupper(wchar_t c);

/* CE keeps the old swprintf without a count; the counted forms have a leading underscore. */
int swprintf(wchar_t* buffer, const wchar_t* format, ...);
int _snwprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...);
int vswprintf(wchar_t* buffer, const wchar_t* format, va_list argptr);
int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list argptr);
int wprintf(const wchar_t* format, ...);
int swscanf(const wchar_t* buffer, const wchar_t* format, ...);
long wcstol(const wchar_t* nptr, wchar_t** endptr, int base);
unsigned long wcstoul(const wchar_t* nptr, wchar_t** endptr, int base);

#ifdef __cplusplus
}
#endif

#endif
