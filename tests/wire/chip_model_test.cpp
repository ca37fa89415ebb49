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

// Each of the chip's limits, a hair to either side: a gap past 100 us inside a burst, a latch
// at 500 us of high, a shutdown past 500 us of low, a low pulse of less than 2 us.
TEST(ChipModel, EachLimitHoldsToTheNanosecond) {
    struct Case {
        const char* what;
        long long lowNs, highNs; // the low, then the high after it, inside a three-pulse burst
        long long violations;
        bool latched;
    } cases[] = {
        {"a gap of 100 us", 2 * US, 100 * US, 0, false},
        {"a gap of 100.001 us", 2 * US, 100 * US + 1, 1, false},
        {"a gap of 119 us", 2 * US, 119 * US, 1, false},
        {"a high of 499.999 us", 2 * US, 500 * US - 1, 1, false},
        {"a high of 500 us: latched, no gap", 2 * US, 500 * US, 0, true},
        {"a low of 2 us", 2 * US, 2 * US, 0, false},
        {"a low of 1.999 us", 2 * US - 1, 2 * US, 1, false},
        {"a low of 500 us", 500 * US, 2 * US, 0, false},
        {"a low of 500.001 us", 500 * US + 1, 2 * US, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Line line;
        line.Train(2, 2 * US, 2 * US);
        line.Edge(0);
        line.Wait(c.lowNs);
        bool poweredThrough = line.chip.powered;
        line.Edge(1);
        line.Wait(c.highNs);
        EXPECT_EQ(line.chip.haveAddress != 0, c.latched);
        line.Edge(0);
        EXPECT_EQ(line.chip.violations, c.violations);
        EXPECT_EQ(poweredThrough, c.lowNs <= CHIP_SHUTDOWN_NS) << "shut down";
        // A burst the high did not latch goes on counting; one it latched starts again, and so
        // does one a shutdown cleared.
        EXPECT_EQ(line.chip.edges, c.latched ? 0 : (poweredThrough ? 3 : 1));
    }
}

// The account, fed requests with the timing their threads recorded. A level the chip cannot take
// inside a train is the host's (a pause or the driver) only if, without the host's share, it
// would have fitted; else it is the caller's, as is any time the program's own scheduling took.
// A low the writer asked to outlast the shutdown time is a shutdown it chose: the caller's in the
// middle of a write, nothing at all after a whole one.
struct Shares {
    long long pauseNs, askedNs, callerNs;
    long long driverNs = 200;
    long long programPauseNs = 0, programDriverNs = 0;
};

static Shares Pause(long long ns, long long overNs = 0, long long callerNs = 50) {
    return {ns + overNs, ns, callerNs};
}

struct Writer {
    ChipModel chip;
    WireAccount a;
    long long now = 0;
    Writer() {
        ChipReset(&chip, 0, 0);
        AccountReset(&a);
        Request(0, Pause(0)); // the thread's first request: no timing of its own
    }
    void Request(int level, const Shares& s, unsigned thread = 1) {
        long long since = s.pauseNs + s.callerNs + s.driverNs;
        now += since;
        WireTiming t{thread,           since, s.driverNs, s.pauseNs, s.askedNs, s.programPauseNs,
                     s.programDriverNs};
        AccountRequest(&a, &chip, now, level, t);
    }
    void Pulses(int n, long long firstLowNs = 2 * US) {
        for (int i = 0; i < n; i++) {
            Request(0, Pause(i ? 2 * US : firstLowNs));
            Request(1, Pause(2 * US));
        }
    }
};

enum Period { HIGH_IN_BURST, LOW_IN_BURST, LOW_AFTER_WRITE };

TEST(WireAccount, ALevelIsTheHostsOnlyIfItWouldHaveFittedWithoutTheHostsShare) {
    auto own = [](long long callerNs) { return Shares{2 * US, 2 * US, callerNs}; };
    auto driver = [](long long ns, long long programNs) {
        Shares s = Pause(2 * US);
        s.driverNs = ns;
        s.programDriverNs = programNs;
        return s;
    };
    auto switched = [](long long overNs) {
        Shares s = Pause(2 * US, overNs);
        s.programPauseNs = overNs;
        return s;
    };
    struct Case {
        const char* what;
        Period period;
        Shares ending; // of the request that ends the period
        unsigned thread;
        int kind; // WireGapKind, 0 for none
        int cause;
    } cases[] = {
        {"a 300 us stall inside a pause", HIGH_IN_BURST, Pause(2 * US, 300 * US), 1, WIRE_GAP_LONG,
         WIRE_CAUSE_PAUSE},
        {"a 300 us stall inside the driver", HIGH_IN_BURST, driver(300 * US, 0), 1, WIRE_GAP_LONG,
         WIRE_CAUSE_DRIVER},
        {"300 us of the caller's own", HIGH_IN_BURST, own(300 * US), 1, WIRE_GAP_LONG,
         WIRE_CAUSE_CALLER},
        {"a 150 us pause asked for", HIGH_IN_BURST, Pause(150 * US), 1, WIRE_GAP_LONG,
         WIRE_CAUSE_CALLER},
        {"a 100 us pause asked for, 1 us over", HIGH_IN_BURST, Pause(100 * US, 1 * US), 1,
         WIRE_GAP_LONG, WIRE_CAUSE_CALLER},
        {"120 us of the caller's and a 200 us stall inside a pause", HIGH_IN_BURST,
         Pause(2 * US, 200 * US, 120 * US), 1, WIRE_GAP_LONG, WIRE_CAUSE_CALLER},
        {"95 us of the caller's and a 10 us stall: fits without it", HIGH_IN_BURST,
         Pause(2 * US, 10 * US, 95 * US), 1, WIRE_GAP_LONG, WIRE_CAUSE_PAUSE},
        {"99 us of the caller's and a 10 us stall: too long without it", HIGH_IN_BURST,
         Pause(2 * US, 10 * US, 99 * US), 1, WIRE_GAP_LONG, WIRE_CAUSE_CALLER},
        {"a 300 us overrun while the program had the thread switched out", HIGH_IN_BURST,
         switched(300 * US), 1, WIRE_GAP_LONG, WIRE_CAUSE_CALLER},
        {"300 us in the driver while the program had the thread switched out", HIGH_IN_BURST,
         driver(300 * US, 300 * US), 1, WIRE_GAP_LONG, WIRE_CAUSE_CALLER},
        {"a 700 us stall inside a pause cuts the burst", HIGH_IN_BURST, Pause(2 * US, 700 * US), 1,
         WIRE_GAP_CUT, WIRE_CAUSE_PAUSE},
        {"a 600 us pause asked for cuts the burst on purpose", HIGH_IN_BURST, Pause(600 * US), 1, 0,
         WIRE_CAUSE_CALLER},
        {"another thread's pulse 300 us later", HIGH_IN_BURST, own(300 * US), 2, WIRE_GAP_LONG,
         WIRE_CAUSE_CALLER},
        {"another thread's call after a latch", HIGH_IN_BURST, own(600 * US), 2, 0,
         WIRE_CAUSE_CALLER},
        {"a 600 us stall inside a pulse's low", LOW_IN_BURST, Pause(2 * US, 600 * US), 1,
         WIRE_GAP_SHUTDOWN, WIRE_CAUSE_PAUSE},
        {"a 600 us low asked for inside a train", LOW_IN_BURST, Pause(600 * US), 1,
         WIRE_GAP_SHUTDOWN, WIRE_CAUSE_CALLER},
        {"a 600 us stall in the low before a write", LOW_AFTER_WRITE, Pause(2 * US, 600 * US), 1,
         WIRE_GAP_SHUTDOWN, WIRE_CAUSE_PAUSE},
        {"the line left low after a whole write", LOW_AFTER_WRITE, Pause(600 * US), 1, 0,
         WIRE_CAUSE_CALLER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Writer w;
        w.Pulses(3);
        if (c.period == LOW_AFTER_WRITE) {
            w.Pulses(2, 502 * US); // the register latched, then its data
            w.Request(0, Pause(502 * US));
        } else if (c.period == LOW_IN_BURST) {
            w.Request(0, Pause(2 * US));
        }
        w.Request(c.period == HIGH_IN_BURST ? 0 : 1, c.ending, c.thread);
        ASSERT_EQ(w.a.gaps, c.kind ? 1 : 0);
        if (c.kind) {
            EXPECT_EQ(w.a.gapLog[0].kind, c.kind);
            EXPECT_EQ(w.a.gapLog[0].cause, c.cause);
        }
        // The chip counts a high too long for it inside a burst all the same.
        bool longGap = c.kind == WIRE_GAP_LONG;
        ASSERT_EQ(w.chip.violations, longGap ? 1 : 0);
        if (longGap) {
            EXPECT_EQ(w.a.violationCause[0], c.cause);
        }
        // A cut or a shutdown leaves the chip out of step, by the gap that did it.
        bool outOfStep = c.kind == WIRE_GAP_CUT || c.kind == WIRE_GAP_SHUTDOWN;
        EXPECT_EQ(w.a.outOfStepGap, outOfStep ? 0 : -1);
        if (outOfStep) {
            EXPECT_EQ(w.a.outOfStep, c.cause);
        }
    }
}

// A burst a host stall cut in two leaves an address pending; the writer's switch-off then ends
// what the stall began, and is no shutdown the writer chose in the middle of a write.
TEST(WireAccount, ASwitchOffAfterAHostCutIsNoNewGap) {
    Writer w;
    w.Pulses(3);
    w.Request(0, Pause(2 * US, 700 * US)); // the cut: three pulses latched as an address
    w.Request(1, Pause(2 * US));
    w.Request(0, Pause(2 * US));
    w.Request(1, Pause(2 * US));   // the burst's rest, taken as the data
    w.Pulses(4, 502 * US);         // the writer's data, taken as an address
    w.Request(0, Pause(502 * US)); // the off, with that address pending
    ASSERT_TRUE(w.chip.haveAddress);
    w.Request(1, Pause(600 * US));
    ASSERT_EQ(w.a.gaps, 1);
    EXPECT_EQ(w.a.gapLog[0].kind, WIRE_GAP_CUT);
    EXPECT_EQ(w.a.gapLog[0].cause, WIRE_CAUSE_PAUSE);
    EXPECT_EQ(w.a.outOfStepGap, -1) << "in step again after the shutdown";
}
