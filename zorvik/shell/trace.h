// The program's debug trace: time-stamped message lines and start-up step timing.
#pragma once

#include "ceplatform.h"

// The clocks the trace reads; GetLocalTime and GetTickCount unless a test sets its own.
typedef void(WINAPI* PFN_GETLOCALTIME)(LPSYSTEMTIME lpSystemTime);
typedef DWORD(WINAPI* PFN_GETTICKCOUNT)();
extern PFN_GETLOCALTIME g_pfnGetLocalTime;
extern PFN_GETTICKCOUNT g_pfnGetTickCount;

// Characters of one message line; a longer message is cut to fit.
#define TRACE_LINE_CHARS 1040
#define TRACE_STAMP_CHARS 9
#define TRACE_MESSAGE_CHARS (TRACE_LINE_CHARS - TRACE_STAMP_CHARS - 2 - 1)

void TraceLog(LPCWSTR format, ...);

DWORD TraceStepStart(LPCWSTR label);
void TraceStepEnd(LPCWSTR label, DWORD dwStart);

// Wraps one start-up step in its three TRACE_TICKCOUNT lines.
#define TRACE_TICKCOUNT(label, step)                                                               \
    do {                                                                                           \
        DWORD dwTraceStart_ = TraceStepStart(label);                                               \
        step;                                                                                      \
        TraceStepEnd(label, dwTraceStart_);                                                        \
    } while (0)
