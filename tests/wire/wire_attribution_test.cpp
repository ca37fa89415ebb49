// Where a gap on the wire came from: a stall put inside a pause, inside the GPIO driver, or into
// the caller's own time between two requests is read back as that cause; a level the chip cannot
// take is the host's only if it would have fitted without the host's share, and whatever the
// program's own threads did to the writer is the caller's. A wrong count the chip takes after a
// train was cut short is blamed on what cut it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "cecore.h"
#include "cecore_backend.h"
#include "clk_backend.h"
#include "gio_codes.h"
#include "msm_clk.h"
#include "wire_reader.h"

static constexpr int ATTEMPTS = 3;
static constexpr int SUSPENSION_ATTEMPTS = 10;

// What the writer does before one request of a train, besides the library's own 2 us pause.
enum class Place {
    None,
    Pause,         // a host stall of `us` inside the pause
    Driver,        // a host stall of `us` inside the driver
    DriverAfter,   // the same, after the request that began the level took effect
    Dispatch,      // a host stall of `us` in the CE layer's dispatch, before the driver
    Caller,        // `us` of the caller's own busy code
    Asked,         // a pause of `us` asked for instead
    AskedStalled,  // a pause of `us` asked for, with a host stall of `stallUs` inside it
    CallerStalled, // `us` of the caller's own, then a pause with a host stall of `stallUs`
    ManyPauses,    // `us` pauses of 1 us instead
    Sleep,         // Sleep(us / 1000) in the caller
    Suspended,     // a pause of `us` asked for, the program suspends the writer for `stallUs`
};

struct Stall {
    Place place = Place::None;
    int afterPulse = -1; // the high after this pulse (1-based), or its low
    bool inLow = false;
    DWORD us = 0;
    DWORD stallUs = 0;
};

// Writes trains as the flash library does (2 us, low, 2 us, high; a 500 us hold after each, at
// the library's real-time priority), starting from a low line, through "GIO1:" and clk_pause
// themselves. Each attempt starts on a wire just reset.
class Attribution : public ::testing::Test {
  protected:
    HANDLE h = INVALID_HANDLE_VALUE;
    LONGLONG stalledEvent = -1; // the request that ended the stalled level

    void Begin() {
        GpioBackend_Reset();
        stalledEvent = -1;
        // A time-shared writer that the host preempts is the program's doing.
        CeSetThreadPriority(GetCurrentThread(), 100);
        h = HsCreateFileW(L"GIO1:", 0, 0, NULL, 0, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD config[2] = {159, 0x9000};
        ASSERT_TRUE(
            HsDeviceIoControl(h, IOCTL_GIO_CONFIG, config, sizeof config, NULL, 0, NULL, NULL));
        clk_pause(600);
    }
    void TearDown() override { End(); }
    void End() {
        if (suspender) {
            WaitForSingleObject(suspender, INFINITE);
            CloseHandle(suspender);
            CloseHandle(sus.writer);
            suspender = NULL;
        }
        if (h != INVALID_HANDLE_VALUE)
            HsCloseHandle(h);
        h = INVALID_HANDLE_VALUE;
        CeSetThreadPriority(GetCurrentThread(), 251);
    }

    static void Spin(DWORD us) {
        LARGE_INTEGER f, a, b;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&a);
        do
            QueryPerformanceCounter(&b);
        while ((b.QuadPart - a.QuadPart) * 1000000 / f.QuadPart < us);
    }

    // The program's other thread, started before the train, suspends the writer for `ms` as
    // soon as the pause it is armed for has begun; End waits for it.
    struct Suspension {
        HANDLE writer;
        std::atomic<long long> pause; // -1 until armed
        DWORD ms;
        std::atomic<bool> running;
    } sus{};
    HANDLE suspender = NULL;

