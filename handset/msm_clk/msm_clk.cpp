// MSM_CLK.dll: clk_pause busy-waits on the performance counter, as the vendor's pause spins on
// its hardware timer.
#define MSM_CLK_BUILD
#include "msm_clk.h"
#include "clk_backend.h"

#include <windows.h>

static LONGLONG QpcFrequency() {
    static LONGLONG s_freq;
    if (!s_freq) {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        s_freq = f.QuadPart;
    }
    return s_freq;
}

// Enough for thousands of flash calls; older entries are overwritten.
static constexpr LONGLONG CLK_LOG_SIZE = 1 << 20;

struct PauseEntry {
    LONGLONG qpcStart;
    unsigned int us;
};

static volatile LONGLONG g_calls;
static PauseEntry g_log[CLK_LOG_SIZE];

MSM_CLK_API void clk_pause(unsigned int us) {
    LARGE_INTEGER start, now;
    QueryPerformanceCounter(&start);
    PauseEntry& e = g_log[(InterlockedIncrement64(&g_calls) - 1) % CLK_LOG_SIZE];
    e.qpcStart = start.QuadPart;
    e.us = us;
    // Round the tick count up so the pause is never shorter than asked.
    LONGLONG ticks = ((LONGLONG)us * QpcFrequency() + 999999) / 1000000;
    do
        QueryPerformanceCounter(&now);
    while (now.QuadPart - start.QuadPart < ticks);
}

CLK_BACKEND_API long long ClkBackend_Calls() {
    return g_calls;
}

CLK_BACKEND_API long long ClkBackend_Argument(long long index) {
    if (index < 0 || index >= g_calls || g_calls - index > CLK_LOG_SIZE)
        return -1;
    return g_log[index % CLK_LOG_SIZE].us;
}

CLK_BACKEND_API long long ClkBackend_Started(long long index) {
    if (index < 0 || index >= g_calls || g_calls - index > CLK_LOG_SIZE)
        return -1;
    return g_log[index % CLK_LOG_SIZE].qpcStart;
}

BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(hModule);
    return TRUE;
}
