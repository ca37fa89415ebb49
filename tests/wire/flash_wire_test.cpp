// ZorvikLib on the wire: what each export puts on GPIO 159, its timing, its priority frame, and
// two callers at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "cecore_backend.h"
#include "clk_backend.h"
#include "counter_backend.h"
#include "wire_reader.h"

typedef int(WINAPI* PFN_ENABLE)(int);
typedef int(WINAPI* PFN_DEGREE)(unsigned int);

// Each test loads the library afresh, so it starts as after the program's own load.
class FlashWire : public ::testing::Test {
  protected:
    HMODULE lib = nullptr;
    PFN_ENABLE enable = nullptr;
    PFN_DEGREE degree = nullptr;
    WireMark start{};
    LONG opensBefore = 0;

    void SetUp() override {
        GpioBackend_Reset();
        start = MarkWire();
        opensBefore = GpioBackend_Opens();
        lib = LoadLibraryW(L"ZorvikLib.dll");
        ASSERT_NE(lib, nullptr);
        enable = (PFN_ENABLE)(void*)GetProcAddress(lib, MAKEINTRESOURCEA(1));
        degree = (PFN_DEGREE)(void*)GetProcAddress(lib, MAKEINTRESOURCEA(2));
        ASSERT_EQ((void*)enable, (void*)GetProcAddress(lib, "EnableFlashLight"));
        ASSERT_EQ((void*)degree, (void*)GetProcAddress(lib, "SetFlashLightDegree"));
    }
    void TearDown() override {
        HsBackend_SetFaults(HS_FAULT_NONE);
        FreeLibrary(lib);
    }
};

static double NowUs() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return WireUs(t.QuadPart, GpioBackend_QpcFrequency());
}

static const std::vector<int> ON_TRAINS = {20, 15, 17, 15, 19, 4};

TEST_F(FlashWire, FirstCallOffPutsNothingOnTheWireButStillWaitsTheHold) {
    double start = NowUs();
    EXPECT_EQ(enable(0), 0) << "no pulse could reach the pin";
    EXPECT_GE(NowUs() - start, TRAIN_HOLD_US);
    EXPECT_EQ(degree(159), 0) << "no pulse could reach the pin";
    EXPECT_EQ(GpioBackend_EventCount(), 0) << "no device yet: every request fails";
    EXPECT_EQ(GpioBackend_Opens(), opensBefore) << "only a switch-on opens the device";
}

// The arguments of the vendor pauses since `first`.
static std::vector<long long> PausesSince(long long first) {
    std::vector<long long> v;
    for (long long i = first; i < ClkBackend_Calls(); i++)
        v.push_back(ClkBackend_Argument(i));
    return v;
}

TEST_F(FlashWire, AFailedOpenIsTriedAgainByTheNextSwitchOnAndKeepsEveryWait) {
    HsBackend_SetFaults(HS_FAULT_DEVICE_OPEN);
    long long pauses = ClkBackend_Calls();
    EXPECT_EQ(enable(3), 0) << "the device could not be opened";
    std::vector<long long> refusedWaits = PausesSince(pauses);
    HsBackend_SetFaults(HS_FAULT_NONE);
    EXPECT_EQ(GpioBackend_Opens(), opensBefore);
    EXPECT_EQ(GpioBackend_EventCount(), 0);

    WireMark mark = MarkWire();
    EXPECT_EQ(enable(3), 1);
    EXPECT_EQ(GpioBackend_Opens(), opensBefore + 1);
    WireCapture w = ReadWire(mark);
    EXPECT_EQ(w.configs, 1);
    EXPECT_EQ(PulseCounts(w), ON_TRAINS);
    EXPECT_EQ(refusedWaits, PausesSince(mark.pausesFirst)) << "the failed call cut its waits";
}

