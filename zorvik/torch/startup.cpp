// The start-up demonstration: the dial visits each level dark, lit and dark again, then stands
// lit at the middle level and the LED comes on. Quitting stops it between frames and waits.
#include "startup.h"

#include "animation.h"
#include "crash.h"
#include "scene.h"
#include "torch.h"

struct DEMOSTEP {
    DWORD dwLevel;
    LONG bLight; // LIGHT_AS_IS leaves the light as the previous step left it
    DWORD dwPauseMs;
};

static const LONG LIGHT_AS_IS = -1;
static const DWORD DEMO_LEAD_IN_MS = 500;

static const DEMOSTEP g_DemoSteps[] = {
    {0, LIGHT_AS_IS, 200}, {0, 1, 400}, {0, 0, 200},
    {1, LIGHT_AS_IS, 200}, {1, 1, 400}, {1, 0, 200},
    {2, LIGHT_AS_IS, 200}, {2, 1, 400}, {2, 0, 200},
    {1, LIGHT_AS_IS, 0},   {1, 1, 0},
};

// Written by the user-interface thread only; the handle is kept until the stop has waited.
static HANDLE g_hStartupThread = NULL;
static HANDLE g_hStartupStop = NULL; // manual reset, wakes the thread's pauses
static volatile LONG g_bStopRequested = 0;

void OnFirstPaint() {
    StartStartupSequence();
}

void StartStartupSequence() {
    if (InterlockedCompareExchange((LONG*)&g_bFirstPaint, 0, 1) != 1)
        return;
    TorchStore(&g_bBusy, 1);
    if (g_hStartupStop == NULL)
        g_hStartupStop = CreateEventW(NULL, TRUE, FALSE, NULL);
    g_hStartupThread = CreateThread(NULL, 0, StartupSequenceThread, NULL, 0, NULL);
    // Only the thread clears the flag; without one the dial would never take a touch again.
    if (g_hStartupThread == NULL)
        TorchStore(&g_bBusy, 0);
}

BOOL StartupStopRequested() {
    return g_bStopRequested == 1;
}

// Waits whole milliseconds while more than one is left, then polls out the rest: the platform's
// waits overshoot by a fraction of a millisecond, which would stretch every frame of a turn.
BOOL StartupPauseFrom(LONGLONG llStart, DWORD dwMs) {
    LARGE_INTEGER liFreq;
    QueryPerformanceFrequency(&liFreq);
    LONGLONG llEnd = llStart + liFreq.QuadPart * dwMs / 1000;
    for (;;) {
        LARGE_INTEGER liNow;
        QueryPerformanceCounter(&liNow);
        if (liNow.QuadPart >= llEnd)
            return TRUE;
        DWORD dwWholeMs = (DWORD)((llEnd - liNow.QuadPart) * 1000 / liFreq.QuadPart);
        if (g_hStartupStop == NULL)
            Sleep(dwWholeMs);
        else if (WaitForSingleObject(g_hStartupStop, dwWholeMs) == WAIT_OBJECT_0)
            return FALSE;
    }
}

BOOL StartupPause(DWORD dwMs) {
    LARGE_INTEGER liNow;
    QueryPerformanceCounter(&liNow);
    return StartupPauseFrom(liNow.QuadPart, dwMs);
}

// FALSE as soon as a stop is requested; the light is then left as it stands.
static BOOL PlayDemonstration() {
    if (!StartupPause(DEMO_LEAD_IN_MS))
        return FALSE;
    for (DWORD i = 0; i < ARRAYSIZE(g_DemoSteps); i++) {
        const DEMOSTEP& step = g_DemoSteps[i];
        if (StartupStopRequested())
            return FALSE;
        if (step.bLight != LIGHT_AS_IS)
            TorchStore(&g_bLightOn, step.bLight);
        SwitchLevelButton(step.dwLevel, TRUE);
        if (step.dwPauseMs != 0 && !StartupPause(step.dwPauseMs))
            return FALSE;
    }
    return !StartupStopRequested();
}

static DWORD RunStartupSequence(LPVOID) {
    TorchStore(&g_bBusy, 1);
    if (PlayDemonstration())
        LightOnAtLevel();
    TorchStore(&g_bBusy, 0);
    return 0;
}

DWORD WINAPI StartupSequenceThread(LPVOID pv) {
    return RunCrashGuarded(RunStartupSequence, pv);
}

void StopStartupSequence() {
    if (g_hStartupThread == NULL)
        return;
    TorchStore(&g_bStopRequested, 1);
    SetEvent(g_hStartupStop);
    WaitForSingleObject(g_hStartupThread, INFINITE);
    CloseHandle(g_hStartupThread);
    g_hStartupThread = NULL;
    // The thread is gone, so there is nothing left to stop.
    ResetEvent(g_hStartupStop);
    TorchStore(&g_bStopRequested, 0);
}
