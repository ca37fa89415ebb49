// Interruptible pauses: a wait on the stop event instead of a sleep, so that a request to stop
// reaches a thread in the middle of its pause.
#include "pause.h"

// Written by the user-interface thread only, before the pausing thread exists.
static HANDLE g_hPauseStop = NULL; // manual reset, wakes every pause
static volatile LONG g_bStopRequested = 0;

void PreparePauseStop() {
    if (g_hPauseStop == NULL)
        g_hPauseStop = CreateEventW(NULL, TRUE, FALSE, NULL);
}

void RequestStop() {
    InterlockedExchange((LONG*)&g_bStopRequested, 1);
    if (g_hPauseStop)
        SetEvent(g_hPauseStop);
}

void ClearStopRequest() {
    if (g_hPauseStop)
        ResetEvent(g_hPauseStop);
    InterlockedExchange((LONG*)&g_bStopRequested, 0);
}

BOOL StopRequested() {
    return g_bStopRequested == 1;
}

// Waits whole milliseconds while more than one is left, then polls out the rest: the platform's
// waits overshoot by a fraction of a millisecond, which would stretch every frame of a turn.
BOOL PauseFrom(LONGLONG llStart, DWORD dwMs) {
    LARGE_INTEGER liFreq;
    QueryPerformanceFrequency(&liFreq);
    LONGLONG llEnd = llStart + liFreq.QuadPart * dwMs / 1000;
    for (;;) {
        LARGE_INTEGER liNow;
        QueryPerformanceCounter(&liNow);
        if (liNow.QuadPart >= llEnd)
            return TRUE;
        DWORD dwWholeMs = (DWORD)((llEnd - liNow.QuadPart) * 1000 / liFreq.QuadPart);
        if (g_hPauseStop == NULL)
            Sleep(dwWholeMs);
        else if (WaitForSingleObject(g_hPauseStop, dwWholeMs) == WAIT_OBJECT_0)
            return FALSE;
    }
}

BOOL PauseFor(DWORD dwMs) {
    LARGE_INTEGER liNow;
    QueryPerformanceCounter(&liNow);
    return PauseFrom(liNow.QuadPart, dwMs);
}