TEST_F(FlashWire, EverySwitchOnAndNothingElseMapsTheCounterPage) {
    struct Case {
        const char* call;
        int (*make)(PFN_ENABLE, PFN_DEGREE);
        long long maps;
        int result; // 0 while there is no device to put the trains on
    } cases[] = {
        {"off first", [](PFN_ENABLE e, PFN_DEGREE) { return e(0); }, 0, 0},
        {"on", [](PFN_ENABLE e, PFN_DEGREE) { return e(3); }, 1, 1},
        {"on again", [](PFN_ENABLE e, PFN_DEGREE) { return e(3); }, 1, 1},
        {"brightness", [](PFN_ENABLE, PFN_DEGREE d) { return d(159); }, 0, 1},
        {"off", [](PFN_ENABLE e, PFN_DEGREE) { return e(0); }, 0, 1},
        {"mode 2", [](PFN_ENABLE e, PFN_DEGREE) { return e(2); }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        long long before = CounterBackend_MapCalls();
        EXPECT_EQ(c.make(enable, degree), c.result);
        ASSERT_EQ(CounterBackend_MapCalls() - before, c.maps);
        for (long long i = before; i < before + c.maps; i++) {
            unsigned long phys = 0, size = 0, flags = 0;
            ASSERT_TRUE(CounterBackend_MapCall(i, &phys, &size, &flags));
            EXPECT_EQ(phys, 0xAC100000ul);
            EXPECT_EQ(size, 0x1000ul);
            EXPECT_EQ(flags, 1ul);
        }
    }
}

// A call after EnableFlashLight(3), and the pulse count of each train it must put on the wire.
struct WireCase {
    const char* name;
    unsigned degreeCode; // ~0u: the EnableFlashLight(3) itself
    std::vector<int> trains;
};

static const WireCase WIRE_CASES[] = {
    {"on", ~0u, ON_TRAINS},
    {"code 0", 0, {20, 15, 17, 16}},
    {"code 1", 1, {20, 15, 17, 15}},
    {"code 0x77", 0x77, {20, 8, 17, 9}},
    {"code 0x9F", 0x9F, {20, 6, 17, 1}},
    {"code 0xEF", 0xEF, {20, 1, 17, 1}},
    {"code 0xF0: an empty train, only its hold", 0xF0, {20, 0, 17, 16}},
    {"code 255", 255, {20, 0, 17, 1}},
    {"code 0x19F keeps its low byte", 0x19F, {20, 6, 17, 1}},
};

TEST_F(FlashWire, EachCallPutsItsExactTrainsOnTheWire) {
    for (const WireCase& c : WIRE_CASES) {
        SCOPED_TRACE(c.name);
        WireMark mark = MarkWire();
        ASSERT_EQ(enable(3), 1);
        if (c.degreeCode != ~0u) {
            mark = MarkWire();
            ASSERT_EQ(degree(c.degreeCode), 1);
        }
        double returned = NowUs();
        WireCapture w = ReadWire(mark);
        EXPECT_EQ(PulseCounts(w), c.trains);
        EXPECT_EQ(w.configs, c.degreeCode == ~0u ? 1 : 0) << "only a switch-on configures the pin";
        EXPECT_EQ(w.finalLevel, 1);
        EXPECT_EQ(GpioBackend_Level(159), 1);
        EXPECT_GE(returned - w.trains.back().lastHighUs, TRAIN_HOLD_US);
    }
}

TEST_F(FlashWire, OnConfiguresThePinOpensOnceAndResendsEverything) {
    enable(3);
    enable(3);
    WireCapture w = ReadWire(start);
    EXPECT_EQ(GpioBackend_Opens(), opensBefore + 1);
    EXPECT_EQ(w.configs, 2);
    ASSERT_GE(w.events.size(), 1u);
    EXPECT_EQ(w.events[0].kind, WIRE_CONFIG);
    EXPECT_EQ(w.events[0].arg, 0x9000u);
    std::vector<int> twice = ON_TRAINS;
    twice.insert(twice.end(), ON_TRAINS.begin(), ON_TRAINS.end());
    EXPECT_EQ(PulseCounts(w), twice);
}

TEST_F(FlashWire, OffLeavesTheLineLowForAtLeastAHold) {
    enable(3);
    WireMark mark = MarkWire();
    double start = NowUs();
    EXPECT_EQ(enable(0), 1);
    EXPECT_GE(NowUs() - start, TRAIN_HOLD_US);
    WireCapture w = ReadWire(mark);
    EXPECT_EQ(PulseCounts(w), std::vector<int>{0});
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.events[0].kind, WIRE_SET_LOW);
    EXPECT_EQ(GpioBackend_Level(159), 0);
}

