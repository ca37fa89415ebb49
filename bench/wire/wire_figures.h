// What the wire benchmarks share: the library's trace lines out of the way, the host's own stall
// rate as a plain spinning thread sees it, the gaps inside trains with their causes, and the
// chip's violations split by cause.
#pragma once

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include "gpio_backend.h"
#include "host_sched.h"

typedef int(WINAPI* PFN_ENABLE)(int);
typedef int(WINAPI* PFN_DEGREE)(unsigned int);

inline double NowUs() {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return t.QuadPart * 1e6 / f.QuadPart;
}

inline double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[(size_t)(p * (v.size() - 1) + 0.5)];
}

// The library's trace lines go to a file while it lives: Wine's NUL device costs 0.5 ms a line.
class TraceToFile {
  public:
    TraceToFile() {
        fflush(stdout);
        saved_ = _dup(1);
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        path_ = std::string(dir) + "wire_bench_stdout." + std::to_string(GetCurrentProcessId());
        fd_ = _open(path_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC, 0644);
        _dup2(fd_, 1);
    }
    ~TraceToFile() {
        fflush(stdout);
        _dup2(saved_, 1);
        _close(saved_);
        _close(fd_);
        DeleteFileA(path_.c_str());
    }

  private:
    int saved_ = -1, fd_ = -1;
    std::string path_;
};

struct NativeStalls {
    double seconds = 0;
    long stalls = 0;   // reads of the clock more than 100 us apart
    long over10ms = 0; // of which more than 10 ms
    double maxUs = 0;
    bool realTime = false;
    double PerSecond() const { return seconds > 0 ? stalls / seconds : 0; }
};

// The calling thread at real-time priority doing nothing but read the clock for `us`: every gap
// between two reads is the host's.
inline void SpinNative(NativeStalls& n, double us) {
    n.realTime = HostSetScheduler(HOST_SCHED_FIFO);
    double start = NowUs(), last = start;
    while (last - start < us) {
        double now = NowUs();
        double gap = now - last;
        if (gap > 100) {
            n.stalls++;
            n.over10ms += gap > 10000;
            n.maxUs = std::max(n.maxUs, gap);
        }
        last = now;
    }
    n.seconds += (last - start) / 1e6;
    HostSetScheduler(HOST_SCHED_OTHER);
}

// In slices with a rest between them: a real-time thread that keeps a CPU for more than 95 % of
// a second is stopped by the kernel for the rest of it, which is no stall of the host.
inline void MeasureNativeStalls(NativeStalls& n, double seconds) {
    static constexpr double SLICE_US = 400000;
    static constexpr DWORD REST_MS = 100;
    for (double until = n.seconds + seconds; n.seconds < until;) {
        SpinNative(n, SLICE_US);
        Sleep(REST_MS);
    }
}

inline void PrintNativeStalls(const NativeStalls& n) {
    printf("%-34s %.1f a second (%ld in %.1f s, %ld over 10 ms, longest %.0f us)%s\n",
           "native stalls over 100 us", n.PerSecond(), n.stalls, n.seconds, n.over10ms, n.maxUs,
           n.realTime ? "" : ", not real-time");
}

// A high stretch between two pulses of one train, as long as the chip would ever notice.
struct TrainGap {
    size_t call; // which of the marked calls
    int train;   // within the call
    int pulse;   // the gap follows this pulse (0-based)
    double widthUs;
    int cause;
    double pauseOverUs, driverUs, callerUs;
};

