// Test backend of the simulated GPIO hardware: read the wire, decode the chip, inject faults.
// Test equipment only; the product talks to the driver through "GIO1:".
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
GPIO_BACKEND_API int GpioBackend_Level(unsigned pin);
GPIO_BACKEND_API BOOL GpioBackend_Configured(unsigned pin);
// How many times this process opened "GIO1:".
GPIO_BACKEND_API LONG GpioBackend_Opens();
// The chip on GPIO 159 as of now, latches and shutdowns that fell due included.
GPIO_BACKEND_API void GpioBackend_Chip(ChipModel* out);
// Holds the wire's lock for `ms`, as a holder the host preempted would.
GPIO_BACKEND_API void GpioBackend_HoldLock(DWORD ms);
