// cecore.dll: what Windows CE, its shell and the chip vendor give a program that desktop Win32
// does not. The product reaches it only through ceplatform.h.
#pragma once

#include <windows.h>

#include <stdio.h>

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

// printf: each call reaches standard output in one write, so a crash never leaves half a line.
// (The C library's header names the format checking its compiler knows.)
CECORE_API int HsPrintf(const char* format, ...)
    __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));

// Device manager: "PFXn:" names open the stream driver registered for them.
CECORE_API HANDLE WINAPI HsCreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                       LPSECURITY_ATTRIBUTES lpSecurity,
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
CECORE_API HWND WINAPI HsCreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                                         DWORD dwStyle, int X, int Y, int nWidth, int nHeight,
                                         HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                         LPVOID lpParam);
CECORE_API BOOL WINAPI HsSetForegroundWindow(HWND hWnd);

// AYGSHELL: the soft-key menu bar, PNG pictures, the registry reader.
#ifndef SHCMBF_HIDESIPBUTTON
#define SHCMBF_EMPTYBAR 0x0001
#define SHCMBF_HIDDEN 0x0002
#define SHCMBF_HIDESIPBUTTON 0x0004
#endif

// The device's layout of the record: 36 bytes on the 32-bit target.
typedef struct tagSHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;
    COLORREF clrBk;
} SHMENUBARINFO, *PSHMENUBARINFO;

CECORE_API BOOL WINAPI SHCreateMenuBar(SHMENUBARINFO* pmbi);
// A PNG as a 32-bit DIB section with premultiplied alpha; NULL for anything it cannot decode.
CECORE_API HBITMAP WINAPI SHLoadImageFile(LPCWSTR pszFileName);
CECORE_API HRESULT WINAPI RegistryGetDWORD(HKEY hKey, LPCWSTR pszSubKey, LPCWSTR pszValueName,
                                           DWORD* pdwData);

// Creation calls a test can make fail (see cecore_backend.h).
CECORE_API HBITMAP WINAPI HsCreateCompatibleBitmap(HDC hdc, int cx, int cy);
CECORE_API HANDLE WINAPI HsCreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes,
                                        SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                                        LPVOID lpParameter, DWORD dwCreationFlags,
                                        LPDWORD lpThreadId);
