// The flash LED driver chip on GPIO 159, written by counting pulses on the line.
//
// A train of n pulses, then the hold that latches it; the line rests high:
//
//   ‾‾‾‾‾|__|‾‾|__|‾‾ ... ‾‾|__|‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾
//    2us  2us            (n pulses)  |<- hold 500 us ->|
//
// Trains go in pairs, a selector (20, 17 or 19) then its data. Off is the line held low for
// at least the hold.
#include "flash_internal.h"
#include "zorviklib.h"

#include <stdio.h>

static const DWORD FLASH_GPIO_PIN = 159;
static const DWORD FLASH_GPIO_CONFIG = 0x9000;
static const unsigned long SLEEP_TIMER_PHYS = 0xAC100000;
static const unsigned long SLEEP_TIMER_BYTES = 0x1000;
static const DWORD IOCTL_GIO_SET_HIGH = 0x00220C00;
static const DWORD IOCTL_GIO_SET_LOW = 0x00220C04;
static const DWORD IOCTL_GIO_CONFIG = 0x00220C10;
static const unsigned int PULSE_WAIT_US = 2;
static const unsigned int TRAIN_HOLD_US = 500;
static const int RAISED_PRIORITY = 100;
static const int EXIT_PRIORITY = 251;
static const unsigned int SELECTOR_HIGH_NIBBLE = 20;
static const unsigned int SELECTOR_LOW_NIBBLE = 17;
static const unsigned int SELECTOR_ENABLE = 19;
static const unsigned int DATA_ENABLE = 4;

HANDLE g_hGpio = INVALID_HANDLE_VALUE;
volatile DWORD* g_pSleepTimer = NULL;

// The line is one wire: two callers' trains must never interleave on it.
static CRITICAL_SECTION g_csLine;

static void PinRequest(DWORD code) {
    DWORD pin = FLASH_GPIO_PIN;
    DeviceIoControl(g_hGpio, code, &pin, sizeof pin, NULL, 0, NULL, NULL);
}

void SendPulses(unsigned int count) {
    for (unsigned int i = 0; i < count; i++) {
        DelayUs(PULSE_WAIT_US);
        PinRequest(IOCTL_GIO_SET_LOW);
        DelayUs(PULSE_WAIT_US);
        PinRequest(IOCTL_GIO_SET_HIGH);
    }
    DelayUs(TRAIN_HOLD_US);
}

static void EnterExport(const char* entryFormat) {
    CeSetThreadPriority(GetCurrentThread(), RAISED_PRIORITY);
    printf(entryFormat, CeGetThreadPriority(GetCurrentThread()));
}

static void LeaveExport(const char* exitFormat) {
    CeSetThreadPriority(GetCurrentThread(), EXIT_PRIORITY);
    printf(exitFormat, CeGetThreadPriority(GetCurrentThread()));
}

// Under the line lock. Without a device every request went nowhere: no pulse reached the pin.
static int LineReached() {
    return g_hGpio == INVALID_HANDLE_VALUE ? 0 : 1;
}

// 0 when the call had something for the line and no device to put it on, 1 otherwise; a mode
// that puts nothing on the line cannot fail.
extern "C" int WINAPI EnableFlashLight(int mode) {
    EnterExport("+EnableFlashLight = %d\n");
    int result = 1;
    if (mode == 0) {
        EnterCriticalSection(&g_csLine);
        PinRequest(IOCTL_GIO_SET_LOW);
        DelayUs(TRAIN_HOLD_US);
        result = LineReached();
        LeaveCriticalSection(&g_csLine);
    } else if (mode == 3) {
        EnterCriticalSection(&g_csLine);
        g_pSleepTimer =
            (volatile DWORD*)get_virtual_address(SLEEP_TIMER_PHYS, SLEEP_TIMER_BYTES, 1);
        if (g_hGpio == INVALID_HANDLE_VALUE)
            g_hGpio = CreateFileW(L"GIO1:", 0, 0, NULL, 0, 0, NULL);
        DWORD config[2] = {FLASH_GPIO_PIN, FLASH_GPIO_CONFIG};
        DeviceIoControl(g_hGpio, IOCTL_GIO_CONFIG, config, sizeof config, NULL, 0, NULL, NULL);
        SendPulses(SELECTOR_HIGH_NIBBLE);
        SendPulses(15);
        SendPulses(SELECTOR_LOW_NIBBLE);
        SendPulses(15);
        SendPulses(SELECTOR_ENABLE);
        SendPulses(DATA_ENABLE);
        result = LineReached();
        LeaveCriticalSection(&g_csLine);
    }
    LeaveExport("-EnableFlashLight = %d\n");
    return result;
}

extern "C" int WINAPI SetFlashLightDegree(unsigned int degree) {
    EnterExport("+SetFlashLightDegree = %d\n");
    // The code is one byte; anything above it keeps its low 8 bits so no count can wrap.
    unsigned int code = degree & 0xFF;
    unsigned int h = code >> 4;
    unsigned int l = code & 15;
    EnterCriticalSection(&g_csLine);
    SendPulses(SELECTOR_HIGH_NIBBLE);
    SendPulses(15 - h);
    SendPulses(SELECTOR_LOW_NIBBLE);
    SendPulses(16 - l);
    int result = LineReached();
    LeaveCriticalSection(&g_csLine);
    LeaveExport("-SetFlashLightDegree = %d\n");
    return result;
}

void FlashLibraryAttach() {
    InitializeCriticalSection(&g_csLine);
}
