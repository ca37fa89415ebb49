// The program's debug trace: time-stamped message lines and start-up step timing.
#pragma once

#include "ceplatform.h"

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
