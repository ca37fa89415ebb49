// The wire as it is shared between every process of the handset: pin state, the chip model and
// the capture of every GPIO request, all in one file mapping so that a crash loses nothing.
#pragma once

#include <windows.h>
#include "chip_model.h"

enum WireEventKind : unsigned char { WIRE_CONFIG = 1, WIRE_SET_LOW = 2, WIRE_SET_HIGH = 3 };

// One GPIO request that took effect, stamped with the performance counter.
struct WireEvent {
    LONGLONG qpc;
    unsigned short pin;
    unsigned char kind;  // WireEventKind
    unsigned char level; // line level after the request
    unsigned int arg;    // configuration word of WIRE_CONFIG
};

constexpr unsigned WIRE_MAGIC = 0x5A57524Eu; // "ZWRN"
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
    volatile LONG lock;
    LONGLONG qpcFrequency;
    LONGLONG qpcStart;
    unsigned char level[WIRE_PIN_COUNT];
    unsigned char configured[WIRE_PIN_COUNT];
    volatile LONG faults;
    ChipModel chip;
    volatile LONG ledLogCount;
    volatile LONG ledLogPrinted;
    WireLedChange ledLog[WIRE_LED_LOG_SIZE];
    volatile LONG violationsPrinted;
    LONGLONG capacity;
    volatile LONGLONG eventCount;
    volatile LONGLONG eventsDropped;
    // WireEvent events[capacity] follow the header.
};

inline WireEvent* WireEvents(WireHeader* h) {
    return reinterpret_cast<WireEvent*>(h + 1);
}

inline LONGLONG WireQpcToNs(const WireHeader* h, LONGLONG qpc) {
    LONGLONG d = qpc - h->qpcStart;
    return d / h->qpcFrequency * 1000000000LL +
           d % h->qpcFrequency * 1000000000LL / h->qpcFrequency;
}

inline size_t WireMappingSize(LONGLONG capacity) {
    return sizeof(WireHeader) + static_cast<size_t>(capacity) * sizeof(WireEvent);
}
