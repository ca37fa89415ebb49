// GPIO stream driver "GIO": configure a pin, drive it low or high. Every request that takes
// effect is recorded on the shared wire with its performance-counter time, and with how its
// thread spent the time since its previous request: inside this driver, inside clk_pause (as
// MSM_CLK counts it), or in its own code. A request waits for nothing but another writer.
#include "gio_codes.h"
#include "gpio_backend.h"
#include "wire_access.h"

#include "../ce/dispatch_clock.h"
#include "../ce/host_sched.h"
#include "../msm_clk/clk_backend.h"
#include "../msm_clk/fast_clock.h"

#include <algorithm>

static constexpr DWORD GIO_DEVICE_CONTEXT = 0x610;
static volatile LONG g_nOpen;

// Per thread: when its previous request on the chip's line took effect and returned, its pause
// totals then, and how much of that request's time after it took effect the program's own
// scheduling took. A slot is never freed; past the last one they are reused in turn.
struct ThreadTrack {
    unsigned long long effect;
    unsigned long long returned;
    ClkThreadPauses pauses;
    unsigned long long programTailNs;
    bool known;
};

static constexpr LONG THREAD_TRACKS = 1024;
static ThreadTrack g_tracks[THREAD_TRACKS];
static volatile LONG g_nTracks;
static DWORD g_tlsTrack = TLS_OUT_OF_INDEXES;
static FastClock g_clock;
// The wire's time stamps, read under the wire's lock.
static FastCounter g_counter;
static PFN_CLK_THREAD_PAUSES g_pfnThreadPauses;
static PFN_HS_DISPATCH_CLOCK g_pfnDispatchClock;

static ThreadTrack* Track() {
    if (g_tlsTrack == TLS_OUT_OF_INDEXES)
        return nullptr;
    ThreadTrack* t = static_cast<ThreadTrack*>(TlsGetValue(g_tlsTrack));
    if (!t) {
        t = &g_tracks[(InterlockedIncrement(&g_nTracks) - 1) % THREAD_TRACKS];
        *t = ThreadTrack{};
        TlsSetValue(g_tlsTrack, t);
    }
    return t;
}

// MSM_CLK by name: the driver works without it, only without the pauses' account. Once found it
// keeps a reference, so a program that frees the library that brought it in cannot unload it
// under a request.
static void FindPauses() {
    HMODULE hClk;
    if (!g_pfnThreadPauses && GetModuleHandleExW(0, L"MSM_CLK.dll", &hClk)) {
        g_pfnThreadPauses = reinterpret_cast<PFN_CLK_THREAD_PAUSES>(
            reinterpret_cast<void*>(GetProcAddress(hClk, CLK_THREAD_PAUSES_NAME)));
        if (!g_pfnThreadPauses)
            FreeLibrary(hClk);
    }
    // The CE layer's stamps are on the time-stamp counter; without it the driver's own reads do.
    HMODULE hCe;
    if (!g_pfnDispatchClock && g_clock.tsc && GetModuleHandleExW(0, L"cecore.dll", &hCe)) {
        g_pfnDispatchClock = reinterpret_cast<PFN_HS_DISPATCH_CLOCK>(
            reinterpret_cast<void*>(GetProcAddress(hCe, HS_DISPATCH_CLOCK_NAME)));
        if (!g_pfnDispatchClock)
            FreeLibrary(hCe);
    }
}

// Whether the thread was switched out by the program's doing since its latest pause began.
static bool SwitchedByProgram(const ClkThreadPauses& p) {
    HostSwitches now;
    return g_pfnThreadPauses && HostThreadSwitches(&now) &&
           HostSwitchedByProgram(HostSwitches{p.voluntary, p.involuntary}, now);
}

static long long Ns(unsigned long long ticks) {
    return (long long)FastClockNs(g_clock, ticks);
}

static unsigned long long g_switchCheckTicks;

static BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

extern "C" __declspec(dllexport) DWORD GIO_Init(LPCWSTR, LPCVOID) {
    WireHeader* h = WireOpen();
    if (!h)
        return 0;
    WatcherStart(h);
    FindPauses();
    return GIO_DEVICE_CONTEXT;
}

extern "C" __declspec(dllexport) BOOL GIO_Deinit(DWORD) {
    return TRUE;
}

extern "C" __declspec(dllexport) DWORD GIO_Open(DWORD hDeviceContext, DWORD, DWORD) {
    if (hDeviceContext != GIO_DEVICE_CONTEXT)
        return 0;
    FindPauses();
    return (DWORD)InterlockedIncrement(&g_nOpen);
}

extern "C" __declspec(dllexport) BOOL GIO_Close(DWORD hOpenContext) {
    return hOpenContext != 0;
}

// A host stall for one request to play after it took effect, as tests ask.
static LONGLONG g_stallAfterEvent = -1;
static DWORD g_stallAfterUs;

