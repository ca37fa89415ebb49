// wce_rex.dll: the chip vendor's physical-to-virtual mapping.
#pragma once

#ifdef WCE_REX_BUILD
#define WCE_REX_API extern "C" __declspec(dllexport)
#else
#define WCE_REX_API extern "C" __declspec(dllimport)
#endif

// Maps `size` bytes of the physical page at `phys`; NULL for an address the handset lacks.
WCE_REX_API void* get_virtual_address(unsigned long phys, unsigned long size, unsigned long flags);