    void StartSuspender(DWORD ms) {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &sus.writer,
                        0, FALSE, DUPLICATE_SAME_ACCESS);
        sus.pause = -1;
        sus.ms = ms;
        sus.running = false;
        suspender = CreateThread(
            NULL, 0,
            [](LPVOID p) -> DWORD {
                Suspension& s = *static_cast<Suspension*>(p);
                s.running = true;
                while (s.pause < 0 || ClkBackend_Calls() <= s.pause)
                    YieldProcessor();
                SuspendThread(s.writer);
                // Only returns once the writer has really stopped.
                CONTEXT context{};
                context.ContextFlags = CONTEXT_CONTROL;
                GetThreadContext(s.writer, &context);
                Sleep(s.ms);
                ResumeThread(s.writer);
                return 0;
            },
            &sus, 0, NULL);
        while (suspender && !sus.running)
            Sleep(0);
    }

    // One half of a pulse: the pulse wait, then the request, with the stall where asked; `begins`
    // when the request begins the stalled level.
    void Half(DWORD code, bool stallHere, bool begins, const Stall& s) {
        Place place = stallHere ? s.place : Place::None;
        if (place == Place::Pause)
            ClkBackend_StallPause(ClkBackend_Calls(), s.us);
        if (place == Place::AskedStalled)
            ClkBackend_StallPause(ClkBackend_Calls(), s.stallUs);
        if (place == Place::CallerStalled) {
            Spin(s.us);
            ClkBackend_StallPause(ClkBackend_Calls(), s.stallUs);
        }
        if (place == Place::Suspended)
            sus.pause = ClkBackend_Calls();
        if (place == Place::Asked || place == Place::AskedStalled || place == Place::Suspended)
            clk_pause(s.us);
        else if (place == Place::ManyPauses)
            for (DWORD i = 0; i < s.us; i++)
                clk_pause(1);
        else
            clk_pause(2);
        if (place == Place::Sleep)
            Sleep(s.us / 1000);
        if (stallHere && s.place == Place::Caller)
            Spin(s.us);
        if (stallHere && s.place == Place::Driver)
            GpioBackend_StallRequest(GpioBackend_EventCount(), s.us);
        if (begins && s.place == Place::DriverAfter)
            GpioBackend_StallAfterRequest(GpioBackend_EventCount(), s.us);
        if (stallHere && s.place == Place::Dispatch)
            HsBackend_StallDispatch(s.us);
        if (stallHere)
            stalledEvent = GpioBackend_EventCount();
        DWORD pin = 159;
        HsDeviceIoControl(h, code, &pin, sizeof pin, NULL, 0, NULL, NULL);
    }

    void Train(int pulses, const Stall& s = {}) {
        if (s.place == Place::Suspended)
            StartSuspender(s.stallUs / 1000);
        for (int i = 1; i <= pulses; i++) {
            Half(IOCTL_GIO_SET_LOW, !s.inLow && i == s.afterPulse + 1, s.inLow && i == s.afterPulse,
                 s);
            Half(IOCTL_GIO_SET_HIGH, s.inLow && i == s.afterPulse, !s.inLow && i == s.afterPulse,
                 s);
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

TEST_F(Attribution, AStallInEachPlaceIsReadBackAsThatCauseAndAFaultOfTheWritersAsItsOwn) {
    const GapCase cases[] = {
        {"a 150 us pause asked while high",
         {Place::Asked, 5, false, 150},
         WIRE_GAP_LONG,
         WIRE_CAUSE_CALLER},
        {"a 100 us pause asked while high, with a 1 us stall inside it",
         {Place::AskedStalled, 5, false, 100, 1},
         WIRE_GAP_LONG,
         WIRE_CAUSE_CALLER},
        {"a 120 us busy wait and a 200 us stall inside the pause after it",
         {Place::CallerStalled, 5, false, 120, 200},
         WIRE_GAP_LONG,
         WIRE_CAUSE_CALLER},
        {"100 pauses of 1 us while high",
         {Place::ManyPauses, 5, false, 100},
         WIRE_GAP_LONG,
         WIRE_CAUSE_CALLER},
        {"Sleep(1) while high", {Place::Sleep, 5, false, 1000}, WIRE_GAP_CUT, WIRE_CAUSE_CALLER},
        {"a 600 us low asked inside a train",
         {Place::Asked, 5, true, 600},
         WIRE_GAP_SHUTDOWN,
         WIRE_CAUSE_CALLER},
        {"suspended for 2 ms by its own program inside a 400 us low",
         {Place::Suspended, 5, true, 400, 2000},
         WIRE_GAP_SHUTDOWN,
         WIRE_CAUSE_CALLER},
        {"inside a pause", {Place::Pause, 5, false, 300}, WIRE_GAP_LONG, WIRE_CAUSE_PAUSE},
        {"inside the driver", {Place::Driver, 5, false, 300}, WIRE_GAP_LONG, WIRE_CAUSE_DRIVER},
        {"inside the driver, after the request before took effect",
         {Place::DriverAfter, 5, false, 300},
         WIRE_GAP_LONG,
         WIRE_CAUSE_DRIVER},
        {"inside the CE layer's dispatch, before the driver",
         {Place::Dispatch, 5, false, 300},
         WIRE_GAP_LONG,
         WIRE_CAUSE_DRIVER},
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
        // A suspension takes Wine from tens to hundreds of microseconds, so it may land after
        // the pause it was meant for: only one inside it counts.
        bool suspension = c.stall.place == Place::Suspended, landed = !suspension;
        int kind = 0, cause = -1, violationCause = -1;
        for (int attempt = 0; attempt < (suspension ? SUSPENSION_ATTEMPTS : ATTEMPTS) &&
                              (kind != c.kind || cause != c.cause || !landed);
             attempt++) {
            Begin();
            Train(10, c.stall);
            if (suspension) {
                WireEvent e{};
                GpioBackend_GetEvents(stalledEvent, &e, 1);
                landed =
                    e.sinceNs != WIRE_NO_TIME && e.pauseNs >= e.askedNs + c.stall.stallUs * 500;
            }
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
        EXPECT_TRUE(landed) << "the suspension never fell inside the pause";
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

// What the program sent wrong is its own and never the host's: a second thread's pulse slipped
// 150 us into one of the writer's trains (the chip counts it, and the high it cut into is a gap
// by the callers), a low pulse too short for the chip, data out of a register's range.
TEST_F(Attribution, APulseSlippedInOrATrainSentWrongIsTheCallers) {
    enum class Fault { Slip, ShortLow, BadData };
    struct Case {
        const char* what;
        Fault fault;
        int violation; // ChipViolationKind
        int cause;     // of the violation
    } cases[] = {
        {"another thread's pulse 150 us after the writer's fifth", Fault::Slip, CHIP_LONG_GAP,
         WIRE_CAUSE_CALLER},
        {"a low pulse with no pause before its high", Fault::ShortLow, CHIP_SHORT_LOW,
         WIRE_CAUSE_SENT},
        {"data 17 for register 17", Fault::BadData, CHIP_BAD_DATA, WIRE_CAUSE_SENT},
    };
    struct Slip {
        HANDLE device;
        std::atomic<bool> ready, go, done;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int violation = 0, cause = -1;
        ChipModel chip{};
        WireAccount a{};
        for (int attempt = 0; attempt < ATTEMPTS && (violation != c.violation || cause != c.cause);
             attempt++) {
            Begin();
            Slip slip{h, {false}, {false}, {false}};
            HANDLE other = NULL;
            if (c.fault == Fault::Slip) {
                other = CreateThread(
                    NULL, 0,
                    [](LPVOID p) -> DWORD {
                        Slip& s = *static_cast<Slip*>(p);
                        // Real time, as the library's own writers: a thread the host preempts
                        // here would cut the writer's burst instead.
                        CeSetThreadPriority(GetCurrentThread(), 100);
                        s.ready = true;
                        while (!s.go)
                            YieldProcessor();
                        DWORD pin = 159;
                        clk_pause(150);
                        HsDeviceIoControl(s.device, IOCTL_GIO_SET_LOW, &pin, sizeof pin, NULL, 0,
                                          NULL, NULL);
                        clk_pause(2);
                        HsDeviceIoControl(s.device, IOCTL_GIO_SET_HIGH, &pin, sizeof pin, NULL, 0,
                                          NULL, NULL);
                        s.done = true;
                        return 0;
                    },
                    &slip, 0, NULL);
                ASSERT_TRUE(other);
                while (!slip.ready)
                    Sleep(0);
            }
            DWORD pin = 159;
            for (int i = 1; i <= 10 && c.fault != Fault::BadData; i++) {
                clk_pause(2);
                HsDeviceIoControl(h, IOCTL_GIO_SET_LOW, &pin, sizeof pin, NULL, 0, NULL, NULL);
                if (!(c.fault == Fault::ShortLow && i == 5))
                    clk_pause(2);
                HsDeviceIoControl(h, IOCTL_GIO_SET_HIGH, &pin, sizeof pin, NULL, 0, NULL, NULL);
                if (c.fault == Fault::Slip && i == 5) {
                    slip.go = true;
                    while (!slip.done)
                        YieldProcessor();
                }
            }
            if (c.fault != Fault::BadData)
                clk_pause(500);
            if (c.fault == Fault::BadData) {
                Train(17);
                Train(17);
            }
            if (other) {
                WaitForSingleObject(other, INFINITE);
                CloseHandle(other);
            }
            GpioBackend_Account(&chip, &a);
            ASSERT_GE(chip.violations, 1);
            violation = chip.violationLog[0].kind;
            cause = a.violationCause[0];
            End();
        }
        EXPECT_EQ(violation, c.violation);
        EXPECT_EQ(cause, c.cause);
        // The slipped pulse is counted, the writer's ten and one, and the high it cut into is
        // a gap of the callers'.
        if (c.fault == Fault::Slip) {
            EXPECT_EQ(chip.address, 11);
            EXPECT_EQ(a.gapsByCause[WIRE_CAUSE_CALLER], 1);
        }
        for (int cause : {WIRE_CAUSE_PAUSE, WIRE_CAUSE_DRIVER}) {
            EXPECT_EQ(a.gapsByCause[cause], 0);
            EXPECT_EQ(a.violationsByCause[cause], 0);
        }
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