static void StallHere(DWORD us) {
    unsigned long long start = FastClockRead(g_clock);
    while (Ns(FastClockRead(g_clock) - start) < (long long)us * 1000)
        YieldProcessor();
}

// The request; on the chip's line it leaves the thread's track to be stamped on the way out.
static __attribute__((noinline)) BOOL Request(DWORD hOpenContext, DWORD dwCode, PBYTE pBufIn,
                                              DWORD dwLenIn, ThreadTrack** pTrack) {
    // Without the CE layer's stamp of its entry, the driver's own reading starts its time.
    unsigned long long entered = g_pfnDispatchClock ? g_pfnDispatchClock() : FastClockRead(g_clock);
    WireHeader* h = WireOpen();
    if (!h || !hOpenContext)
        return Fail(ERROR_INVALID_HANDLE);
    DWORD words = dwCode == IOCTL_GIO_CONFIG                                      ? 2
                  : (dwCode == IOCTL_GIO_SET_HIGH || dwCode == IOCTL_GIO_SET_LOW) ? 1
                                                                                  : 0;
    if (!words || !pBufIn || dwLenIn != words * 4)
        return Fail(ERROR_INVALID_PARAMETER);
    // Word by word: a copy of a length known only at run time is a call into the C library.
    DWORD buf[2] = {};
    memcpy(&buf[0], pBufIn, 4);
    if (words == 2)
        memcpy(&buf[1], pBufIn + 4, 4);
    DWORD pin = buf[0];
    if (pin >= WIRE_PIN_COUNT)
        return Fail(ERROR_INVALID_PARAMETER);
    ClkThreadPauses pauses{};
    if (g_pfnThreadPauses)
        g_pfnThreadPauses(&pauses);
    WireLock(h);
    if (h->faults & GPIO_FAULT_REFUSE_ALL) {
        WireUnlock(h);
        return Fail(ERROR_GEN_FAILURE);
    }
    if (words == 1 && !h->configured[pin]) {
        WireUnlock(h);
        return Fail(ERROR_NOT_READY);
    }
    if (h->stallEvent == h->eventCount) {
        h->stallEvent = -1;
        StallHere((DWORD)h->stallUs);
    }
    if (words == 2)
        h->configured[pin] = 1;
    unsigned char kind = dwCode == IOCTL_GIO_CONFIG    ? WIRE_CONFIG
                         : dwCode == IOCTL_GIO_SET_LOW ? WIRE_SET_LOW
                                                       : WIRE_SET_HIGH;
    // The wire's time stamp is this reading's: a stall before it ends this thread's stretch in
    // the driver, one after it begins the next one in the driver too. Derived stamps of different
    // anchors, or processes, may disagree by a tick: the wire's time never runs backwards.
    unsigned long long effect = FastClockRead(g_clock);
    LONGLONG qpc = std::max(FastCounterAt(g_counter, effect), h->lastQpc);
    h->lastQpc = qpc;
    ThreadTrack* track = pin == WIRE_WATCHED_PIN ? Track() : nullptr;
    WireTiming timing{GetCurrentThreadId(), -1, 0, 0, 0, 0, 0};
    if (track && track->known) {
        // The driver's time runs from the entry into the dispatch to the driver's last reading.
        // An entry stamp that is no request's since the previous one (a call that bypassed the
        // CE layer) leaves this request's head uncounted rather than wrong.
        if (entered <= track->effect || entered > effect)
            entered = effect;
        long long headNs = Ns(effect - entered);
        long long tailNs = Ns(track->returned - track->effect);
        timing.sinceNs = Ns(effect - track->effect);
        timing.driverNs = tailNs + headNs;
        timing.pauseNs = (long long)(pauses.pausedNs - track->pauses.pausedNs);
        timing.askedNs = (long long)(pauses.askedNs - track->pauses.askedNs);
        timing.programPauseNs = (long long)(pauses.programNs - track->pauses.programNs);
        timing.programDriverNs = track->programTailNs;
        if (effect - entered > g_switchCheckTicks && SwitchedByProgram(pauses))
            timing.programDriverNs += headNs;
    }
    LONGLONG index = h->eventCount;
    WireRecordLocked(h, pin, kind, words == 2 ? buf[1] : 0, qpc, timing);
    WireUnlock(h);
    if (index == g_stallAfterEvent) {
        g_stallAfterEvent = -1;
        StallHere(g_stallAfterUs);
    }
    if (track) {
        track->effect = effect;
        track->pauses = pauses;
        track->known = true;
        track->programTailNs = 0;
    }
    *pTrack = track;
    return TRUE;
}

