// The wire as it is shared between every process of the handset: pin state, the chip model, the
// account of where the writers' time went, and the capture of every GPIO request, all in one
// file mapping so that a crash loses nothing.
//
// Only the GPIO driver's requests write it, under a lock that only writers take. Observers (the
// watcher, the LED panel, capture readers) never stop a writer: they copy the state under a
// sequence counter and retry when a writer changed it meanwhile, and read requests only below
// the published count.
#pragma once

#include <windows.h>
#include "chip_model.h"
#include "wire_account.h"

enum WireEventKind : unsigned char { WIRE_CONFIG = 1, WIRE_SET_LOW = 2, WIRE_SET_HIGH = 3 };

constexpr unsigned WIRE_NO_TIME = 0xFFFFFFFFu;

// One GPIO request that took effect, stamped with the performance counter, and how its thread
// spent the time since its own previous request on the pin (ns, saturated; WIRE_NO_TIME for the
// thread's first request).
struct WireEvent {
    LONGLONG qpc;
    unsigned short pin;
    unsigned char kind;  // WireEventKind
    unsigned char level; // line level after the request
    unsigned int arg;    // configuration word of WIRE_CONFIG
    unsigned int thread;
    unsigned int sinceNs;  // since the previous request took effect
    unsigned int driverNs; // of that, inside the driver (its tail and this request's head)
    unsigned int pauseNs;  // inside clk_pause
    unsigned int askedNs;  // what those pauses were asked for
    // Of the pauses' overrun and of driverNs, what the program's own scheduling took: the thread
    // was switched out while time-shared, or suspended.
    unsigned int programPauseNs;
    unsigned int programDriverNs;
};

constexpr unsigned WIRE_MAGIC = 0x3457525Au; // "ZRW4"
constexpr unsigned WIRE_PIN_COUNT = 256;
constexpr unsigned WIRE_WATCHED_PIN = 159;
constexpr unsigned WIRE_LED_LOG_SIZE = 1024;

struct WireLedChange {
    LONGLONG qpc;
    int on;
    int code;
};

struct WireHeader {
    volatile LONG magic;
    volatile LONG lock; // writers only
    volatile LONG seq;  // odd while a writer changes what follows
    LONGLONG qpcFrequency;
    LONGLONG qpcStart;
    unsigned char level[WIRE_PIN_COUNT];
    unsigned char configured[WIRE_PIN_COUNT];
    volatile LONG faults;
    ChipModel chip;
    WireAccount account;
    volatile LONG ledLogCount;
    WireLedChange ledLog[WIRE_LED_LOG_SIZE];
    // What the watchers have said so far: the LED log entries taken, and the LED state shown.
    volatile LONGLONG ledShown;
    volatile LONG violationsPrinted;
    volatile LONGLONG gapsPrinted;
    // A request to stall inside the driver, as a host stall there would (tests).
    volatile LONGLONG stallEvent;
    volatile LONG stallUs;
    // The latest request's time stamp.
    LONGLONG lastQpc;
    LONGLONG capacity;
    volatile LONGLONG eventCount;
    volatile LONGLONG eventsDropped;
    // WireEvent events[capacity] follow the header.
};

inline WireEvent* WireEvents(WireHeader* h) {
    return reinterpret_cast<WireEvent*>(h + 1);
}

inline const WireEvent* WireEvents(const WireHeader* h) {
    return reinterpret_cast<const WireEvent*>(h + 1);
}

// Wine's performance counter runs at 10 MHz.
static constexpr LONGLONG WIRE_WHOLE_NS_QPC_HZ = 10000000;

inline LONGLONG WireQpcToNs(const WireHeader* h, LONGLONG qpc) {
    LONGLONG d = qpc - h->qpcStart;
    // Every request converts its stamp: at a whole number of nanoseconds a tick that is one
    // multiplication instead of two divisions, with the same result.
    if (h->qpcFrequency == WIRE_WHOLE_NS_QPC_HZ)
        return d * (1000000000LL / WIRE_WHOLE_NS_QPC_HZ);
    return d / h->qpcFrequency * 1000000000LL +
           d % h->qpcFrequency * 1000000000LL / h->qpcFrequency;
}

inline size_t WireMappingSize(LONGLONG capacity) {
    return sizeof(WireHeader) + static_cast<size_t>(capacity) * sizeof(WireEvent);
}

inline WireTiming WireEventTiming(const WireEvent& e) {
    WireTiming t{};
    t.thread = e.thread;
    t.sinceNs = e.sinceNs == WIRE_NO_TIME ? -1 : (long long)e.sinceNs;
    t.driverNs = e.driverNs;
    t.pauseNs = e.pauseNs;
    t.askedNs = e.askedNs;
    t.programPauseNs = e.programPauseNs;
    t.programDriverNs = e.programDriverNs;
    return t;
}

// What an observer copies of the shared state.
struct WireState {
    ChipModel chip;
    WireAccount account;
    LONG ledLogCount;
    LONGLONG eventCount;
};

// Copies the state as one writer left it. A writer that died halfway leaves the counter odd;
// after a tenth of a second the copy is taken as it is, and false says it may be torn.
inline bool WireSnapshot(const WireHeader* h, WireState* out) {
    static constexpr DWORD GIVE_UP_MS = 100;
    DWORD start = 0;
    for (unsigned tries = 1;; tries++) {
        LONG before = h->seq;
        MemoryBarrier();
        out->chip = h->chip;
        out->account = h->account;
        out->ledLogCount = h->ledLogCount;
        out->eventCount = h->eventCount;
        MemoryBarrier();
        if (!(before & 1) && h->seq == before)
            return true;
        YieldProcessor();
        if (tries % 1024 == 0) {
            DWORD now = GetTickCount();
            if (!start)
                start = now;
            else if (now - start > GIVE_UP_MS)
                return false;
            Sleep(0);
        }
    }
}

// The chip and its account as of `ns`: latches and shutdowns that fell due since the last
// request, applied to the copy only.
inline void WireStateAt(WireState* s, LONGLONG ns) {
    if (ns > s->chip.lineSince)
        AccountAdvance(&s->account, &s->chip, ns);
}
