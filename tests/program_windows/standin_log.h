// Shared by the stand-in libraries: one line per event, appended to the file that
// ZORVIK_STANDIN_LOG names, so every library of a run writes into one ordered record.
#pragma once

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>

inline void StandinLog(const char* format, ...) {
    wchar_t path[MAX_PATH];
    if (!GetEnvironmentVariableW(L"ZORVIK_STANDIN_LOG", path, MAX_PATH))
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0 || n > (int)sizeof line - 2)
        n = (int)sizeof line - 2;
    line[n++] = '\n';
    HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(h, line, (DWORD)n, &written, NULL);
    CloseHandle(h);
}

// A library let go with FreeLibrary is told so with no reserved pointer; at process end with one.
inline void StandinLogDetach(const char* library, LPVOID reserved) {
    StandinLog(reserved ? "%s unloaded at exit" : "%s released", library);
}
