// MSM_CLK.dll: the chip vendor's microsecond pause.
#pragma once

#ifdef MSM_CLK_BUILD
#define MSM_CLK_API extern "C" __declspec(dllexport)
#else
#define MSM_CLK_API extern "C" __declspec(dllimport)
#endif

// Returns after at least `us` microseconds.
MSM_CLK_API void clk_pause(unsigned int us);
