// wce_rex.dll, the chip vendor's kernel helper library: the physical-to-virtual mapping that
// ZorvikLib calls. The library's own build defines WCE_REX_BUILD to export it; everyone else
// imports it through wce_rex.lib.
#pragma once

#ifdef WCE_REX_BUILD
#define WCE_REX_API __declspec(dllexport)
#else
#define WCE_REX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Maps `size` bytes of the physical page at `phys`; NULL for an address the device lacks.
WCE_REX_API void* get_virtual_address(unsigned long phys, unsigned long size, unsigned long flags);

#ifdef __cplusplus
}
#endif
