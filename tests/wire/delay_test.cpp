// The busy-wait delay: how a request splits between clk_pause and the 32,768 Hz counter.
#include <gtest/gtest.h>

#include <vector>

#include "clk_backend.h"
#include "counter_backend.h"
#include "flash_internal.h"

static std::vector<long long> PausesSince(long long first) {
    std::vector<long long> v;
    for (long long i = first; i < ClkBackend_Calls(); i++)
        v.push_back(ClkBackend_Argument(i));
    return v;
}

class Delay : public ::testing::Test {
  protected:
    void SetUp() override {
        g_pSleepTimer = (volatile DWORD*)get_virtual_address(0xAC100000, 0x1000, 1);
        ASSERT_NE(g_pSleepTimer, nullptr);
    }
};

TEST_F(Delay, SplitsTheSubMillisecondPartFirstThenWholeMilliseconds) {
    struct Case {
        unsigned us;
        long long pause;
        unsigned counts; // on the counter; 0: the counter is not read
    } cases[] = {
        {0, 0, 0},     {2, 2, 0},     {500, 500, 0},   {999, 999, 0},
        {1000, 0, 32}, {1001, 1, 32}, {2500, 500, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us);
        long long calls = ClkBackend_Calls(), reads = CounterBackend_Reads();
        unsigned start = CounterBackend_Now();
        DelayUs(c.us);
        unsigned elapsed = CounterBackend_Now() - start;
        EXPECT_EQ(PausesSince(calls), std::vector<long long>{c.pause});
        if (c.counts == 0) {
            EXPECT_EQ(CounterBackend_Reads(), reads);
        } else {
            // The first reading may fall just before a count: one count short at most.
            EXPECT_GE(elapsed, c.counts - 1);
            EXPECT_GE(CounterBackend_Reads() - reads, 2);
        }
    }
}

TEST_F(Delay, ZeroMillisecondsReadsTheCounterTwice) {
    long long reads = CounterBackend_Reads();
    WaitSleepTicks(0);
    EXPECT_EQ(CounterBackend_Reads() - reads, 2);
}

TEST_F(Delay, WaitAcrossTheCounterWrapEndsAfterItsCounts) {
    CounterBackend_Set(0xFFFFFFF0u);
    unsigned start = CounterBackend_Now();
    WaitSleepTicks(1);
    unsigned elapsed = CounterBackend_Now() - start;
    EXPECT_GE(elapsed, 31u);
    EXPECT_LT(elapsed, 32768u * 10) << "a wrap must not make the wait run for 2^32 counts";
}

TEST(DelayWithoutCounter, MillisecondsBeforeTheCounterIsMappedStillWait) {
    g_pSleepTimer = NULL;
    LARGE_INTEGER f, a, b;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&a);
    DelayUs(2000);
    QueryPerformanceCounter(&b);
    EXPECT_GE((b.QuadPart - a.QuadPart) * 1000000 / f.QuadPart, 2000);
}
