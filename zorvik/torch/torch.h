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
// The program is the active one: a program starts in front, and each WM_ACTIVATE that reaches
// the item window says whether it still is (WA_ACTIVE and WA_CLICKACTIVE count). Written by the
// user-interface thread only.
extern volatile LONG g_bActive;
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
// The LED on at the level while the program is active and the light is on, off otherwise: the
// whole set-up, under the LED lock, against the state as it stands once the lock is held.
void ApplyLightState();
LRESULT OnItemActivate(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT OnItemTimer(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
