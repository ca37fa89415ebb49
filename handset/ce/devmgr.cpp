// Device manager for CE stream devices: "PFXn:" opens the driver registered under
// HKLM\Drivers\BuiltIn with that Prefix and Index, through its PFX_Init/_Open/_IOControl/_Close.
#define CECORE_BUILD
#include "cecore_backend.h"
#include "dispatch_clock.h"

#include <wchar.h>
#include <x86intrin.h>

typedef DWORD(WINAPI* PFN_INIT)(LPCWSTR, LPCVOID);
typedef DWORD(WINAPI* PFN_OPEN)(DWORD, DWORD, DWORD);
typedef BOOL(WINAPI* PFN_CLOSE)(DWORD);
typedef BOOL(WINAPI* PFN_IOCONTROL)(DWORD, DWORD, PBYTE, DWORD, PBYTE, DWORD, PDWORD);

struct Driver {
    wchar_t name[8]; // "GIO1"
    HMODULE module;
    DWORD deviceContext;
    PFN_OPEN pfnOpen;
    PFN_CLOSE pfnClose;
    PFN_IOCONTROL pfnIOControl;
};

struct OpenDevice {
    Driver* driver;
    DWORD openContext;
};

static constexpr int MAX_DRIVERS = 16;
static constexpr int MAX_OPEN = 64;
// Handle values of open devices; far from anything Wine hands out for its own objects.
static constexpr ULONG_PTR DEVICE_HANDLE_BASE = 0x7DE00000;

static SRWLOCK g_lockDevices = SRWLOCK_INIT;
static Driver g_drivers[MAX_DRIVERS];
static OpenDevice g_open[MAX_OPEN];

// Per thread: its latest request's entry into the dispatch. Its exit is the driver's to read,
// last, so that the dispatch's way out costs one clock reading, not two.
static const DWORD g_tlsEntered = TlsAlloc();

extern "C" __declspec(dllexport) unsigned long long HsDispatchClock() {
    return g_tlsEntered != TLS_OUT_OF_INDEXES ? (ULONG_PTR)TlsGetValue(g_tlsEntered) : 0;
}

// A host stall for the next request's dispatch to play, as tests ask.
static volatile LONG g_dispatchStallUs;

CECORE_API void HsBackend_StallDispatch(DWORD us) {
    InterlockedExchange(&g_dispatchStallUs, (LONG)us);
}

static void StallDispatch(LONG us) {
    LARGE_INTEGER f, start, now;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&start);
    do
        QueryPerformanceCounter(&now);
    while ((now.QuadPart - start.QuadPart) * 1000000 < us * f.QuadPart);
}

static bool IsDeviceName(LPCWSTR name) {
    return name && iswalpha(name[0]) && iswalpha(name[1]) && iswalpha(name[2]) &&
           iswdigit(name[3]) && name[4] == L':' && name[5] == 0;
}

static OpenDevice* FromHandle(HANDLE h) {
    ULONG_PTR v = (ULONG_PTR)h;
    if (v < DEVICE_HANDLE_BASE || v >= DEVICE_HANDLE_BASE + MAX_OPEN * 4 || v % 4)
        return nullptr;
    OpenDevice* d = &g_open[(v - DEVICE_HANDLE_BASE) / 4];
    return d->driver ? d : nullptr;
}

// Finds the BuiltIn key whose Prefix and Index match, and loads its Dll.
static Driver* LoadDriver(LPCWSTR device) {
    for (Driver& d : g_drivers)
        if (d.module && !_wcsnicmp(d.name, device, 4))
            return &d;
    HKEY hBuiltIn;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Drivers\\BuiltIn", 0, KEY_READ, &hBuiltIn))
        return nullptr;
    Driver* found = nullptr;
    wchar_t sub[128];
    for (DWORD i = 0; !found; i++) {
        DWORD cch = 128;
        if (RegEnumKeyExW(hBuiltIn, i, sub, &cch, NULL, NULL, NULL, NULL))
            break;
        HKEY hKey;
        if (RegOpenKeyExW(hBuiltIn, sub, 0, KEY_READ, &hKey))
            continue;
        wchar_t prefix[8] = {}, dll[MAX_PATH] = {};
        DWORD index = 0, cb = sizeof prefix, cbIndex = sizeof index, cbDll = sizeof dll;
        bool match = !RegQueryValueExW(hKey, L"Prefix", NULL, NULL, (BYTE*)prefix, &cb) &&
                     !RegQueryValueExW(hKey, L"Index", NULL, NULL, (BYTE*)&index, &cbIndex) &&
                     !RegQueryValueExW(hKey, L"Dll", NULL, NULL, (BYTE*)dll, &cbDll) &&
                     !_wcsnicmp(prefix, device, 3) && wcslen(prefix) == 3 &&
                     index == (DWORD)(device[3] - L'0');
        RegCloseKey(hKey);
        if (!match)
            continue;
        HMODULE m = LoadLibraryW(dll);
        if (!m)
            break;
        char entry[32];
        auto proc = [&](const char* suffix) {
            wsprintfA(entry, "%c%c%c_%s", (char)prefix[0], (char)prefix[1], (char)prefix[2],
                      suffix);
            return (void*)GetProcAddress(m, entry);
        };
        PFN_INIT pfnInit = (PFN_INIT)proc("Init");
        Driver d{};
        d.pfnOpen = (PFN_OPEN)proc("Open");
        d.pfnClose = (PFN_CLOSE)proc("Close");
        d.pfnIOControl = (PFN_IOCONTROL)proc("IOControl");
        if (!pfnInit || !d.pfnOpen || !d.pfnClose || !d.pfnIOControl) {
            FreeLibrary(m);
            break;
        }
        d.deviceContext = pfnInit(sub, NULL);
        if (!d.deviceContext) {
            FreeLibrary(m);
            break;
        }
        d.module = m;
        wcsncpy(d.name, device, 4);
        for (Driver& slot : g_drivers)
            if (!slot.module) {
                slot = d;
                found = &slot;
                break;
            }
    }
    RegCloseKey(hBuiltIn);
    return found;
}

