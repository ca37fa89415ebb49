// The device manager and the GPIO stream driver: opening "GIO1:", and requests that must fail
// without touching the pin.
#include <gtest/gtest.h>

#include "cecore.h"
#include "fast_clock.h"
#include "gio_codes.h"
#include "wire_reader.h"

#include <vector>

class GpioDriver : public ::testing::Test {
  protected:
    HANDLE h = INVALID_HANDLE_VALUE;
    void SetUp() override {
        GpioBackend_Reset();
        h = HsCreateFileW(L"GIO1:", 0, 0, NULL, 0, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
    }
    void TearDown() override { HsCloseHandle(h); }

    BOOL Request(DWORD code, const void* buf, DWORD size) {
        return HsDeviceIoControl(h, code, (LPVOID)buf, size, NULL, 0, NULL, NULL);
    }
    BOOL Configure(DWORD pin) {
        DWORD words[2] = {pin, 0x9000};
        return Request(IOCTL_GIO_CONFIG, words, sizeof words);
    }
};

TEST(DeviceManager, NamesWithoutADriverFailWithAnErrorCode) {
    const wchar_t* names[] = {L"GIO2:", L"XYZ1:", L"GIO1"};
    for (int i = 0; i < 3; i++) {
        const wchar_t* name = names[i];
        SCOPED_TRACE(i);
        SetLastError(0);
        HANDLE h = HsCreateFileW(name, 0, 0, NULL, OPEN_EXISTING, 0, NULL);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_NE(GetLastError(), 0u);
    }
}

TEST(DeviceManager, RequestsOnAnInvalidHandleFailWithInvalidHandle) {
    DWORD pin = 159;
    for (HANDLE bad : {INVALID_HANDLE_VALUE, (HANDLE)0, (HANDLE)(ULONG_PTR)0x7DE000F0}) {
        SetLastError(0);
        EXPECT_FALSE(HsDeviceIoControl(bad, IOCTL_GIO_SET_LOW, &pin, 4, NULL, 0, NULL, NULL));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    }
}

TEST(DeviceManager, OtherNamesReachThePlatformsOwnFiles) {
    HANDLE h = HsCreateFileW(L"C:\\zorvik-devmgr-test.txt", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                             FILE_FLAG_DELETE_ON_CLOSE, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    EXPECT_TRUE(WriteFile(h, "x", 1, &n, NULL));
    EXPECT_TRUE(HsCloseHandle(h));
}

TEST_F(GpioDriver, ConfiguredPinFollowsSetRequestsWithTimestamps) {
    DWORD pin = 159;
    ASSERT_TRUE(Configure(pin));
    ASSERT_TRUE(Request(IOCTL_GIO_SET_HIGH, &pin, 4));
    EXPECT_EQ(GpioBackend_Level(159), 1);
    ASSERT_TRUE(Request(IOCTL_GIO_SET_LOW, &pin, 4));
    EXPECT_EQ(GpioBackend_Level(159), 0);
    WireCapture w = ReadWire();
    ASSERT_EQ(w.events.size(), 3u);
    EXPECT_LE(w.events[0].qpc, w.events[1].qpc);
    EXPECT_LE(w.events[1].qpc, w.events[2].qpc);
    EXPECT_GE(GpioBackend_QpcFrequency(), 10000000) << "100 ns or finer";
}

// The driver derives its time stamps from a faster clock than the performance counter: each must
// still read what the counter read while its request took effect, to its tick, back to back and
// across the spans between the counter readings the derivation is anchored to.
TEST_F(GpioDriver, EachTimeStampIsThePerformanceCounterDuringItsRequest) {
    // Beside the counter's own tick: the anchor's half a tick, and its read's window.
    static constexpr LONGLONG SLACK_TICKS = 1;
    const double spacingUs[] = {0, 3, 40, 400};
    constexpr int REQUESTS = 600;
    DWORD pin = 40;
    ASSERT_TRUE(Configure(pin));
    LONGLONG first = GpioBackend_EventCount();
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    std::vector<LONGLONG> before(REQUESTS), after(REQUESTS);
    for (int i = 0; i < REQUESTS; i++) {
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        ASSERT_TRUE(Request(i % 2 ? IOCTL_GIO_SET_LOW : IOCTL_GIO_SET_HIGH, &pin, 4));
        QueryPerformanceCounter(&b);
        before[i] = a.QuadPart;
        after[i] = b.QuadPart;
        LONGLONG until = b.QuadPart + (LONGLONG)(spacingUs[i % 4] * f.QuadPart / 1e6);
        do
            QueryPerformanceCounter(&b);
        while (b.QuadPart < until);
    }
    std::vector<WireEvent> ev(REQUESTS);
    ASSERT_EQ(GpioBackend_GetEvents(first, ev.data(), REQUESTS), REQUESTS);
    for (int i = 0; i < REQUESTS; i++) {
        SCOPED_TRACE(testing::Message() << "request " << i << ", " << spacingUs[(i + 3) % 4]
                                        << " us after the one before");
        EXPECT_GE(ev[i].qpc, before[i] - SLACK_TICKS);
        EXPECT_LE(ev[i].qpc, after[i] + SLACK_TICKS);
    }
}

// The derivation behind those stamps, given the faults re-anchoring exists for: a calibrated rate
// off by a part in ten thousand, and a load-time counter read tighter than any later one. Every
// derived reading must still be what the counter read around it, to its tick, through the first
// anchors and on after the rate has been measured over its span.
TEST(WireStamps, DerivedReadingsStayOnThePerformanceCounterThoughCalibrationAndLoadReadMislead) {
    static constexpr double RATE_ERROR = 1e-4;
    static constexpr LONGLONG SLACK_TICKS = 1;
    static constexpr double RUN_MS = 150;
    FastClock clock = FastClockCalibrate();
    if (!clock.tsc)
        GTEST_SKIP() << "no constant-rate time-stamp counter: the stamps are the counter's own";
    FastCounter counter = FastCounterStart(clock);
    counter.qpcPerTickQ64 =
        FastCounterRateQ64((double)counter.qpcPerTickQ64 / FAST_COUNTER_Q64 * (1 + RATE_ERROR));
    counter.widestPair = 0;
    LARGE_INTEGER f, a, b;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&a);
    const LONGLONG start = a.QuadPart, until = start + (LONGLONG)(RUN_MS * f.QuadPart / 1e3);
    long long readings = 0, mismatches = 0;
    std::string first;
    do {
        QueryPerformanceCounter(&a);
        LONGLONG derived = FastCounterAt(counter, __rdtsc());
        QueryPerformanceCounter(&b);
        readings++;
        if (derived >= a.QuadPart - SLACK_TICKS && derived <= b.QuadPart + SLACK_TICKS)
            continue;
        if (!mismatches++)
            first = testing::PrintToString(derived) + " outside " +
                    testing::PrintToString(a.QuadPart) + ".." + testing::PrintToString(b.QuadPart) +
                    " at " + std::to_string((a.QuadPart - start) * 1000 / f.QuadPart) + " ms";
    } while (b.QuadPart < until);
    EXPECT_EQ(mismatches, 0) << "of " << readings << " derived readings; the first: " << first;
}

// Stamps become nanoseconds since the wire began, truncated toward zero, at any counter rate:
// Wine's 10 MHz takes a shortcut that must agree with the division every other rate takes.
TEST(WireStamps, NanosecondsAreExactAtEveryCounterRate) {
    const LONGLONG rates[] = {10000000, 3579545, 1000000000, 24000000};
    const LONGLONG spans[] = {0, 1, -1, 9999999, 123456789, -987654321, 36000000000000LL};
    for (LONGLONG hz : rates)
        for (LONGLONG d : spans) {
            WireHeader h{};
            h.qpcFrequency = hz;
            h.qpcStart = 5000000000LL;
            long long exact = (long long)((__int128)d * 1000000000 / hz);
            EXPECT_EQ(WireQpcToNs(&h, h.qpcStart + d), exact) << d << " ticks at " << hz << " Hz";
        }
}

// A holder the host preempted for longer than a request would ever take is still alive: a
// request that took the lock over from it would write the chip model beside it.
TEST_F(GpioDriver, ARequestWaitsForALiveHolderOfTheWireLockHoweverLongItHolds) {
    static constexpr DWORD HOLD_MS = 400;
    DWORD pin = 159;
    ASSERT_TRUE(Configure(pin));
    HANDLE holder = CreateThread(
        NULL, 0, [](LPVOID) -> DWORD { return GpioBackend_HoldLock(HOLD_MS), 0; }, NULL, 0, NULL);
    ASSERT_NE(holder, nullptr);
    Sleep(50);
    DWORD start = GetTickCount();
    EXPECT_TRUE(Request(IOCTL_GIO_SET_HIGH, &pin, 4));
    DWORD waited = GetTickCount() - start;
    EXPECT_GE(waited, HOLD_MS - 150) << "the request ran beside the holder";
    WaitForSingleObject(holder, INFINITE);
    CloseHandle(holder);
}

// Observers copy the wire without the writers' lock: a writer the host preempted while holding
// it does not hold them up, and so nothing an observer does can hold a request up either.
TEST_F(GpioDriver, ObserversReadTheWireWhileAWriterHoldsItsLock) {
    static constexpr DWORD HOLD_MS = 600;
    DWORD pin = 159;
    ASSERT_TRUE(Configure(pin));
    ASSERT_TRUE(Request(IOCTL_GIO_SET_HIGH, &pin, 4));
    HANDLE holder = CreateThread(
        NULL, 0, [](LPVOID) -> DWORD { return GpioBackend_HoldLock(HOLD_MS), 0; }, NULL, 0, NULL);
    ASSERT_NE(holder, nullptr);
    Sleep(50);
    DWORD start = GetTickCount();
    ChipModel chip;
    WireAccount account;
    GpioBackend_Account(&chip, &account);
    WireEvent events[4];
    LONGLONG n = GpioBackend_GetEvents(0, events, 4);
    DWORD took = GetTickCount() - start;
    EXPECT_LT(took, HOLD_MS / 2) << "an observer waited for the writers' lock";
    EXPECT_EQ(n, 2);
    EXPECT_EQ(chip.line, 1);
    WaitForSingleObject(holder, INFINITE);
    CloseHandle(holder);
}

TEST_F(GpioDriver, BadRequestsFailAndChangeNothing) {
    ASSERT_TRUE(Configure(159));
    DWORD pin = 159, unknownPin = 100000, eight[2] = {159, 0x9000};
    struct Bad {
        const char* what;
        DWORD code;
        const void* buf;
        DWORD size;
    } cases[] = {
        {"pin request of 8 bytes", IOCTL_GIO_SET_HIGH, eight, 8},
        {"pin request of 2 bytes", IOCTL_GIO_SET_HIGH, &pin, 2},
        {"configure of 4 bytes", IOCTL_GIO_CONFIG, &pin, 4},
        {"no buffer", IOCTL_GIO_SET_HIGH, nullptr, 4},
        {"unknown pin", IOCTL_GIO_SET_HIGH, &unknownPin, 4},
        {"unknown request", 0x00220C08, &pin, 4},
    };
    LONGLONG before = GpioBackend_EventCount();
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_FALSE(Request(c.code, c.buf, c.size));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(GpioBackend_EventCount(), before);
    EXPECT_EQ(GpioBackend_Level(159), 0);
}

TEST_F(GpioDriver, SetOnAPinNeverConfiguredFailsAndChangesNothing) {
    DWORD pin = 158;
    EXPECT_FALSE(Request(IOCTL_GIO_SET_HIGH, &pin, 4));
    EXPECT_EQ(GpioBackend_Level(158), 0);
    EXPECT_EQ(GpioBackend_EventCount(), 0);
}

TEST_F(GpioDriver, RefusingDriverFailsEveryRequest) {
    GpioBackend_SetFaults(GPIO_FAULT_REFUSE_ALL);
    DWORD pin = 159;
    EXPECT_FALSE(Configure(159));
    EXPECT_FALSE(Request(IOCTL_GIO_SET_HIGH, &pin, 4));
    EXPECT_EQ(GpioBackend_EventCount(), 0);
    GpioBackend_SetFaults(GPIO_FAULT_NONE);
}

// The chip must report what breaks its timing, not hide it.
TEST_F(GpioDriver, ALowPulseUnderTwoMicrosecondsIsReportedAsAViolation) {
    DWORD pin = 159;
    ASSERT_TRUE(Configure(159));
    ASSERT_TRUE(Request(IOCTL_GIO_SET_HIGH, &pin, 4));
    ChipModel chip;
    // Back-to-back requests take well under 2 us; a preemption between them can stretch one.
    for (int attempt = 0; attempt < 20; attempt++) {
        Request(IOCTL_GIO_SET_LOW, &pin, 4);
        Request(IOCTL_GIO_SET_HIGH, &pin, 4);
        GpioBackend_Chip(&chip);
        if (chip.violations)
            break;
    }
    ASSERT_GE(chip.violations, 1);
    EXPECT_EQ(chip.violationLog[0].kind, CHIP_SHORT_LOW);
}
