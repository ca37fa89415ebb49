// The GPIO driver's request codes, for the driver and for the handset's tests and benchmarks that
// speak to it; the library keeps its own copy, as device code would.
#pragma once

#include <windows.h>

// Device type 0x22, functions 0x300 (high), 0x301 (low), 0x304 (configure).
static constexpr DWORD IOCTL_GIO_SET_HIGH = 0x00220C00;
static constexpr DWORD IOCTL_GIO_SET_LOW = 0x00220C04;
static constexpr DWORD IOCTL_GIO_CONFIG = 0x00220C10;
