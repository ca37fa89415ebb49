// Test backend of MSM_CLK: what the program asked clk_pause for, where each thread's pauses
// went, and a stall to inject into one pause.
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
// The calling thread's pauses so far, in ns: how long they took (each from its first clock reading
// to the one that ended its wait; what follows that reading is one store), how long they were
// asked to take, and how much of their overrun the program's own scheduling took
// (the thread was switched out while time-shared, or suspended); with the thread's count of
// switches as its latest pause began. The GPIO driver finds it by name, so it needs no import of
// this library.
struct ClkThreadPauses {
    unsigned long long pausedNs;
    unsigned long long askedNs;
    unsigned long long programNs;
    long long voluntary, involuntary; // switches so far as the latest pause began
};
CLK_BACKEND_API void ClkBackend_ThreadPauses(ClkThreadPauses* out);
#define CLK_THREAD_PAUSES_NAME "ClkBackend_ThreadPauses"
typedef void (*PFN_CLK_THREAD_PAUSES)(ClkThreadPauses*);
// How far the busy wait's clock rate, measured at load, may be off: pauses are lengthened by
// that fraction.
CLK_BACKEND_API double ClkBackend_RateError();
// Call `index` (as ClkBackend_Calls counts them) spins `us` longer, as a host stall inside it
// would; one call at a time.
CLK_BACKEND_API void ClkBackend_StallPause(long long index, unsigned int us);
