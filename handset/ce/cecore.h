// cecore.dll: what Windows CE, its shell and the chip vendor give a program that desktop Win32
// does not. The product reaches it only through ceplatform.h.
#pragma once

#include <windows.h>
#include "msm_clk.h"
#include "wce_rex.h"

#ifdef CECORE_BUILD
#define CECORE_API extern "C" __declspec(dllexport)
#else
#define CECORE_API extern "C" __declspec(dllimport)
#endif

// Thread priorities on the CE scale: 0 (most urgent) .. 255, 251 normal.
CECORE_API BOOL WINAPI CeSetThreadPriority(HANDLE hThread, int nPriority);
CECORE_API int WINAPI CeGetThreadPriority(HANDLE hThread);

CECORE_API FARPROC WINAPI GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName);

// The debug output: kept whole and in order across threads and processes.
CECORE_API void NKDbgPrintfW(LPCWSTR lpszFmt, ...);

// Device manager: "PFXn:" names open the stream driver registered for them.
CECORE_API HANDLE WINAPI HsCreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess,
                                       DWORD dwShareMode, LPSECURITY_ATTRIBUTES lpSecurity,
                                       DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                       HANDLE hTemplateFile);
CECORE_API BOOL WINAPI HsDeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuf,
                                         DWORD nInBufSize, LPVOID lpOutBuf, DWORD nOutBufSize,
                                         LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped);
CECORE_API BOOL WINAPI HsCloseHandle(HANDLE hObject);

// The simulated screen.
CECORE_API int WINAPI HsGetSystemMetrics(int nIndex);
CECORE_API LONG WINAPI HsChangeDisplaySettingsEx(LPCWSTR lpszDeviceName, LPDEVMODEW lpDevMode,
                                                 HWND hwnd, DWORD dwflags, LPVOID lParam);
CECORE_API HWND WINAPI HsCreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName,
                                         LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                                         int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                         HINSTANCE hInstance, LPVOID lpParam);
CECORE_API BOOL WINAPI HsSetForegroundWindow(HWND hWnd);
