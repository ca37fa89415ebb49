// MSM_CLK.dll: clk_pause busy-waits on a fast clock (the processor's time-stamp counter where
// it runs at a constant rate), as the vendor's pause spins on its hardware timer. It also keeps,
// per thread, how long its pauses took and what they were asked for, so the GPIO driver can tell
// a host stall inside a pause from the caller's own time.
#define MSM_CLK_BUILD
#include "msm_clk.h"
#include "clk_backend.h"
#include "fast_clock.h"

// Enough for thousands of flash calls; older entries are overwritten.
static constexpr LONGLONG CLK_LOG_SIZE = 1 << 20;

struct PauseEntry {
    LONGLONG qpcStart;
    unsigned int us;
};

static volatile LONGLONG g_calls;
static PauseEntry g_log[CLK_LOG_SIZE];
static FastClock g_clock;
static double g_ticksPerUs;
static DWORD g_tlsPausedNs = TLS_OUT_OF_INDEXES;
static DWORD g_tlsAskedNs = TLS_OUT_OF_INDEXES;
static volatile LONGLONG g_stallCall = -1;
static volatile LONG g_stallUs;

static void AddToThread(DWORD tls, unsigned long long ns) {
    if (tls == TLS_OUT_OF_INDEXES)
        return;
    TlsSetValue(tls, (LPVOID)((ULONG_PTR)TlsGetValue(tls) + (ULONG_PTR)ns));
}

MSM_CLK_API void clk_pause(unsigned int us) {
    unsigned long long start = FastClockRead(g_clock);
    // One tick more, since the start reading may lie anywhere within its tick.
    unsigned long long ticks = (unsigned long long)(us * g_ticksPerUs) + 1;
    // The log's reading falls inside the pause, so it costs the caller nothing.
    LARGE_INTEGER qpc;
    QueryPerformanceCounter(&qpc);
    LONGLONG index = InterlockedIncrement64(&g_calls) - 1;
    PauseEntry& e = g_log[index % CLK_LOG_SIZE];
    e.qpcStart = qpc.QuadPart;
    e.us = us;
    if (index == g_stallCall)
        ticks += (unsigned long long)(g_stallUs * g_ticksPerUs);
    unsigned long long now;
    do
        now = FastClockRead(g_clock);
    while (now - start < ticks);
    AddToThread(g_tlsPausedNs, FastClockNs(g_clock, now - start));
    AddToThread(g_tlsAskedNs, us * 1000ull);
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

CLK_BACKEND_API void ClkBackend_ThreadPauses(unsigned long long* pausedNs,
                                             unsigned long long* askedNs) {
    *pausedNs = g_tlsPausedNs == TLS_OUT_OF_INDEXES ? 0 : (ULONG_PTR)TlsGetValue(g_tlsPausedNs);
    *askedNs = g_tlsAskedNs == TLS_OUT_OF_INDEXES ? 0 : (ULONG_PTR)TlsGetValue(g_tlsAskedNs);
}

CLK_BACKEND_API double ClkBackend_RateError() {
    return g_clock.rateError;
}

CLK_BACKEND_API void ClkBackend_StallPause(long long index, unsigned int us) {
    InterlockedExchange(&g_stallUs, (LONG)us);
    InterlockedExchange64(&g_stallCall, index);
}

BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(hModule);
        g_clock = FastClockCalibrate();
        // A pause is lengthened by the calibration's own uncertainty, so it is never short.
        g_ticksPerUs = (double)g_clock.hz / 1e6 * (1 + g_clock.rateError);
        g_tlsPausedNs = TlsAlloc();
        g_tlsAskedNs = TlsAlloc();
    }
    return TRUE;
}