// The driver's last reading is taken after the request's own frame is gone, so that what
// follows it until the caller's next request is only the caller's.
extern "C" __declspec(dllexport) BOOL GIO_IOControl(DWORD hOpenContext, DWORD dwCode, PBYTE pBufIn,
                                                    DWORD dwLenIn, PBYTE, DWORD, PDWORD) {
    ThreadTrack* track = nullptr;
    BOOL ok = Request(hOpenContext, dwCode, pBufIn, dwLenIn, &track);
    if (track) {
        unsigned long long returned = FastClockRead(g_clock);
        track->returned = returned;
        if (returned - track->effect > g_switchCheckTicks && SwitchedByProgram(track->pauses))
            track->programTailNs = (unsigned long long)Ns(returned - track->effect);
    }
    return ok;
}

GPIO_BACKEND_API void GpioBackend_Reset() {
    WireHeader* h = WireOpen();
    if (!h)
        return;
    WireLock(h);
    WireBeginChange(h);
    memset(h->level, 0, sizeof h->level);
    memset(h->configured, 0, sizeof h->configured);
    h->faults = 0;
    h->eventCount = 0;
    h->eventsDropped = 0;
    h->ledLogCount = 0;
    h->ledShown = 0;
    h->violationsPrinted = 0;
    h->gapsPrinted = 0;
    h->stallEvent = -1;
    ChipReset(&h->chip, WireNowNs(h), 0);
    AccountReset(&h->account);
    WireEndChange(h);
    WireUnlock(h);
}

GPIO_BACKEND_API void GpioBackend_SetFaults(LONG faults) {
    if (WireHeader* h = WireOpen())
        InterlockedExchange(&h->faults, faults);
}

GPIO_BACKEND_API LONGLONG GpioBackend_EventCount() {
    WireHeader* h = WireOpen();
    return h ? h->eventCount : 0;
}

GPIO_BACKEND_API LONGLONG GpioBackend_GetEvents(LONGLONG first, WireEvent* out, LONGLONG max) {
    WireHeader* h = WireOpen();
    if (!h || first < 0)
        return 0;
    LONGLONG n = h->eventCount - first;
    MemoryBarrier();
    if (n > max)
        n = max;
    if (n > 0)
        memcpy(out, WireEvents(h) + first, (size_t)n * sizeof(WireEvent));
    return n > 0 ? n : 0;
}

GPIO_BACKEND_API LONGLONG GpioBackend_EventNs(LONGLONG index) {
    WireHeader* h = WireOpen();
    if (!h || index < 0 || index >= h->eventCount)
        return -1;
    return WireQpcToNs(h, WireEvents(h)[index].qpc);
}

GPIO_BACKEND_API LONGLONG GpioBackend_QpcFrequency() {
    WireHeader* h = WireOpen();
    return h ? h->qpcFrequency : 0;
}

GPIO_BACKEND_API int GpioBackend_Level(unsigned pin) {
    WireHeader* h = WireOpen();
    return h && pin < WIRE_PIN_COUNT ? h->level[pin] : -1;
}

GPIO_BACKEND_API BOOL GpioBackend_Configured(unsigned pin) {
    WireHeader* h = WireOpen();
    return h && pin < WIRE_PIN_COUNT && h->configured[pin];
}

GPIO_BACKEND_API LONG GpioBackend_Opens() {
    return g_nOpen;
}

GPIO_BACKEND_API void GpioBackend_Account(ChipModel* chip, WireAccount* account) {
    WireHeader* h = WireOpen();
    if (!h) {
        *chip = ChipModel{};
        AccountReset(account);
        return;
    }
    WireState s;
    WireSnapshot(h, &s);
    WireStateAt(&s, WireNowNs(h));
    *chip = s.chip;
    *account = s.account;
}

GPIO_BACKEND_API void GpioBackend_Chip(ChipModel* out) {
    WireAccount account;
    GpioBackend_Account(out, &account);
}

GPIO_BACKEND_API void GpioBackend_StallRequest(LONGLONG index, DWORD us) {
    WireHeader* h = WireOpen();
    if (!h)
        return;
    InterlockedExchange(&h->stallUs, (LONG)us);
    InterlockedExchange64(&h->stallEvent, index);
}

GPIO_BACKEND_API void GpioBackend_StallAfterRequest(LONGLONG index, DWORD us) {
    g_stallAfterUs = us;
    g_stallAfterEvent = index;
}

GPIO_BACKEND_API void GpioBackend_HoldLock(DWORD ms) {
    WireHeader* h = WireOpen();
    if (!h)
        return;
    WireLock(h);
    Sleep(ms);
    WireUnlock(h);
}

BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(hModule);
        g_clock = FastClockCalibrate();
        g_counter = FastCounterStart(g_clock);
        g_switchCheckTicks = (unsigned long long)(HOST_SWITCH_CHECK_NS / g_clock.nsPerTick);
        g_tlsTrack = TlsAlloc();
        FindPauses();
    }
    // On a normal exit, say what the last requests did to the LED before the process goes.
    if (reason == DLL_PROCESS_DETACH && reserved)
        if (WireHeader* h = WireOpen())
            WatcherFlush(h);
    return TRUE;
}
