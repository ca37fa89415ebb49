// Test backend of the simulated GPIO hardware: read the wire, decode the chip, say where the time
// went, inject faults. Test equipment only; the product talks to the driver through "GIO1:".
// Every read here is an observer's: it copies the wire and never stops a request.
#pragma once

#include <windows.h>
#include "wire.h"

#ifdef GPIO_BUILD
#define GPIO_BACKEND_API extern "C" __declspec(dllexport)
#else
#define GPIO_BACKEND_API extern "C" __declspec(dllimport)
#endif

enum GpioFault { GPIO_FAULT_NONE = 0, GPIO_FAULT_REFUSE_ALL = 1 };

// Back to power-on: every pin low and unconfigured, capture emptied, chip off, faults cleared.
GPIO_BACKEND_API void GpioBackend_Reset();
GPIO_BACKEND_API void GpioBackend_SetFaults(LONG faults);
GPIO_BACKEND_API LONGLONG GpioBackend_EventCount();
// Copies up to `max` events from `first` on; returns how many were copied.
GPIO_BACKEND_API LONGLONG GpioBackend_GetEvents(LONGLONG first, WireEvent* out, LONGLONG max);
GPIO_BACKEND_API LONGLONG GpioBackend_QpcFrequency();
// When event `index` took effect, on the chip's clock (ns; the times in ChipModel and
// WireAccount); -1 when there is no such event.
GPIO_BACKEND_API LONGLONG GpioBackend_EventNs(LONGLONG index);
GPIO_BACKEND_API int GpioBackend_Level(unsigned pin);
GPIO_BACKEND_API BOOL GpioBackend_Configured(unsigned pin);
// How many times this process opened "GIO1:".
GPIO_BACKEND_API LONG GpioBackend_Opens();
// The chip on GPIO 159 as of now, latches and shutdowns that fell due included.
GPIO_BACKEND_API void GpioBackend_Chip(ChipModel* out);
// The same chip, and the account of its gaps and violations by cause.
GPIO_BACKEND_API void GpioBackend_Account(ChipModel* chip, WireAccount* account);
// The request that will be recorded as event `index` spins `us` inside the driver before it
// takes effect, as a host stall there would; one at a time.
GPIO_BACKEND_API void GpioBackend_StallRequest(LONGLONG index, DWORD us);
// The request recorded as event `index` spins `us` inside the driver after it took effect and
// left the writers' lock; one at a time, in the calling process.
GPIO_BACKEND_API void GpioBackend_StallAfterRequest(LONGLONG index, DWORD us);
// Holds the writers' lock for `ms`, as a writer the host preempted would.
GPIO_BACKEND_API void GpioBackend_HoldLock(DWORD ms);
