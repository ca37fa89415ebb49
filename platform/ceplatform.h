// The one platform header of the product: the CE SDK on the device, desktop Win32 plus the
// simulated handset's CE layer everywhere else. The only place with platform #ifdefs.
#pragma once

#if defined(UNDER_CE)

#include <windows.h>
#include <aygshell.h>
#include <regext.h>
#include "msm_clk.h"
#include "wce_rex.h"

// WinMain's command line.
typedef LPWSTR LPCMDLINE;

// The SDK's own, where its headers have one.
#ifndef ARRAYSIZE
#define ARRAYSIZE(a) (sizeof(a) / sizeof((a)[0]))
#endif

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

typedef LPSTR LPCMDLINE;

#endif

// The crash guard. A filter sees an unexpected fault before the platform ends the program; a
// guarded body is code whose faults the filter must see.
typedef LONG(WINAPI* PFN_FAULTFILTER)(EXCEPTION_POINTERS* pExceptionInfo);
typedef DWORD (*PFN_GUARDEDBODY)(LPVOID pv);

#if defined(UNDER_CE) || defined(_MSC_VER)

// CE has no process-wide unhandled-exception filter: a fault reaches only the handlers on its
// own thread's stack, so each guarded body runs inside one. A filter that passes the fault on
// lets the platform end the program as usual. A desktop compiler with structured exception
// handling builds the same guard, with the same reach, so that the handset can run the device's.
inline void PlatformSetCrashFilter(PFN_FAULTFILTER) {}

inline DWORD PlatformRunGuarded(PFN_GUARDEDBODY pfnBody, LPVOID pv, PFN_FAULTFILTER pfnFilter) {
    DWORD dwResult = 0;
    __try {
        dwResult = pfnBody(pv);
    } __except (pfnFilter(GetExceptionInformation())) {
    }
    return dwResult;
}

#else

// The desktop's filter covers every thread of the process: a guarded body is a plain call, as
// GCC has no structured exception handling. A fault that the window manager swallows around a
// window procedure (Wine does for those it calls from its kernel side) never reaches it.
inline void PlatformSetCrashFilter(PFN_FAULTFILTER pfnFilter) {
    SetUnhandledExceptionFilter(pfnFilter);
}

inline DWORD PlatformRunGuarded(PFN_GUARDEDBODY pfnBody, LPVOID pv, PFN_FAULTFILTER) {
    return pfnBody(pv);
}

#endif
