// The start-up demonstration: the dial visits each level dark, lit and dark again, then stands
// lit at the middle level and the LED comes on if the program is the active one. It drives the
// dial and knows nothing of paints; the item window's paint starts it. Quitting stops it between
// frames and waits.
#include "startup.h"

#include "animation.h"
#include "crash.h"
#include "pause.h"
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

void StartStartupSequence() {
    if (InterlockedCompareExchange((LONG*)&g_bFirstPaint, 0, 1) != 1)
        return;
    TorchStore(&g_bBusy, 1);
    PreparePauseStop();
    g_hStartupThread = CreateThread(NULL, 0, StartupSequenceThread, NULL, 0, NULL);
    // Only the thread clears the flag; without one the dial would never take a touch again.
    if (g_hStartupThread == NULL)
        TorchStore(&g_bBusy, 0);
}

// FALSE as soon as a stop is requested; the light is then left as it stands.
static BOOL PlayDemonstration() {
    if (!PauseFor(DEMO_LEAD_IN_MS))
        return FALSE;
    for (DWORD i = 0; i < ARRAYSIZE(g_DemoSteps); i++) {
        const DEMOSTEP& step = g_DemoSteps[i];
        if (StopRequested())
            return FALSE;
        if (step.bLight != LIGHT_AS_IS)
            TorchStore(&g_bLightOn, step.bLight);
        SwitchLevelButton(step.dwLevel, TRUE);
        if (step.dwPauseMs != 0 && !PauseFor(step.dwPauseMs))
            return FALSE;
    }
    return !StopRequested();
}

static DWORD RunStartupSequence(LPVOID) {
    TorchStore(&g_bBusy, 1);
    // Out of sight the light stays on in the program only; the LED follows at the next
    // activation.
    if (PlayDemonstration())
        ApplyLightState();
    TorchStore(&g_bBusy, 0);
    return 0;
}

DWORD WINAPI StartupSequenceThread(LPVOID pv) {
    return RunCrashGuarded(RunStartupSequence, pv);
}

void StopStartupSequence() {
    if (g_hStartupThread == NULL)
        return;
    RequestStop();
    WaitForSingleObject(g_hStartupThread, INFINITE);
    CloseHandle(g_hStartupThread);
    g_hStartupThread = NULL;
    // The thread is gone, so there is nothing left to stop.
    ClearStopRequest();
}
