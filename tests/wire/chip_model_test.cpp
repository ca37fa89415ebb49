// The LED driver chip model and the account of its gaps, fed with exact synthetic timing.
#include <gtest/gtest.h>

#include <vector>

#include "chip_model.h"
#include "wire_account.h"

static constexpr long long US = 1000;

// Drives the model like the library does: pulses of 2 us low after 2 us high, then a hold.
struct Line {
    ChipModel chip;
    long long now = 0;
    Line() { ChipReset(&chip, 0, 0); }
    void Edge(int level) { ChipEdge(&chip, now, level); }
    void Wait(long long ns) {
        now += ns;
        ChipAdvance(&chip, now);
    }
    void Train(int pulses, long long lowNs = 2 * US, long long holdNs = 500 * US) {
        for (int i = 0; i < pulses; i++) {
            Wait(2 * US);
            Edge(0);
            Wait(lowNs);
            Edge(1);
        }
        Wait(holdNs);
    }
    void Trains(std::vector<int> counts) {
        for (int n : counts)
            Train(n);
    }
    void Off() {
        Edge(0);
        Wait(501 * US);
    }
};

TEST(ChipModel, OnThenEachCodeDecodesToThatCode) {
    struct Case {
        std::vector<int> trains;
        int code;
    } cases[] = {
        {{20, 8, 17, 9}, 119},
        {{20, 6, 17, 1}, 159},
        {{20, 1, 17, 1}, 239},
        {{20, 15, 17, 16}, 0},
    };
    for (const Case& c : cases) {
        Line line;
        line.Trains({20, 15, 17, 15, 19, 4});
        EXPECT_TRUE(line.chip.ledOn);
        EXPECT_EQ(line.chip.ledCode, 1);
        line.Trains(c.trains);
        EXPECT_TRUE(line.chip.ledOn);
        EXPECT_EQ(line.chip.ledCode, c.code);
        EXPECT_EQ(line.chip.violations, 0);
    }
}

TEST(ChipModel, LowForMoreThanAHoldShutsDownAndClearsRegisters) {
    Line line;
    line.Trains({20, 15, 17, 15, 19, 4, 20, 6, 17, 1});
    line.Edge(0);
    line.Wait(500 * US);
    EXPECT_TRUE(line.chip.ledOn) << "exactly 500 us low is not yet a shutdown";
    line.Wait(1 * US);
    EXPECT_FALSE(line.chip.ledOn);
    line.Trains({20, 6, 17, 1});
    EXPECT_FALSE(line.chip.ledOn) << "registers cleared: not enabled again";
}

TEST(ChipModel, FirstRisingEdgeFromShutdownCountsAsAPulse) {
    Line line;
    line.Wait(2 * US);
    line.Edge(0); // the library's first request finds the line low already
    line.Wait(2 * US);
    line.Edge(1);
    line.Train(19);
    EXPECT_TRUE(line.chip.haveAddress);
    EXPECT_EQ(line.chip.address, 20);
}

// An empty data train is only a longer hold: no edge, nothing latched, so the next burst
// becomes the data, here out of range for the high nibble, and the LED keeps its code.
TEST(ChipModel, EmptyDataTrainShiftsThePairingAndIsReported) {
    Line line;
    line.Trains({20, 15, 17, 15, 19, 4, 20, 6, 17, 1});
    line.Trains({20, 0, 17, 16});
    EXPECT_EQ(line.chip.violations, 1);
    EXPECT_EQ(line.chip.violationLog[0].kind, CHIP_BAD_DATA);
    EXPECT_EQ(line.chip.ledCode, 159);
    EXPECT_TRUE(line.chip.haveAddress);
    EXPECT_EQ(line.chip.address, 16);
}

TEST(ChipModel, TimingBreaksAreViolationsButStillCount) {
    struct Case {
        const char* what;
        long long lowNs;
        long long gapNs;
        int kind;
    } cases[] = {
        {"low pulse of 1 us", 1 * US, 2 * US, CHIP_SHORT_LOW},
        {"gap of 200 us inside a burst", 2 * US, 200 * US, CHIP_LONG_GAP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Line line;
        line.Train(3);
        line.Wait(2 * US);
        line.Edge(0);
        line.Wait(c.lowNs);
        line.Edge(1);
        line.Wait(c.gapNs);
        line.Edge(0);
        line.Wait(2 * US);
        line.Edge(1);
        line.Wait(500 * US);
        EXPECT_EQ(line.chip.violations, 1);
        EXPECT_EQ(line.chip.violationLog[0].kind, c.kind);
        EXPECT_EQ(line.chip.reg[3], 2) << "the burst was still counted";
    }
}

TEST(ChipModel, AHoldJustUnder500UsDoesNotLatch) {
    Line line;
    line.Train(3, 2 * US, 499 * US);
    EXPECT_FALSE(line.chip.haveAddress);
    line.Wait(1 * US);
    EXPECT_TRUE(line.chip.haveAddress);
    EXPECT_EQ(line.chip.address, 3);
}

// The account, fed requests with the timing their threads recorded: a level the chip cannot take
// inside a train is blamed on the share that ran over, but a level another thread's request
// ended (one caller's call after another's) is not judged at all.
TEST(WireAccount, JudgesAPeriodOnlyByTheThreadThatBeganIt) {
    struct Case {
        const char* what;
        unsigned endingThread;
        long long pauseNs, askedNs, callerNs; // of the request that ends the high
        int gaps;
        int cause; // of the gap and of the chip's violation for it
    } cases[] = {
        {"a pause ran over", 1, 300 * US, 2 * US, 0, 1, WIRE_CAUSE_PAUSE},
        {"the caller dawdled", 1, 2 * US, 2 * US, 300 * US, 1, WIRE_CAUSE_CALLER},
        {"the writer held the line on purpose", 1, 300 * US, 300 * US, 0, 0, WIRE_CAUSE_CALLER},
        {"another thread's call", 2, 2 * US, 2 * US, 300 * US, 0, WIRE_CAUSE_CALLER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChipModel chip;
        ChipReset(&chip, 0, 0);
        WireAccount a;
        AccountReset(&a);
        long long now = 0;
        auto request = [&](int level, unsigned thread, long long pause, long long asked,
                           long long caller) {
            long long driver = 200;
            now += pause + caller + driver;
            WireTiming t{thread, pause + caller + driver, driver, pause, asked};
            AccountRequest(&a, &chip, now, level, t);
        };
        request(0, 1, 0, 0, 0); // the first request of the thread: no timing yet
        for (int i = 0; i < 3; i++) {
            request(0, 1, 2 * US, 2 * US, 0);
            request(1, 1, 2 * US, 2 * US, 0);
        }
        request(0, c.endingThread, c.pauseNs, c.askedNs, c.callerNs);
        EXPECT_EQ(a.gaps, c.gaps);
        if (c.gaps) {
            EXPECT_EQ(a.gapLog[0].cause, c.cause);
        }
        ASSERT_EQ(chip.violations, 1) << "the chip still counts the gap";
        EXPECT_EQ(a.violationCause[0], c.cause);
    }
}
