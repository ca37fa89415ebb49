// The one platform header of the product: the CE SDK on the device, desktop Win32 plus the
// simulated handset's CE layer everywhere else. The only place with platform #ifdefs.
#pragma once

#if defined(UNDER_CE)

#include <windows.h>
#include <aygshell.h>
#include <msm_clk.h>
#include <wce_rex.h>

#else

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include "cecore.h"

// CE behaviour that desktop Win32 lacks: stream devices behind the file calls, the simulated
// screen, top-level placement below the task bar, SetForegroundWindow with the low bit set.
#define CreateFileW HsCreateFileW
#define DeviceIoControl HsDeviceIoControl
#define CloseHandle HsCloseHandle
#define GetSystemMetrics HsGetSystemMetrics
#undef ChangeDisplaySettingsEx
#define ChangeDisplaySettingsEx HsChangeDisplaySettingsEx
#define CreateWindowExW HsCreateWindowExW
#define SetForegroundWindow HsSetForegroundWindow
#define CreateCompatibleBitmap HsCreateCompatibleBitmap
#define CreateThread HsCreateThread

// The desktop headers name the unrotated orientation DMDO_DEFAULT.
#ifndef DMDO_0
#define DMDO_0 DMDO_DEFAULT
#endif

#endif
