// A torch left lit by a program that died drains the battery: an unexpected fault switches
// the LED off through the bound entry, then the platform ends the process as usual.
#include "crash.h"

#include "torch.h"

static const int FLASH_MODE_OFF = 0;

static LONG WINAPI SwitchOffOnCrash(EXCEPTION_POINTERS*) {
    PFN_ENABLEFLASHLIGHT pfnEnable = g_pfnEnableFlashLight;
    if (pfnEnable)
        pfnEnable(FLASH_MODE_OFF);
    return EXCEPTION_CONTINUE_SEARCH;
}

void InstallCrashHandler() {
    SetUnhandledExceptionFilter(SwitchOffOnCrash);
}
