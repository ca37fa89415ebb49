// Test backend of the CE layer: faults to inject and what the program asked of the display.
// Test equipment only; the product never includes it.
#pragma once

#include "cecore.h"

enum HsFault {
    HS_FAULT_NONE = 0,
    HS_FAULT_COMPATIBLE_BITMAP = 1, // CreateCompatibleBitmap gives NULL
    HS_FAULT_CREATE_THREAD = 2,     // CreateThread gives NULL
    HS_FAULT_MENUBAR = 4,           // SHCreateMenuBar gives FALSE
    HS_FAULT_CRASH = 8,             // an access violation in the process once HS_CRASH_EVENT is set
    HS_FAULT_DEVICE_OPEN = 16,      // CreateFileW of a stream device ("GIO1:") fails
};

// ZORVIK_FAULTS, read when cecore.dll loads, names faults for the whole life of the process, so
// a test can inject them into a program it starts: "bitmap", "thread", "menubar", "crash",
// joined by commas.
#define HS_CRASH_EVENT L"ZorvikHandsetCrash"

CECORE_API void HsBackend_SetFaults(LONG faults);
CECORE_API LONG HsBackend_Faults();

// The calling process's next request to a stream device spins `us` inside the dispatch, after
// its entry and before the driver, as a host stall there would.
CECORE_API void HsBackend_StallDispatch(DWORD us);

// SetForegroundWindow calls of every program on the handset since the first of them, or the first
// caller of this, loaded cecore.dll; with the handle value the latest was given, low bit and all.
CECORE_API LONG HsBackend_ForegroundRequests(ULONG_PTR* pLastGiven);

// The simulated screen. HsBackend_SetScreen changes the size without any message, as a test's
// stand-in for a user who turned the handset; HsBackend_ResetScreen gives back the start size
// (ZORVIK_SCREEN) and forgets the recorded requests.
#ifndef SETTINGCHANGE_RESET
#define SETTINGCHANGE_RESET 0x3002 // wParam of the WM_SETTINGCHANGE sent after a turn
#endif
#define HS_NO_ORIENTATION 0xFFFFFFFFu

// ChangeDisplaySettingsEx calls that named an orientation, granted or not, and the last one named
// (HS_NO_ORIENTATION before the first).
CECORE_API LONG HsBackend_OrientationRequests();
CECORE_API DWORD HsBackend_LastOrientation();
CECORE_API void HsBackend_SetScreen(int cx, int cy);
CECORE_API void HsBackend_ResetScreen();

// Another process's screen, by its id: a turn sets the size and, as the device does, sends
// WM_SETTINGCHANGE to each of that process's top-level windows. FALSE when the process has no
// screen (it has not started, or has ended).
CECORE_API BOOL HsBackend_TurnProgramScreen(DWORD pid, int cx, int cy);
CECORE_API BOOL HsBackend_ProgramScreen(DWORD pid, int* pcx, int* pcy);
