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

// The counter stands still between reads and moves one count per read, so a wait's length shows
// exactly as the number of reads: the start reading, then one per count up to the first reading
// that is its counts past the start.
class Delay : public ::testing::Test {
  protected:
    void SetUp() override {
        g_pSleepTimer = (volatile DWORD*)get_virtual_address(0xAC100000, 0x1000, 1);
        ASSERT_NE(g_pSleepTimer, nullptr);
        CounterBackend_SetStepped(1000);
    }
    void TearDown() override { CounterBackend_Set(0); }
};

static long long ReadsOfAWaitOf(unsigned counts) {
    return 1 + (counts ? counts : 1);
}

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
        DelayUs(c.us);
        EXPECT_EQ(PausesSince(calls), std::vector<long long>{c.pause});
        EXPECT_EQ(CounterBackend_Reads() - reads, c.counts ? ReadsOfAWaitOf(c.counts) : 0);
    }
}

TEST_F(Delay, WaitsExactlyTheMillisecondsCountsAlsoAcrossTheWrap) {
    struct Case {
        unsigned ms;
        unsigned start; // the counter's first reading
        unsigned counts;
    } cases[] = {
        {0, 1000, 0},        {1, 1000, 32},        {2, 1000, 65},        {10, 1000, 327},
        {1000, 1000, 32768}, {1, 0xFFFFFFF0u, 32}, {2, 0xFFFFFFFFu, 65}, {10, 0xFFFFFF00u, 327},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ms << " ms from " << c.start);
        CounterBackend_SetStepped(c.start);
        long long reads = CounterBackend_Reads();
        WaitSleepTicks(c.ms);
        EXPECT_EQ(CounterBackend_Reads() - reads, ReadsOfAWaitOf(c.counts));
    }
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
