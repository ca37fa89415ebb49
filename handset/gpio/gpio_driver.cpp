// GPIO stream driver "GIO": configure a pin, drive it low or high. Every request that takes
// effect is recorded on the shared wire with its performance-counter time.
#include "gpio_backend.h"
#include "wire_access.h"

// Request codes: device type 0x22, functions 0x300 (high), 0x301 (low), 0x304 (configure).
static constexpr DWORD IOCTL_GIO_SET_HIGH = 0x00220C00;
static constexpr DWORD IOCTL_GIO_SET_LOW = 0x00220C04;
static constexpr DWORD IOCTL_GIO_CONFIG = 0x00220C10;

static constexpr DWORD GIO_DEVICE_CONTEXT = 0x610;
static volatile LONG g_nOpen;

static BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

extern "C" __declspec(dllexport) DWORD GIO_Init(LPCWSTR, LPCVOID) {
    WireHeader* h = WireOpen();
    if (!h)
        return 0;
    WatcherStart(h);
    return GIO_DEVICE_CONTEXT;
}

extern "C" __declspec(dllexport) BOOL GIO_Deinit(DWORD) {
    return TRUE;
}

extern "C" __declspec(dllexport) DWORD GIO_Open(DWORD hDeviceContext, DWORD, DWORD) {
    if (hDeviceContext != GIO_DEVICE_CONTEXT)
        return 0;
    return (DWORD)InterlockedIncrement(&g_nOpen);
}

extern "C" __declspec(dllexport) BOOL GIO_Close(DWORD hOpenContext) {
    return hOpenContext != 0;
}

extern "C" __declspec(dllexport) BOOL GIO_IOControl(DWORD hOpenContext, DWORD dwCode, PBYTE pBufIn,
                                                    DWORD dwLenIn, PBYTE, DWORD, PDWORD) {
    WireHeader* h = WireOpen();
    if (!h || !hOpenContext)
        return Fail(ERROR_INVALID_HANDLE);
    DWORD words = dwCode == IOCTL_GIO_CONFIG                                      ? 2
                  : (dwCode == IOCTL_GIO_SET_HIGH || dwCode == IOCTL_GIO_SET_LOW) ? 1
                                                                                  : 0;
    if (!words || !pBufIn || dwLenIn != words * 4)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD buf[2];
    memcpy(buf, pBufIn, words * 4);
    DWORD pin = buf[0];
    if (pin >= WIRE_PIN_COUNT)
        return Fail(ERROR_INVALID_PARAMETER);
    WireLock(h);
    if (h->faults & GPIO_FAULT_REFUSE_ALL) {
        WireUnlock(h);
        return Fail(ERROR_GEN_FAILURE);
    }
    if (words == 1 && !h->configured[pin]) {
        WireUnlock(h);
        return Fail(ERROR_NOT_READY);
    }
    if (words == 2)
        h->configured[pin] = 1;
    unsigned char kind = dwCode == IOCTL_GIO_CONFIG    ? WIRE_CONFIG
                         : dwCode == IOCTL_GIO_SET_LOW ? WIRE_SET_LOW
                                                       : WIRE_SET_HIGH;
    WireRecordLocked(h, pin, kind, words == 2 ? buf[1] : 0);
    WireUnlock(h);
    WatcherKick(h);
    return TRUE;
}

GPIO_BACKEND_API void GpioBackend_Reset() {
    WireHeader* h = WireOpen();
    if (!h)
        return;
    WireLock(h);
    memset(h->level, 0, sizeof h->level);
    memset(h->configured, 0, sizeof h->configured);
    h->faults = 0;
    h->eventCount = 0;
    h->eventsDropped = 0;
    h->ledLogCount = h->ledLogPrinted = 0;
    h->violationsPrinted = 0;
    ChipReset(&h->chip, WireNowNs(h), 0);
    WireUnlock(h);
}

GPIO_BACKEND_API void GpioBackend_SetFaults(LONG faults) {
    if (WireHeader* h = WireOpen())
        InterlockedExchange(&h->faults, faults);
}

GPIO_BACKEND_API LONGLONG GpioBackend_EventCount() {
    WireHeader* h = WireOpen();
    return h ? h->eventCount : 0;
}

GPIO_BACKEND_API LONGLONG GpioBackend_GetEvents(LONGLONG first, WireEvent* out, LONGLONG max) {
    WireHeader* h = WireOpen();
    if (!h || first < 0)
        return 0;
    WireLock(h);
    LONGLONG n = h->eventCount - first;
    if (n > max)
        n = max;
    if (n > 0)
        memcpy(out, WireEvents(h) + first, (size_t)n * sizeof(WireEvent));
    WireUnlock(h);
    return n > 0 ? n : 0;
}

GPIO_BACKEND_API LONGLONG GpioBackend_QpcFrequency() {
    WireHeader* h = WireOpen();
    return h ? h->qpcFrequency : 0;
}

GPIO_BACKEND_API int GpioBackend_Level(unsigned pin) {
    WireHeader* h = WireOpen();
    return h && pin < WIRE_PIN_COUNT ? h->level[pin] : -1;
}

GPIO_BACKEND_API BOOL GpioBackend_Configured(unsigned pin) {
    WireHeader* h = WireOpen();
    return h && pin < WIRE_PIN_COUNT && h->configured[pin];
}

GPIO_BACKEND_API LONG GpioBackend_Opens() {
    return g_nOpen;
}

GPIO_BACKEND_API void GpioBackend_Chip(ChipModel* out) {
    WireHeader* h = WireOpen();
    if (!h) {
        *out = ChipModel{};
        return;
    }
    WireLock(h);
    WireAdvanceLocked(h);
    *out = h->chip;
    WireUnlock(h);
}

GPIO_BACKEND_API void GpioBackend_HoldLock(DWORD ms) {
    WireHeader* h = WireOpen();
    if (!h)
        return;
    WireLock(h);
    Sleep(ms);
    WireUnlock(h);
}

BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(hModule);
    // On a normal exit, say what the last requests did to the LED before the process goes.
    if (reason == DLL_PROCESS_DETACH && reserved)
        if (WireHeader* h = WireOpen())
            WatcherFlush(h);
    return TRUE;
}
