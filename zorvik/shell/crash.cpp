// A torch left lit by a program that died drains the battery: an unexpected fault switches
// the LED off through the bound entry, then the platform ends the process as usual.
//
// The desktop has one filter for every thread. CE has none: a fault reaches only the handlers on
// its own thread, so the message loop, every window procedure's handler and the start-up thread
// run guarded. A handler is guarded itself because CE's window manager calls window procedures
// inside a handler of its own, which would catch the fault before the loop's guard saw it; the
// window manager then ends the program or carries on, with the LED off either way. Out of reach
// on CE: a fault on a thread the program did not start, one in WinMain's own code outside the
// loop, and one that has broken the flash library itself.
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
    PlatformSetCrashFilter(SwitchOffOnCrash);
}

DWORD RunCrashGuarded(PFN_GUARDEDBODY pfnBody, LPVOID pv) {
    return PlatformRunGuarded(pfnBody, pv, SwitchOffOnCrash);
}
