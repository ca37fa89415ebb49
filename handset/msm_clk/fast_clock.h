// A clock for busy waits and for timing the pulse path. Where the processor's time-stamp counter
// runs at a constant rate it is that counter (a read costs nanoseconds; the performance counter
// is a call into Wine of nearly 100 ns), calibrated once against the performance counter;
// elsewhere it is the performance counter itself.
#pragma once

#include <windows.h>

#include <cpuid.h>
#include <x86intrin.h>

struct FastClock {
    bool tsc;
    unsigned long long hz;
    // How far the measured rate may lie from the performance counter's, as a fraction.
    double rateError = 0;
    // 1e9 / hz: a conversion on the pulse path multiplies rather than divides.
    double nsPerTick = 0;
};

inline unsigned long long FastClockRead(const FastClock& c) {
    if (c.tsc)
        return __rdtsc();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (unsigned long long)t.QuadPart;
}

// Through signed integers, one instruction each way where unsigned ones take a branch: no span
// comes near 2^63 ticks.
inline unsigned long long FastClockNs(const FastClock& c, unsigned long long ticks) {
    return (unsigned long long)(long long)((double)(long long)ticks * c.nsPerTick);
}

inline FastClock FastClockOf(bool tsc, unsigned long long hz, double rateError = 0) {
    return FastClock{tsc, hz, rateError, 1e9 / (double)hz};
}

// A time-stamp counter reading taken together with a performance counter reading: of up to
// `tries`, the one whose two counter reads lie closest, so a stall of the host between them does
// not skew the pair; it stops early at a pair no wider than `enough` ticks. Returns the pair's
// width in time-stamp ticks.
inline unsigned long long FastClockTightestPair(int tries, unsigned long long enough,
                                                unsigned long long* tsc, LONGLONG* qpc) {
    unsigned long long best = ~0ull;
    for (int i = 0; i < tries && best > enough; i++) {
        unsigned long long before = __rdtsc();
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        unsigned long long after = __rdtsc();
        if (after - before < best) {
            best = after - before;
            *tsc = before + best / 2;
            *qpc = t.QuadPart;
        }
    }
    return best;
}

// The tightest of 16 pairs. Returns how many time-stamp ticks the pair's reading may be off.
inline unsigned long long FastClockPair(unsigned long long* tsc, LONGLONG* qpc) {
    return FastClockTightestPair(16, 0, tsc, qpc) / 2 + 1;
}

// Spins for `calibrateMs` to measure the time-stamp counter's rate; a stall of the host in
// between does not matter, both counters run on through it.
inline FastClock FastClockCalibrate(DWORD calibrateMs = 2) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    unsigned a, b, c, d;
    bool invariant = __get_cpuid(0x80000007, &a, &b, &c, &d) && (d & (1u << 8));
    if (!invariant)
        return FastClockOf(false, (unsigned long long)f.QuadPart);
    unsigned long long tsc0 = 0, tsc1 = 0;
    LONGLONG qpc0 = 0, qpc1 = 0;
    unsigned long long off = FastClockPair(&tsc0, &qpc0);
    LARGE_INTEGER now;
    do
        QueryPerformanceCounter(&now);
    while (now.QuadPart - qpc0 < f.QuadPart * (LONGLONG)calibrateMs / 1000);
    off += FastClockPair(&tsc1, &qpc1);
    if (tsc1 <= tsc0 + off || qpc1 <= qpc0 + 1)
        return FastClockOf(false, (unsigned long long)f.QuadPart);
    double hz = (double)(tsc1 - tsc0) * (double)f.QuadPart / (double)(qpc1 - qpc0);
    // Each performance counter reading is truncated to its tick, so the span is known to one
    // tick; each time-stamp reading to half its pair's window.
    double error = 1.0 / (double)(qpc1 - qpc0) + (double)off / (double)(tsc1 - tsc0);
    return FastClockOf(true, (unsigned long long)hz, error);
}

