// The debug trace. Message lines carry the local time; step-timing lines carry tick counts and
// end in "\n\r". Each line is built in the caller's own buffer, so any thread may trace.
#include "trace.h"

#include <stdarg.h>
#include <stdio.h>
#include <wchar.h>

PFN_GETLOCALTIME g_pfnGetLocalTime = GetLocalTime;
PFN_GETTICKCOUNT g_pfnGetTickCount = GetTickCount;

static const WCHAR c_szStampFormat[] = L"%02d:%02d:%02d ";
static const WCHAR c_szLineEnd[] = L"\r\n";
static const WCHAR c_szMessageLine[] = L"\r\n[Zorvik] %s";
static const WCHAR c_szStepCount[] = L"[Zorvik] [TRACE_TICKCOUNT] : [%s] TickCount = %d\n\r";
static const WCHAR c_szStepDuration[] = L"[Zorvik] [TRACE_TICKCOUNT] : [%s] = %d\n\r";

void TraceLog(LPCWSTR format, ...) {
    WCHAR szLine[TRACE_LINE_CHARS];
    SYSTEMTIME st;
    g_pfnGetLocalTime(&st);
    wsprintfW(szLine, c_szStampFormat, st.wHour, st.wMinute, st.wSecond);

    // Bounded, so an overlong message is cut instead of running past the line.
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf(szLine + TRACE_STAMP_CHARS, TRACE_MESSAGE_CHARS, format, args);
    va_end(args);
    if (n < 0 || n > TRACE_MESSAGE_CHARS)
        n = TRACE_MESSAGE_CHARS;
    szLine[TRACE_STAMP_CHARS + n] = L'\0';

    wcscat(szLine, c_szLineEnd);
    NKDbgPrintfW(c_szMessageLine, szLine);
}

DWORD TraceStepStart(LPCWSTR label) {
    DWORD dwStart = g_pfnGetTickCount();
    NKDbgPrintfW(c_szStepCount, label, (int)dwStart);
    return dwStart;
}

void TraceStepEnd(LPCWSTR label, DWORD dwStart) {
    NKDbgPrintfW(c_szStepCount, label, (int)g_pfnGetTickCount());
    NKDbgPrintfW(c_szStepDuration, label, (int)(g_pfnGetTickCount() - dwStart));
}
