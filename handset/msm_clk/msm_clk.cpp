// MSM_CLK.dll: clk_pause busy-waits on a fast clock (the processor's time-stamp counter where
// it runs at a constant rate), as the vendor's pause spins on its hardware timer. It also keeps,
// per thread, how long its pauses took and what they were asked for, and how much of their
// overrun the program's own scheduling took, so the GPIO driver can tell a host stall inside a
// pause from the caller's own time.
#define MSM_CLK_BUILD
#include "msm_clk.h"
#include "clk_backend.h"
#include "fast_clock.h"
#include "../ce/host_sched.h"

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
static DWORD g_tlsProgramNs = TLS_OUT_OF_INDEXES;
static DWORD g_tlsVoluntary = TLS_OUT_OF_INDEXES;
static DWORD g_tlsInvoluntary = TLS_OUT_OF_INDEXES;
// A switch of the thread costs microseconds; an overrun shorter than this had none.
static constexpr unsigned long long SWITCH_CHECK_NS = 2000;
static volatile LONGLONG g_stallCall = -1;
static volatile LONG g_stallUs;

static void AddToThread(DWORD tls, unsigned long long ns) {
    if (tls == TLS_OUT_OF_INDEXES)
        return;
    TlsSetValue(tls, (LPVOID)((ULONG_PTR)TlsGetValue(tls) + (ULONG_PTR)ns));
}

static ULONG_PTR FromThread(DWORD tls) {
    return tls == TLS_OUT_OF_INDEXES ? 0 : (ULONG_PTR)TlsGetValue(tls);
}

// The thread's switches as a pause begins; read inside the wait, so they cost the caller nothing.
static HostSwitches NoteSwitches() {
    HostSwitches s{};
    if (HostThreadSwitches(&s) && g_tlsVoluntary != TLS_OUT_OF_INDEXES &&
        g_tlsInvoluntary != TLS_OUT_OF_INDEXES) {
        TlsSetValue(g_tlsVoluntary, (LPVOID)(ULONG_PTR)s.voluntary);
        TlsSetValue(g_tlsInvoluntary, (LPVOID)(ULONG_PTR)s.involuntary);
    }
    return s;
}

// The pause's account, taken last so that its own cost is inside the pause: an overrun long
// enough to hide a switch of the thread is the program's when the switch was.
static void AccountPause(unsigned long long start, unsigned long long spun, unsigned int us,
                         const HostSwitches& before) {
    unsigned long long askedNs = us * 1000ull;
    bool program = false;
    HostSwitches after;
    if (FastClockNs(g_clock, spun - start) > askedNs + SWITCH_CHECK_NS &&
        HostThreadSwitches(&after))
        program = HostSwitchedByProgram(before, after);
    unsigned long long pausedNs = FastClockNs(g_clock, FastClockRead(g_clock) - start);
    AddToThread(g_tlsPausedNs, pausedNs);
    AddToThread(g_tlsAskedNs, askedNs);
    if (program && pausedNs > askedNs)
        AddToThread(g_tlsProgramNs, pausedNs - askedNs);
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
    HostSwitches before = NoteSwitches();
    unsigned long long now;
    do
        now = FastClockRead(g_clock);
    while (now - start < ticks);
    AccountPause(start, now, us, before);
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

CLK_BACKEND_API void ClkBackend_ThreadPauses(ClkThreadPauses* out) {
    out->pausedNs = FromThread(g_tlsPausedNs);
    out->askedNs = FromThread(g_tlsAskedNs);
    out->programNs = FromThread(g_tlsProgramNs);
    out->voluntary = (long long)FromThread(g_tlsVoluntary);
    out->involuntary = (long long)FromThread(g_tlsInvoluntary);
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
        g_tlsProgramNs = TlsAlloc();
        g_tlsVoluntary = TlsAlloc();
        g_tlsInvoluntary = TlsAlloc();
    }
    return TRUE;
}