// Performance-counter readings derived from the fast clock, for stamps that must be in the
// counter's units where a counter read costs too much. Anchored to a counter reading every
// ANCHOR_US, at the rate measured since the first anchor once that span is long enough to beat
// the calibration's, and from then on every SETTLED_ANCHOR_US (a rate measured over 50 ms is
// off by a few parts in a million: nanoseconds over a millisecond). Between anchors the derived
// reading is off by the rate's error over that span. Not thread-safe: its user serializes the
// reads.
struct FastCounter {
    FastClock clock;
    unsigned long long firstTsc, tsc; // the first and the latest anchor
    LONGLONG firstQpc, qpc;
    // Counter ticks per fast-clock tick as a binary fraction over 2^64 (the fast clock is the
    // faster): on the request path a multiplication of integers, not three conversions.
    unsigned long long qpcPerTickQ64;
    unsigned long long anchorTicks, rateSpanTicks;
    // A pair read this tight is an anchor at once; one wider than the stalled bound is none.
    unsigned long long widestPair, stalledPair;
};

static constexpr unsigned long long FAST_COUNTER_ANCHOR_US = 250;
static constexpr unsigned long long FAST_COUNTER_SETTLED_ANCHOR_US = 1000;
static constexpr unsigned long long FAST_COUNTER_RATE_SPAN_MS = 50;
static constexpr int FAST_COUNTER_TRIES = 4;

static constexpr double FAST_COUNTER_Q64 = 18446744073709551616.0; // 2^64

inline unsigned long long FastCounterRateQ64(double qpcPerTick) {
    return (unsigned long long)(qpcPerTick * FAST_COUNTER_Q64);
}

inline FastCounter FastCounterStart(const FastClock& clock) {
    FastCounter c{};
    c.clock = clock;
    if (!clock.tsc)
        return c;
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    unsigned long long half = FastClockPair(&c.tsc, &c.qpc);
    c.firstTsc = c.tsc;
    c.firstQpc = c.qpc;
    c.qpcPerTickQ64 = FastCounterRateQ64((double)f.QuadPart / (double)clock.hz);
    c.anchorTicks = clock.hz * FAST_COUNTER_ANCHOR_US / 1000000;
    c.rateSpanTicks = clock.hz * FAST_COUNTER_RATE_SPAN_MS / 1000;
    c.widestPair = 3 * half;
    c.stalledPair = clock.hz / 1000000;
    return c;
}

// The derived counter reading at `now`, a reading of the counter's fast clock; where that clock
// is the performance counter itself, `now` is the reading.
inline LONGLONG FastCounterAt(FastCounter& c, unsigned long long now) {
    if (!c.clock.tsc)
        return (LONGLONG)now;
    if (now - c.tsc >= c.anchorTicks) {
        // The tightest of a few pair reads: a reference window from load time that a process's
        // later reads never meet must not leave the anchor to go stale.
        unsigned long long tsc = 0;
        LONGLONG qpc = 0;
        unsigned long long tightest =
            FastClockTightestPair(FAST_COUNTER_TRIES, c.widestPair, &tsc, &qpc);
        // All of them stalled: the next request tries again.
        if (tightest <= c.stalledPair) {
            c.tsc = tsc;
            c.qpc = qpc;
            if (c.tsc - c.firstTsc >= c.rateSpanTicks) {
                c.qpcPerTickQ64 =
                    FastCounterRateQ64((double)(c.qpc - c.firstQpc) / (double)(c.tsc - c.firstTsc));
                c.anchorTicks = c.clock.hz * FAST_COUNTER_SETTLED_ANCHOR_US / 1000000;
            }
        }
    }
    // A counter reading lies anywhere within its tick: the anchor's instant is half a tick on.
    // The shift rounds toward minus infinity, as a reading taken before the anchor must.
    __int128 ticks =
        (__int128)(long long)(now - c.tsc) * (__int128)c.qpcPerTickQ64 + ((__int128)1 << 63);
    return c.qpc + (LONGLONG)(ticks >> 64);
}
