// Where a gap on the wire came from: a stall put inside a pause, inside the GPIO driver, or into
// the caller's own time between two requests is read back as that cause, and a wrong count the
// chip takes after a train was cut short is blamed on what cut it.
#include <gtest/gtest.h>

#include <algorithm>

#include "cecore.h"
#include "clk_backend.h"
#include "msm_clk.h"
#include "wire_reader.h"

static constexpr DWORD IOCTL_GIO_SET_HIGH = 0x00220C00;
static constexpr DWORD IOCTL_GIO_SET_LOW = 0x00220C04;
static constexpr DWORD IOCTL_GIO_CONFIG = 0x00220C10;
static constexpr int ATTEMPTS = 3;

enum class Place { None, Pause, Driver, Caller };

struct Stall {
    Place place = Place::None;
    int afterPulse = -1; // the high after this pulse (1-based), or its low
    bool inLow = false;
    DWORD us = 0;
};

// Writes trains as the flash library does (2 us, low, 2 us, high; a 500 us hold after each),
// starting from a low line, through "GIO1:" and clk_pause themselves. Each attempt starts on a
// wire just reset.
class Attribution : public ::testing::Test {
  protected:
    HANDLE h = INVALID_HANDLE_VALUE;
    LONGLONG stalledEvent = -1; // the request that ended the stalled level

    void Begin() {
        GpioBackend_Reset();
        stalledEvent = -1;
        h = HsCreateFileW(L"GIO1:", 0, 0, NULL, 0, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD config[2] = {159, 0x9000};
        ASSERT_TRUE(
            HsDeviceIoControl(h, IOCTL_GIO_CONFIG, config, sizeof config, NULL, 0, NULL, NULL));
        clk_pause(600);
    }
    void TearDown() override { End(); }
    void End() {
        if (h != INVALID_HANDLE_VALUE)
            HsCloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }

    static void Spin(DWORD us) {
        LARGE_INTEGER f, a, b;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&a);
        do
            QueryPerformanceCounter(&b);
        while ((b.QuadPart - a.QuadPart) * 1000000 / f.QuadPart < us);
    }

    // One half of a pulse: the pulse wait, then the request, with the stall where asked.
    void Half(DWORD code, bool stallHere, const Stall& s) {
        if (stallHere && s.place == Place::Pause)
            ClkBackend_StallPause(ClkBackend_Calls(), s.us);
        clk_pause(2);
        if (stallHere && s.place == Place::Caller)
            Spin(s.us);
        if (stallHere && s.place == Place::Driver)
            GpioBackend_StallRequest(GpioBackend_EventCount(), s.us);
        if (stallHere)
            stalledEvent = GpioBackend_EventCount();
        DWORD pin = 159;
        HsDeviceIoControl(h, code, &pin, sizeof pin, NULL, 0, NULL, NULL);
    }

    void Train(int pulses, const Stall& s = {}) {
        for (int i = 1; i <= pulses; i++) {
            Half(IOCTL_GIO_SET_LOW, !s.inLow && i == s.afterPulse + 1, s);
            Half(IOCTL_GIO_SET_HIGH, s.inLow && i == s.afterPulse, s);
        }
        clk_pause(500);
    }
};

struct GapCase {
    const char* what;
    Stall stall;
    int kind;  // WireGapKind
    int cause; // WireCause
};

