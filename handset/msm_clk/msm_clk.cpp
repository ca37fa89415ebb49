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
static unsigned long long g_switchCheckTicks;
static volatile LONGLONG g_stallCall = -1;
static volatile LONG g_stallUs;

// Per thread, one slot: its pauses' totals, and its latest pause by its clock readings. That
// pause is added to the totals as the next one begins, inside its wait, so the end of a pause
// costs its caller one store after the clock reading that ends it.
struct ThreadPauses {
    ClkThreadPauses totals;
    unsigned long long start, end; // the latest pause, not yet in the totals; equal when none
};
static DWORD g_tlsThread = TLS_OUT_OF_INDEXES;

// The calling thread's slot, made at its first pause; freed when the thread ends.
static ThreadPauses* Mine() {
    if (g_tlsThread == TLS_OUT_OF_INDEXES)
        return nullptr;
    ThreadPauses* p = static_cast<ThreadPauses*>(TlsGetValue(g_tlsThread));
    if (!p) {
        p = static_cast<ThreadPauses*>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ThreadPauses)));
        TlsSetValue(g_tlsThread, p);
    }
    return p;
}

static unsigned long long LatestNs(const ThreadPauses& p) {
    return FastClockNs(g_clock, p.end - p.start);
}

// All a pause does besides waiting, done inside its wait, out of line so that the caller's
// time around a pause is no longer than it must be: the log entry and the thread's totals.
// Returns the ticks to wait from `start`.
static __attribute__((noinline)) unsigned long long
PauseBegin(unsigned long long start, unsigned int us, ThreadPauses** pMine) {
    // One tick more, since the start reading may lie anywhere within its tick.
    unsigned long long ticks = (unsigned long long)(us * g_ticksPerUs) + 1;
    LARGE_INTEGER qpc;
    QueryPerformanceCounter(&qpc);
    LONGLONG index = InterlockedIncrement64(&g_calls) - 1;
    PauseEntry& e = g_log[index % CLK_LOG_SIZE];
    e.qpcStart = qpc.QuadPart;
    e.us = us;
    if (index == g_stallCall)
        ticks += (unsigned long long)(g_stallUs * g_ticksPerUs);
    ThreadPauses* mine = Mine();
    if (mine) {
        mine->totals.pausedNs += LatestNs(*mine);
        mine->totals.askedNs += us * 1000ull;
        mine->start = mine->end = start;
        // The thread's switches as the pause begins.
        HostSwitches before;
        if (HostThreadSwitches(&before)) {
            mine->totals.voluntary = before.voluntary;
            mine->totals.involuntary = before.involuntary;
        }
    }
    *pMine = mine;
    return ticks;
}

// An overrun long enough to hide a switch of the thread is the program's when the switch was; the
// check's own cost is inside the pause. Returns the reading that ends the pause.
static __attribute__((noinline)) unsigned long long
PauseOverran(ThreadPauses* mine, unsigned long long start, unsigned int us) {
    HostSwitches before{mine->totals.voluntary, mine->totals.involuntary}, after;
    bool program = HostThreadSwitches(&after) && HostSwitchedByProgram(before, after);
    unsigned long long now = FastClockRead(g_clock);
    unsigned long long pausedNs = FastClockNs(g_clock, now - start);
    if (program && pausedNs > us * 1000ull)
        mine->totals.programNs += pausedNs - us * 1000ull;
    return now;
}

MSM_CLK_API void clk_pause(unsigned int us) {
    unsigned long long start = FastClockRead(g_clock);
    ThreadPauses* mine;
    unsigned long long ticks = PauseBegin(start, us, &mine);
    unsigned long long now;
    do
        now = FastClockRead(g_clock);
    while (now - start < ticks);
    if (!mine)
        return;
    if (now - start > ticks + g_switchCheckTicks)
        now = PauseOverran(mine, start, us);
    mine->end = now;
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
    ThreadPauses* mine = g_tlsThread == TLS_OUT_OF_INDEXES
                             ? nullptr
                             : static_cast<ThreadPauses*>(TlsGetValue(g_tlsThread));
    *out = mine ? mine->totals : ClkThreadPauses{};
    if (mine)
        out->pausedNs += LatestNs(*mine);
}

CLK_BACKEND_API double ClkBackend_RateError() {
    return g_clock.rateError;
}

CLK_BACKEND_API void ClkBackend_StallPause(long long index, unsigned int us) {
    InterlockedExchange(&g_stallUs, (LONG)us);
    InterlockedExchange64(&g_stallCall, index);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_clock = FastClockCalibrate();
        // A pause is lengthened by the calibration's own uncertainty, so it is never short.
        g_ticksPerUs = (double)g_clock.hz / 1e6 * (1 + g_clock.rateError);
        g_switchCheckTicks = (unsigned long long)(HOST_SWITCH_CHECK_NS / g_clock.nsPerTick);
        g_tlsThread = TlsAlloc();
    }
    if (reason == DLL_THREAD_DETACH && g_tlsThread != TLS_OUT_OF_INDEXES)
        if (void* mine = TlsGetValue(g_tlsThread))
            HeapFree(GetProcessHeap(), 0, mine);
    return TRUE;
}
