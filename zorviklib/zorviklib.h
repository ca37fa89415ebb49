// ZorvikLib: the flash LED driver on GPIO 159. Both calls are synchronous; each returns 0 when it
// had something for the line but the device could not be opened, and 1 otherwise.
#pragma once

#include "ceplatform.h"

extern "C" {
int WINAPI EnableFlashLight(int mode);
int WINAPI SetFlashLightDegree(unsigned int degree);
}

typedef int(WINAPI* PFN_ENABLEFLASHLIGHT)(int mode);
typedef int(WINAPI* PFN_SETFLASHLIGHTDEGREE)(unsigned int degree);