TEST_F(FlashWire, OtherModesPutNothingOnTheWireAndDoNotWait) {
    for (int mode : {1, 2, 4, -1}) {
        SCOPED_TRACE(mode);
        long long pauses = ClkBackend_Calls();
        EXPECT_EQ(enable(mode), 1);
        EXPECT_EQ(ClkBackend_Calls(), pauses);
        EXPECT_EQ(GpioBackend_EventCount(), 0);
    }
}

TEST_F(FlashWire, EveryLowPulseAndHoldMeetsTheChipMinimum) {
    enable(3);
    for (unsigned code : {119u, 159u, 239u, 0u})
        degree(code);
    WireCapture w = ReadWire(start);
    ASSERT_EQ(w.trains.size(), 6u + 4 * 4);
    for (size_t i = 0; i < w.trains.size(); i++)
        for (double low : w.trains[i].lowUs)
            EXPECT_GE(low, PULSE_WAIT_US) << "train " << i;
    ASSERT_EQ(w.holdUs.size(), w.trains.size() - 1);
    for (double hold : w.holdUs)
        EXPECT_GE(hold, TRAIN_HOLD_US);
}

// The vendor pauses and the requests on pin 159 since `from`, in the order they happened, one a
// line: "pause N", "config", "low", "high", and "N pulses" for a run of N pulses each made of
// "pause 2", "low", "pause 2", "high". A request and the pause begun right after it can carry the
// same stamp; a pause before a request ends at least 2 us before it, so on a tie the request
// came first.
static std::string PausesAndRequests(const WireMark& from) {
    struct Item {
        LONGLONG qpc;
        int tieOrder;
        std::string what;
    };
    std::vector<Item> items;
    WireCapture w = ReadWire(from);
    for (const WireEvent& e : w.events)
        items.push_back({e.qpc, 0,
                         e.kind == WIRE_CONFIG    ? "config"
                         : e.kind == WIRE_SET_LOW ? "low"
                                                  : "high"});
    for (long long i = from.pausesFirst; i < ClkBackend_Calls(); i++)
        items.push_back(
            {ClkBackend_Started(i), 1, "pause " + std::to_string(ClkBackend_Argument(i))});
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.qpc != b.qpc ? a.qpc < b.qpc : a.tieOrder < b.tieOrder;
    });
    static const char* const PULSE[] = {"pause 2", "low", "pause 2", "high"};
    std::string text;
    for (size_t i = 0; i < items.size();) {
        int pulses = 0;
        while (i + 4 <= items.size() && items[i].what == PULSE[0] &&
               items[i + 1].what == PULSE[1] && items[i + 2].what == PULSE[2] &&
               items[i + 3].what == PULSE[3]) {
            pulses++;
            i += 4;
        }
        if (pulses)
            text += std::to_string(pulses) + " pulses\n";
        else
            text += items[i++].what + "\n";
    }
    return text;
}

static std::string TrainsAsPausesAndRequests(const std::vector<int>& trains) {
    std::string text;
    for (int n : trains)
        text += (n ? std::to_string(n) + " pulses\n" : "") + "pause 500\n";
    return text;
}

