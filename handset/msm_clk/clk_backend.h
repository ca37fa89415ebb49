// Test backend of MSM_CLK: what the program asked clk_pause for.
#pragma once

#ifdef MSM_CLK_BUILD
#define CLK_BACKEND_API extern "C" __declspec(dllexport)
#else
#define CLK_BACKEND_API extern "C" __declspec(dllimport)
#endif

CLK_BACKEND_API long long ClkBackend_Calls();
// The argument of call `index` (0-based) and the performance counter when it began, for the
// latest 2^20 calls; -1 when it is gone.
CLK_BACKEND_API long long ClkBackend_Argument(long long index);
CLK_BACKEND_API long long ClkBackend_Started(long long index);
