// ZorvikLib: the flash LED driver on GPIO 159. Both calls are synchronous and return 1.
#pragma once

#include "ceplatform.h"

extern "C" {
int WINAPI EnableFlashLight(int mode);
int WINAPI SetFlashLightDegree(unsigned int degree);
}

typedef int(WINAPI* PFN_ENABLEFLASHLIGHT)(int mode);
typedef int(WINAPI* PFN_SETFLASHLIGHTDEGREE)(unsigned int degree);
