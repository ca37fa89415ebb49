// The handset's shell: the screen's layout (task bar, work area, soft-key bar) and the commands
// a test driver gives the shell program. Test equipment; the product never includes it.
#pragma once

#include "cecore.h"

// Window classes of the shell, so drivers and the front end can find its windows.
#define HS_CLASS_TASKBAR L"HsTaskBar"
#define HS_CLASS_HOME L"HsHomeScreen"
#define HS_CLASS_LEDPANEL L"HsLedPanel"
#define HS_CLASS_MENUBAR L"HsMenuBar"

// Marks a top-level window that HsCreateWindowExW placed in the work area.
#define HS_PROP_PROGRAM_WINDOW L"HsProgramWindow"

// Posted to the home screen window.
#define HS_SHELL_SHOW_HOME (WM_APP + 1)
#define HS_SHELL_RETURN (WM_APP + 2)

constexpr int HS_BAR_LOGICAL_HEIGHT = 26; // task bar and soft-key bar, times the zoom
constexpr int HS_LEDPANEL_WIDTH = 160;    // beside the screen, outside what programs see

// 2 when HKLM\Drivers\Display\GPE LogicalPixelsX is 192, otherwise 1.
CECORE_API int WINAPI HsShell_Zoom();
// On the simulated screen as it is now (HsGetSystemMetrics).
CECORE_API void WINAPI HsShell_TaskBarRect(RECT* prc);
CECORE_API void WINAPI HsShell_WorkArea(RECT* prc);
CECORE_API void WINAPI HsShell_SoftKeyRect(RECT* prc);
// A top-level window that HsCreateWindowExW placed in the work area: a program's main window.
CECORE_API BOOL WINAPI HsShell_IsProgramWindow(HWND hwnd);
// Raises a top-level window above the others, with the windows it owns (its soft-key bar).
CECORE_API void WINAPI HsShell_BringForward(HWND hwnd);

// Put the home screen in front of the running program, or bring that program back. Waits up to
// dwWaitMs for the shell to be running; FALSE when it is not.
CECORE_API BOOL WINAPI HsShell_ShowHome(DWORD dwWaitMs);
CECORE_API BOOL WINAPI HsShell_ReturnFromHome(DWORD dwWaitMs);