CECORE_API HANDLE WINAPI HsCreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                       LPSECURITY_ATTRIBUTES lpSecurity,
                                       DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                       HANDLE hTemplateFile) {
    if (!IsDeviceName(lpFileName))
        return CreateFileW(lpFileName, dwDesiredAccess, dwShareMode, lpSecurity,
                           dwCreationDisposition, dwFlagsAndAttributes, hTemplateFile);
    if (HsBackend_Faults() & HS_FAULT_DEVICE_OPEN) {
        SetLastError(ERROR_OPEN_FAILED);
        return INVALID_HANDLE_VALUE;
    }
    AcquireSRWLockExclusive(&g_lockDevices);
    HANDLE result = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_FILE_NOT_FOUND;
    if (Driver* d = LoadDriver(lpFileName)) {
        error = ERROR_TOO_MANY_OPEN_FILES;
        for (int i = 0; i < MAX_OPEN; i++) {
            if (g_open[i].driver)
                continue;
            DWORD ctx = d->pfnOpen(d->deviceContext, dwDesiredAccess, dwShareMode);
            if (!ctx) {
                error = ERROR_OPEN_FAILED;
                break;
            }
            g_open[i].openContext = ctx;
            g_open[i].driver = d;
            result = (HANDLE)(DEVICE_HANDLE_BASE + i * 4);
            break;
        }
    }
    ReleaseSRWLockExclusive(&g_lockDevices);
    if (result == INVALID_HANDLE_VALUE)
        SetLastError(error);
    return result;
}

static __attribute__((noinline)) BOOL Dispatch(unsigned long long entered, HANDLE hDevice,
                                               DWORD dwIoControlCode, LPVOID lpInBuf,
                                               DWORD nInBufSize, LPVOID lpOutBuf, DWORD nOutBufSize,
                                               LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) {
    // INVALID_HANDLE_VALUE is also the desktop's pseudo handle of the current process.
    if (hDevice == INVALID_HANDLE_VALUE || !hDevice) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    OpenDevice* d = FromHandle(hDevice);
    if (!d)
        return DeviceIoControl(hDevice, dwIoControlCode, lpInBuf, nInBufSize, lpOutBuf, nOutBufSize,
                               lpBytesReturned, lpOverlapped);
    if (g_dispatchStallUs)
        StallDispatch(InterlockedExchange(&g_dispatchStallUs, 0));
    DWORD actual = 0;
    if (g_tlsEntered != TLS_OUT_OF_INDEXES)
        TlsSetValue(g_tlsEntered, (LPVOID)(ULONG_PTR)entered);
    BOOL ok = d->driver->pfnIOControl(d->openContext, dwIoControlCode, (PBYTE)lpInBuf, nInBufSize,
                                      (PBYTE)lpOutBuf, nOutBufSize, &actual);
    if (lpBytesReturned)
        *lpBytesReturned = actual;
    return ok;
}

// The entry stamp comes first, ahead of the dispatch's own frame, so the caller's time ends
// where its call does.
CECORE_API BOOL WINAPI HsDeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuf,
                                         DWORD nInBufSize, LPVOID lpOutBuf, DWORD nOutBufSize,
                                         LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) {
    return Dispatch(__rdtsc(), hDevice, dwIoControlCode, lpInBuf, nInBufSize, lpOutBuf, nOutBufSize,
                    lpBytesReturned, lpOverlapped);
}

CECORE_API BOOL WINAPI HsCloseHandle(HANDLE hObject) {
    AcquireSRWLockExclusive(&g_lockDevices);
    OpenDevice* d = FromHandle(hObject);
    if (d) {
        d->driver->pfnClose(d->openContext);
        d->driver = nullptr;
        d->openContext = 0;
    }
    ReleaseSRWLockExclusive(&g_lockDevices);
    return d ? TRUE : CloseHandle(hObject);
}