TEST_F(FlashWire, EveryPulseIsAPauseLowAPauseHighAndEveryTrainEndsInAHold) {
    enable(3);
    degree(0xF0);
    enable(0);
    EXPECT_EQ(PausesAndRequests(start), "config\n" + TrainsAsPausesAndRequests(ON_TRAINS) +
                                            TrainsAsPausesAndRequests({20, 0, 17, 16}) +
                                            "low\npause 500\n");
    // On the wire: the line stands high for the pause before each pulse.
    WireCapture w = ReadWire(start);
    LONGLONG freq = GpioBackend_QpcFrequency();
    for (size_t i = 1; i < w.events.size(); i++) {
        if (w.events[i].kind == WIRE_SET_LOW && w.events[i - 1].kind == WIRE_SET_HIGH) {
            EXPECT_GE(WireUs(w.events[i].qpc - w.events[i - 1].qpc, freq), PULSE_WAIT_US)
                << "request " << i;
        }
    }
}

TEST_F(FlashWire, TheChipDecodesTheLedStateAfterEachCall) {
    ChipModel chip;
    enable(3);
    degree(159);
    GpioBackend_Chip(&chip);
    EXPECT_TRUE(chip.ledOn);
    EXPECT_EQ(chip.ledCode, 159);
    degree(239);
    GpioBackend_Chip(&chip);
    EXPECT_EQ(chip.ledCode, 239);
    enable(0);
    GpioBackend_Chip(&chip);
    EXPECT_FALSE(chip.ledOn);
}

// Captures what the library prints on the process's standard output during `call`.
template <typename F> static std::string CaptureStdout(F call) {
    fflush(stdout);
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::string file = std::string(path) + "flash_wire_stdout.txt";
    int saved = _dup(1);
    FILE* f = fopen(file.c_str(), "w+b");
    _dup2(_fileno(f), 1);
    call();
    fflush(stdout);
    _dup2(saved, 1);
    _close(saved);
    fseek(f, 0, SEEK_SET);
    std::string text;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    fclose(f);
    DeleteFileA(file.c_str());
    return text;
}

TEST_F(FlashWire, ExportsRunAtPriority100AndLeaveTheCallerAt251) {
    ASSERT_TRUE(CeSetThreadPriority(GetCurrentThread(), 200));
    std::string out = CaptureStdout([&] {
        enable(3);
        degree(159);
        enable(7);
    });
    EXPECT_EQ(CeGetThreadPriority(GetCurrentThread()), 251);
    EXPECT_EQ(out, "+EnableFlashLight = 100\n-EnableFlashLight = 251\n"
                   "+SetFlashLightDegree = 100\n-SetFlashLightDegree = 251\n"
                   "+EnableFlashLight = 100\n-EnableFlashLight = 251\n");
}

// Without serialisation the two callers' pulses mix into trains of wrong counts.
TEST_F(FlashWire, TwoThreadsCallingAtOnceLeaveOnlyWholeCallsOnTheWire) {
    const int CALLS = 12;
    enable(3);
    std::thread a([&] {
        for (int i = 0; i < CALLS; i++)
            degree(119);
    });
    std::thread b([&] {
        for (int i = 0; i < CALLS; i++)
            enable(3);
    });
    a.join();
    b.join();
    std::vector<int> counts = PulseCounts(ReadWire(start));
    const std::vector<int> DEGREE_119 = {20, 8, 17, 9};
    int ons = 0, degrees = 0;
    for (size_t i = 0; i < counts.size();) {
        auto matches = [&](const std::vector<int>& call) {
            return i + call.size() <= counts.size() &&
                   std::equal(call.begin(), call.end(), counts.begin() + i);
        };
        if (matches(ON_TRAINS)) {
            ons++;
            i += ON_TRAINS.size();
        } else if (matches(DEGREE_119)) {
            degrees++;
            i += DEGREE_119.size();
        } else {
            FAIL() << "train " << i << " of " << counts[i] << " pulses belongs to no whole call";
        }
    }
    EXPECT_EQ(ons, CALLS + 1);
    EXPECT_EQ(degrees, CALLS);
}
