// Torch state and light control: whether the light is on, the dial's level, and the rule that
// brings the LED in line with them.
#pragma once

#include "ceplatform.h"
#include "zorviklib.h"

// Shared with the start-up thread: aligned 32-bit words, read whole, written with interlocked
// stores (TorchStore) so neither thread ever sees half a write or a stale order.
extern volatile LONG g_bLightOn;
extern volatile LONG g_dwLevel;
extern volatile LONG g_bBusy;
extern volatile LONG g_bFirstPaint;
extern const DWORD g_dwLevelFrame[3];

extern PFN_ENABLEFLASHLIGHT g_pfnEnableFlashLight;
extern PFN_SETFLASHLIGHTDEGREE g_pfnSetFlashLightDegree;

#define IDT_AUTO_OFF 50001
#define AUTO_OFF_MS 600000

// CE declares the interlocked calls on a plain LONG*; they touch the word only through it.
inline void TorchStore(volatile LONG* pWord, LONG value) {
    InterlockedExchange((LONG*)pWord, value);
}

void SetDegreeByLevel(DWORD dwLevel);
void LightOnAtLevel();
void LightOff();
void ApplyLightState();
LRESULT OnItemActivate(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT OnItemTimer(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
