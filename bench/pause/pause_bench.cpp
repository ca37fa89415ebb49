// clk_pause against the time it was asked for: each call timed from before the call to after its
// return on the time-stamp counter, calibrated here over a longer span than the pause's own.
// Prints the overshoot (min, median, p99) per asked length and any call that returned early.
//   pause_bench.exe [CALLS]
#include <windows.h>

#include <algorithm>
#include <stdio.h>
#include <stdlib.h>
#include <vector>

#include "clk_backend.h"
#include "fast_clock.h"
#include "host_sched.h"
#include "msm_clk.h"

static constexpr int DEFAULT_CALLS = 4000;
static constexpr DWORD CALIBRATE_MS = 200;
static constexpr DWORD REST_MS = 50;

static double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[(size_t)(p * (v.size() - 1) + 0.5)];
}

int main(int argc, char** argv) {
    int calls = argc > 1 ? atoi(argv[1]) : DEFAULT_CALLS;
    if (calls <= 0)
        return 1;
    FastClock clock = FastClockCalibrate(CALIBRATE_MS);
    if (!clock.tsc) {
        printf("no invariant time-stamp counter: nothing to measure against\n");
        return 1;
    }
    printf("clk_pause calibration: counter %.4f GHz, rate known to %.1e (pauses lengthened by "
           "that)\n",
           clock.hz / 1e9, ClkBackend_RateError());
    std::vector<double> qpcNs, tscNs;
    for (int i = 0; i < calls; i++) {
        LARGE_INTEGER t;
        unsigned long long a = __rdtsc();
        QueryPerformanceCounter(&t);
        unsigned long long b = __rdtsc();
        unsigned long long c = __rdtsc();
        qpcNs.push_back((double)(b - a) * 1e9 / (double)clock.hz);
        tscNs.push_back((double)(c - b) * 1e9 / (double)clock.hz);
    }
    printf("one clock read: performance counter median %.1f ns, time-stamp counter %.1f ns\n",
           Percentile(qpcNs, 0.5), Percentile(tscNs, 0.5));
    bool realTime = HostSetScheduler(HOST_SCHED_FIFO);
    printf("clk_pause, %d calls each, %s, overshoot = call to return less the time asked\n", calls,
           realTime ? "real-time thread" : "time-shared thread (real-time refused)");
    const unsigned asked[] = {1, 2, 10, 500};
    for (unsigned us : asked) {
        std::vector<double> over;
        int early = 0;
        double shortestNs = 1e18;
        int n = us >= 100 ? calls / 10 : calls;
        for (int i = 0; i < n; i++) {
            unsigned long long a = __rdtsc();
            clk_pause(us);
            unsigned long long b = __rdtsc();
            double ns = (double)(b - a) * 1e9 / (double)clock.hz;
            over.push_back(ns - us * 1000.0);
            early += ns < us * 1000.0;
            shortestNs = std::min(shortestNs, ns);
        }
        printf("clk_pause(%3u)   overshoot min %6.1f  median %6.1f  p99 %8.1f ns   early %d of %d"
               " (shortest %.1f ns)\n",
               us, Percentile(over, 0), Percentile(over, 0.5), Percentile(over, 0.99), early, n,
               shortestNs);
        // A real-time thread that keeps a CPU too long is stopped by the kernel for a while.
        Sleep(REST_MS);
    }
    HostSetScheduler(HOST_SCHED_OTHER);
    return 0;
}
