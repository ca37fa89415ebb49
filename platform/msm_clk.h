// MSM_CLK.dll, the chip vendor's clock library: the entry ZorvikLib calls. The library's own
// build defines MSM_CLK_BUILD to export it; everyone else imports it through MSM_CLK.lib.
#pragma once

#ifdef MSM_CLK_BUILD
#define MSM_CLK_API __declspec(dllexport)
#else
#define MSM_CLK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Returns after at least `us` microseconds.
MSM_CLK_API void clk_pause(unsigned int us);

#ifdef __cplusplus
}
#endif
