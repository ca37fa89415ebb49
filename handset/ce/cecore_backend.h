// Test backend of the CE layer: faults to inject and what the program asked of the display.
// Test equipment only; the product never includes it.
#pragma once

#include "cecore.h"

enum HsFault {
    HS_FAULT_NONE = 0,
    HS_FAULT_COMPATIBLE_BITMAP = 1, // CreateCompatibleBitmap gives NULL
    HS_FAULT_CREATE_THREAD = 2,     // CreateThread gives NULL
};

CECORE_API void HsBackend_SetFaults(LONG faults);
CECORE_API LONG HsBackend_Faults();
