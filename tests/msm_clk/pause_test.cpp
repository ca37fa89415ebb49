// clk_pause from its call to its return, timed on the time-stamp counter calibrated here over a
// far longer span than the pause's own calibration: never less than asked, at any length, and
// not grossly more.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <vector>

#include "fast_clock.h"
#include "msm_clk.h"

static constexpr DWORD CALIBRATE_MS = 200;
static constexpr int READ_TRIES = 1000;
// A sanity limit for the median, far above any busy wait's overshoot.
static constexpr double SANE_MEDIAN_OVERSHOOT_NS = 20000;

TEST(Pause, NeverReturnsBeforeTheTimeAskedAtAnyLength) {
    FastClock clock = FastClockCalibrate(CALIBRATE_MS);
    if (!clock.tsc)
        GTEST_SKIP() << "no invariant time-stamp counter to time the pauses by";
    // The cost of the two reads that time a call is no part of the pause.
    unsigned long long leastRead = ~0ull;
    for (int i = 0; i < READ_TRIES; i++) {
        unsigned long long a = __rdtsc();
        unsigned long long b = __rdtsc();
        leastRead = std::min(leastRead, b - a);
    }
    struct Case {
        unsigned us;
        int calls;
    } cases[] = {{0, 2000},  {1, 4000},  {2, 4000},  {3, 2000},
                 {10, 2000}, {100, 400}, {500, 200}, {999, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clk_pause(" << c.us << ")");
        std::vector<double> ns;
        for (int i = 0; i < c.calls; i++) {
            unsigned long long a = __rdtsc();
            clk_pause(c.us);
            unsigned long long b = __rdtsc();
            unsigned long long ticks = b - a > leastRead ? b - a - leastRead : 0;
            ns.push_back((double)ticks * 1e9 / (double)clock.hz);
        }
        std::sort(ns.begin(), ns.end());
        double asked = c.us * 1000.0;
        EXPECT_GE(ns.front(), asked) << "the shortest of " << c.calls << " calls, in ns";
        EXPECT_LT(ns[ns.size() / 2] - asked, SANE_MEDIAN_OVERSHOOT_NS) << "median overshoot, ns";
    }
}
