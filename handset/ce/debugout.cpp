// NKDbgPrintfW: the debug output. Each call is formatted whole and written with one append, so
// lines from several threads and processes never mix; bytes go out as they are, "\r" and "\n"
// included. ZORVIK_TRACE names the file; without it the output goes to standard error.
#define CECORE_BUILD
#include "cecore.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

static constexpr int DEBUG_LINE_CHARS = 4096;

// A pipe (standard error) keeps only writes of up to 4096 bytes whole; the lock keeps this
// process's longer ones whole too.
static SRWLOCK g_writeLock = SRWLOCK_INIT;

static HANDLE OpenTrace() {
    static HANDLE s_hTrace;
    static INIT_ONCE s_once = INIT_ONCE_STATIC_INIT;
    InitOnceExecuteOnce(
        &s_once,
        [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
            const wchar_t* path = _wgetenv(L"ZORVIK_TRACE");
            s_hTrace = path && *path
                           ? CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL)
                           : GetStdHandle(STD_ERROR_HANDLE);
            return TRUE;
        },
        NULL, NULL);
    return s_hTrace;
}

CECORE_API void NKDbgPrintfW(LPCWSTR lpszFmt, ...) {
    if (!lpszFmt)
        return;
    wchar_t text[DEBUG_LINE_CHARS] = {};
    va_list args;
    va_start(args, lpszFmt);
    // msvcrt's own formatter: %s in a wide format is a wide string, as on the device. A longer
    // text is cut; on a formatting error only what was written before it is kept.
    int n = _vsnwprintf(text, DEBUG_LINE_CHARS - 1, lpszFmt, args);
    va_end(args);
    if (n < 0)
        n = (int)wcsnlen(text, DEBUG_LINE_CHARS - 1);
    char utf8[DEBUG_LINE_CHARS * 3];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, n, utf8, sizeof utf8, NULL, NULL);
    HANDLE h = OpenTrace();
    DWORD written;
    if (bytes <= 0 || !h || h == INVALID_HANDLE_VALUE)
        return;
    AcquireSRWLockExclusive(&g_writeLock);
    WriteFile(h, utf8, (DWORD)bytes, &written, NULL);
    ReleaseSRWLockExclusive(&g_writeLock);
}