// `calls` marks where each call's requests begin (event numbers, in order); trains are told
// apart by the holds their writers asked for. `highUs` gets how long the line was high between
// two pulses of a train in all: where a host stall becomes a violation.
inline std::vector<TrainGap> GapsInTrains(const std::vector<LONGLONG>& calls, double overUs,
                                          double* highUs = nullptr) {
    std::vector<TrainGap> gaps;
    if (calls.empty())
        return gaps;
    LONGLONG last = GpioBackend_EventCount();
    std::vector<WireEvent> ev((size_t)std::max<LONGLONG>(last - calls[0], 0));
    ev.resize((size_t)GpioBackend_GetEvents(calls[0], ev.data(), (LONGLONG)ev.size()));
    double freq = (double)GpioBackend_QpcFrequency();
    size_t call = 0;
    int train = 0, pulse = 0;
    const WireEvent* high = nullptr;
    double exposed = 0;
    for (size_t i = 0; i < ev.size(); i++) {
        const WireEvent& e = ev[i];
        if (e.pin != WIRE_WATCHED_PIN)
            continue;
        if (call + 1 < calls.size() && calls[0] + (LONGLONG)i >= calls[call + 1]) {
            call++;
            train = pulse = 0;
            high = nullptr;
        }
        if (e.kind == WIRE_SET_HIGH) {
            high = &e;
            continue;
        }
        if (e.kind != WIRE_SET_LOW || !high)
            continue;
        WireTiming t = WireEventTiming(e);
        if (e.sinceNs != WIRE_NO_TIME && t.askedNs >= CHIP_MAX_GAP_NS) {
            if (pulse > 0)
                train++;
            pulse = 0;
        } else {
            double width = (e.qpc - high->qpc) * 1e6 / freq;
            exposed += width;
            if (width > overUs) {
                long long pauseOver, caller;
                int cause = WireBlame(t, &pauseOver, &caller);
                gaps.push_back({call, train, pulse, width, cause, pauseOver / 1e3, t.driverNs / 1e3,
                                caller / 1e3});
            }
            pulse++;
        }
        high = nullptr;
    }
    if (highUs)
        *highUs = exposed;
    return gaps;
}

// The violations by cause, and how many host stalls the native rate predicts over `highUs` of
// line high inside trains.
inline void PrintViolations(long long calls, const NativeStalls& native, double highUs) {
    ChipModel chip;
    WireAccount a;
    GpioBackend_Account(&chip, &a);
    printf("%-34s %lld in %lld calls (%.2f per 1,000)\n", "protocol violations", chip.violations,
           calls, chip.violations * 1000.0 / calls);
    for (int c : {WIRE_CAUSE_PAUSE, WIRE_CAUSE_DRIVER, WIRE_CAUSE_CALLER, WIRE_CAUSE_SENT})
        printf("  %-32s %lld (%.2f per 1,000)\n", WireCauseName(c), a.violationsByCause[c],
               a.violationsByCause[c] * 1000.0 / calls);
    printf("  %-32s %.1f (%.1f per 1,000), %.2f s high inside trains\n",
           "predicted by the native rate", native.PerSecond() * highUs / 1e6,
           native.PerSecond() * highUs / 1e3 / calls, highUs / 1e6);
    char silent[200];
    WireSilentGapSummary(a, silent, sizeof silent);
    if (*silent)
        printf("%-34s %s\n", "with no violation of their own", silent);
}

// The gaps of GapsInTrains, counted by where their time went.
inline void PrintGapsByCause(const std::vector<TrainGap>& gaps) {
    int byCause[WIRE_CAUSE_COUNT] = {};
    for (const TrainGap& g : gaps)
        byCause[g.cause]++;
    printf("%-34s %zu: %d host stalls inside a pause, %d inside the driver, %d the caller's\n",
           "gaps over 50 us inside trains", gaps.size(), byCause[WIRE_CAUSE_PAUSE],
           byCause[WIRE_CAUSE_DRIVER], byCause[WIRE_CAUSE_CALLER]);
}

// The library's two exports, bound as a program binds them; false when either is missing.
inline bool BindFlash(PFN_ENABLE& enable, PFN_DEGREE& degree) {
    HMODULE lib = LoadLibraryW(L"ZorvikLib.dll");
    if (!lib)
        return false;
    enable = (PFN_ENABLE)(void*)GetProcAddress(lib, "EnableFlashLight");
    degree = (PFN_DEGREE)(void*)GetProcAddress(lib, "SetFlashLightDegree");
    return enable && degree;
}