TEST_F(Attribution, AStallInEachPlaceIsReadBackAsThatCause) {
    const GapCase cases[] = {
        {"inside a pause", {Place::Pause, 5, false, 300}, WIRE_GAP_LONG, WIRE_CAUSE_PAUSE},
        {"inside the driver", {Place::Driver, 5, false, 300}, WIRE_GAP_LONG, WIRE_CAUSE_DRIVER},
        {"in the caller", {Place::Caller, 5, false, 300}, WIRE_GAP_LONG, WIRE_CAUSE_CALLER},
        {"inside a pause, long enough to latch",
         {Place::Pause, 5, false, 800},
         WIRE_GAP_CUT,
         WIRE_CAUSE_PAUSE},
        {"inside the driver, in a low",
         {Place::Driver, 5, true, 800},
         WIRE_GAP_SHUTDOWN,
         WIRE_CAUSE_DRIVER},
        {"in the caller, in a low",
         {Place::Caller, 5, true, 800},
         WIRE_GAP_SHUTDOWN,
         WIRE_CAUSE_CALLER},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A host stall of its own in the same few microseconds could outweigh the one put there.
        int kind = 0, cause = -1, violationCause = -1;
        for (int attempt = 0; attempt < ATTEMPTS && (kind != c.kind || cause != c.cause);
             attempt++) {
            Begin();
            Train(10, c.stall);
            ChipModel chip;
            WireAccount a;
            GpioBackend_Account(&chip, &a);
            LONGLONG ns = GpioBackend_EventNs(stalledEvent);
            ASSERT_GE(ns, 0);
            kind = 0;
            for (long long i = std::max(0LL, a.gaps - WIRE_GAP_LOG); i < a.gaps; i++)
                if (a.gapLog[i % WIRE_GAP_LOG].ns == ns) {
                    kind = a.gapLog[i % WIRE_GAP_LOG].kind;
                    cause = a.gapLog[i % WIRE_GAP_LOG].cause;
                }
            violationCause = -1;
            for (long long i = 0; i < chip.violations && i < CHIP_VIOLATION_LOG; i++)
                if (chip.violationLog[i].ns == ns && chip.violationLog[i].kind == CHIP_LONG_GAP)
                    violationCause = a.violationCause[i];
            End();
        }
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(cause, c.cause);
        // Only a gap short of a latch is a violation of its own; the chip still counts it.
        EXPECT_EQ(violationCause, c.kind == WIRE_GAP_LONG ? c.cause : -1);
    }
}

// After a train was cut in two the chip pairs registers and data wrongly; the count it then
// refuses is the cut's doing. The same count sent on a clean wire is the caller's.
TEST_F(Attribution, AWrongCountAfterATrainCutShortIsBlamedOnTheCut) {
    struct Case {
        const char* what;
        Stall cut;
        int cause;
    } cases[] = {
        {"cut inside the driver", {Place::Driver, 4, false, 800}, WIRE_CAUSE_DRIVER},
        {"clean wire", {}, WIRE_CAUSE_SENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int kind = 0, cause = -1;
        for (int attempt = 0; attempt < ATTEMPTS && cause != c.cause; attempt++) {
            Begin();
            // Cut: address 4, data 16, then 17 and 20 pair up as register 17 with data 20.
            // Clean: 17 and 20 pair up at once.
            if (c.cut.place != Place::None)
                Train(20, c.cut);
            Train(17);
            Train(20);
            ChipModel chip;
            WireAccount a;
            GpioBackend_Account(&chip, &a);
            ASSERT_GE(chip.violations, 1);
            long long last = (chip.violations - 1) % CHIP_VIOLATION_LOG;
            kind = chip.violationLog[last].kind;
            cause = a.violationCause[last];
            End();
        }
        EXPECT_EQ(kind, CHIP_BAD_DATA);
        EXPECT_EQ(cause, c.cause);
    }
}

TEST(WireSummary, CountsAndCausesReadAsAPersonWritesThem) {
    struct Case {
        long long pause, driver, caller, sent;
        const char* text;
    } cases[] = {
        {0, 0, 0, 0, "no violations"},
        {1, 0, 0, 0, "1 violation: host stall inside a pause"},
        {2, 0, 0, 0, "2 violations: host stalls inside a pause"},
        {0, 0, 1, 0, "1 violation: the caller's own time"},
        {2, 1, 0, 0, "3 violations: 2 host stalls inside a pause, 1 stall inside the driver"},
        {0, 1, 1, 1,
         "3 violations: 1 stall inside the driver, 1 in the caller's own time, 1 sent by the "
         "caller"},
    };
    for (const Case& c : cases) {
        ChipModel chip{};
        WireAccount a{};
        a.violationsByCause[WIRE_CAUSE_PAUSE] = c.pause;
        a.violationsByCause[WIRE_CAUSE_DRIVER] = c.driver;
        a.violationsByCause[WIRE_CAUSE_CALLER] = c.caller;
        a.violationsByCause[WIRE_CAUSE_SENT] = c.sent;
        chip.violations = c.pause + c.driver + c.caller + c.sent;
        char text[200];
        WireViolationSummary(chip, a, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}
