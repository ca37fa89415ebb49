// Reads GPIO 159 back from the handset's wire capture: requests, pulses and trains.
//
// Trains are delimited by the library's holds as the vendor pause saw them (a clk_pause of
// 500 us), not by gaps on the wire: a thread preempted in mid-train leaves a long gap too, and a
// test must tell the two apart on a loaded machine.
#pragma once

#include <windows.h>

#include <vector>

#include "clk_backend.h"
#include "gpio_backend.h"

constexpr double TRAIN_HOLD_US = 500.0;
constexpr double PULSE_WAIT_US = 2.0;

struct WireTrain {
    int pulses = 0;            // SET_HIGH requests (from a low line the first is a rising edge)
    double lastHighUs = -1;    // its last SET_HIGH
    std::vector<double> lowUs; // width of each low pulse
};

struct WireCapture {
    std::vector<WireEvent> events; // pin 159 only
    std::vector<WireTrain> trains; // one per hold, in order, empty ones included
    std::vector<double> holdUs;    // line unchanged from each train's last request to the next
    int configs = 0;
    int finalLevel = 0;
};

inline double WireUs(LONGLONG qpc, LONGLONG freq) {
    return qpc * 1e6 / (double)freq;
}

struct WireMark {
    LONGLONG wireFirst;
    long long pausesFirst;
};

// Where a test's calls begin.
inline WireMark MarkWire() {
    return {GpioBackend_EventCount(), ClkBackend_Calls()};
}

inline WireCapture ReadWire(WireMark from = {0, 0}) {
    WireCapture c;
    LONGLONG n = GpioBackend_EventCount() - from.wireFirst;
    std::vector<WireEvent> all(n > 0 ? (size_t)n : 0);
    if (n > 0)
        all.resize((size_t)GpioBackend_GetEvents(from.wireFirst, all.data(), n));
    for (const WireEvent& e : all)
        if (e.pin == WIRE_WATCHED_PIN)
            c.events.push_back(e);
    std::vector<LONGLONG> holds;
    for (long long i = from.pausesFirst; i < ClkBackend_Calls(); i++)
        if (ClkBackend_Argument(i) == (long long)TRAIN_HOLD_US)
            holds.push_back(ClkBackend_Started(i));
    LONGLONG freq = GpioBackend_QpcFrequency();
    size_t e = 0;
    double lowSince = -1;
    for (size_t h = 0; h < holds.size(); h++) {
        WireTrain t;
        double lastRequest = -1;
        for (; e < c.events.size() && c.events[e].qpc <= holds[h]; e++) {
            const WireEvent& ev = c.events[e];
            double us = WireUs(ev.qpc, freq);
            lastRequest = us;
            c.finalLevel = ev.level;
            if (ev.kind == WIRE_CONFIG) {
                c.configs++;
            } else if (ev.kind == WIRE_SET_LOW) {
                lowSince = us;
            } else {
                t.pulses++;
                t.lastHighUs = us;
                if (lowSince >= 0)
                    t.lowUs.push_back(us - lowSince);
                lowSince = -1;
            }
        }
        c.trains.push_back(t);
        if (lastRequest >= 0 && e < c.events.size())
            c.holdUs.push_back(WireUs(c.events[e].qpc, freq) - lastRequest);
    }
    for (; e < c.events.size(); e++)
        c.finalLevel = c.events[e].level;
    return c;
}

inline std::vector<int> PulseCounts(const WireCapture& c) {
    std::vector<int> v;
    for (const WireTrain& t : c.trains)
        v.push_back(t.pulses);
    return v;
}
