// Flash library speed against its physical minimum: call durations, pulse and hold widths from
// the wire, protocol violations by cause beside the host's own stall rate, and the handset's idle
// CPU with the counter page mapped.   flash_bench.exe [ROUNDS]
#include "wire_figures.h"
#include "wire_reader.h"

static constexpr int DEFAULT_ROUNDS = 200;
static constexpr DWORD IDLE_MS = 10000;
static constexpr double GAP_SHOWN_US = 50;
static constexpr double NATIVE_SECONDS = 1;
static constexpr int REST_EVERY_ROUNDS = 40;
static constexpr DWORD REST_MS = 60;
static constexpr double NATIVE_SLICE_US = 100000;
// Six trains of 90 pulses in all: six holds and 4 us a pulse.
static constexpr double ENABLE_WAITS_US = 6 * 500 + 4 * 90;

static void Row(const char* what, double median, double minimum) {
    printf("%-34s median %9.1f us   minimum %8.1f us   ratio %.3f\n", what, median, minimum,
           median / minimum);
}

// Where a call's time beyond its waits went, summed over the requests inside it (the first one's
// time since the previous call left out): inside the driver, pauses past what they were asked,
// the caller's own code between requests; the rest lies before the first request and after the
// last (the priority frame, the trace lines, the line set-up).
struct CallSplit {
    std::vector<double> beyond, driver, pauseOver, caller;
};

static void SplitCalls(const std::vector<LONGLONG>& calls, const std::vector<double>& durations,
                       const std::vector<double>& minimums, bool (*pick)(size_t), CallSplit& out) {
    LONGLONG last = GpioBackend_EventCount();
    std::vector<WireEvent> ev((size_t)std::max<LONGLONG>(last - calls[0], 0));
    ev.resize((size_t)GpioBackend_GetEvents(calls[0], ev.data(), (LONGLONG)ev.size()));
    for (size_t k = 0; k < calls.size(); k++) {
        if (!pick(k))
            continue;
        LONGLONG end = k + 1 < calls.size() ? calls[k + 1] : calls[0] + (LONGLONG)ev.size();
        double driver = 0, pauseOver = 0, caller = 0;
        for (LONGLONG i = calls[k] + 1; i < end; i++) {
            WireTiming t = WireEventTiming(ev[(size_t)(i - calls[0])]);
            if (t.sinceNs < 0)
                continue;
            driver += t.driverNs / 1e3;
            pauseOver += (t.pauseNs - t.askedNs) / 1e3;
            caller += (t.sinceNs - t.driverNs - t.pauseNs) / 1e3;
        }
        out.beyond.push_back(durations[k] - minimums[k]);
        out.driver.push_back(driver);
        out.pauseOver.push_back(pauseOver);
        out.caller.push_back(caller);
    }
}

static void SplitRow(const char* what, const CallSplit& s) {
    double beyond = Percentile(s.beyond, 0.5), driver = Percentile(s.driver, 0.5);
    double pauseOver = Percentile(s.pauseOver, 0.5), caller = Percentile(s.caller, 0.5);
    printf("%-34s beyond its waits %5.1f us: driver %5.1f, pauses past asked %4.1f, caller %4.1f,"
           " outside the requests %4.1f (medians)\n",
           what, beyond, driver, pauseOver, caller, beyond - driver - pauseOver - caller);
}

static void Widths(const char* what, const std::vector<double>& v) {
    printf("%-34s min %7.2f  median %7.2f  p99 %7.2f  max %9.2f us  (%zu)\n", what,
           Percentile(v, 0), Percentile(v, 0.5), Percentile(v, 0.99), Percentile(v, 1), v.size());
}

int main(int argc, char** argv) {
    int rounds = argc > 1 ? atoi(argv[1]) : DEFAULT_ROUNDS;
    PFN_ENABLE enable;
    PFN_DEGREE degree;
    if (rounds <= 0 || !BindFlash(enable, degree))
        return 1;
    // The host's own stalls on this thread, before, between and after the calls.
    NativeStalls native;
    MeasureNativeStalls(native, NATIVE_SECONDS);

    GpioBackend_Reset();
    WireMark mark = MarkWire();
    std::vector<double> on, d119, d159, d239, frame;
    std::vector<LONGLONG> calls;
    std::vector<double> durations, minimums; // per entry of `calls`
    // The waits alone: 500 us a train's hold, 4 us a pulse.
    const struct {
        unsigned code;
        std::vector<double>* v;
        double waitsUs;
    } codes[] = {
        {119, &d119, 2000 + 4 * 54}, {159, &d159, 2000 + 4 * 44}, {239, &d239, 2000 + 4 * 39}};
    {
        TraceToFile trace;
        for (int r = 0; r < rounds; r++) {
            double t = NowUs();
            enable(7);
            frame.push_back(NowUs() - t);
            calls.push_back(GpioBackend_EventCount());
            t = NowUs();
            enable(3);
            on.push_back(NowUs() - t);
            durations.push_back(on.back());
            minimums.push_back(ENABLE_WAITS_US);
            for (auto& c : codes) {
                calls.push_back(GpioBackend_EventCount());
                t = NowUs();
                degree(c.code);
                c.v->push_back(NowUs() - t);
                durations.push_back(c.v->back());
                minimums.push_back(c.waitsUs);
            }
            // Now and then a rest: a real-time thread that keeps a CPU for more than 95 % of a
            // second is stopped by the kernel for the rest of it, which is no stall of the host.
            if (r % REST_EVERY_ROUNDS == REST_EVERY_ROUNDS - 1) {
                SpinNative(native, NATIVE_SLICE_US);
                Sleep(REST_MS);
            }
        }
    }
    WireCapture w = ReadWire(mark);
    std::vector<double> lows;
    for (const WireTrain& t : w.trains)
        lows.insert(lows.end(), t.lowUs.begin(), t.lowUs.end());
    double highUs = 0;
    std::vector<TrainGap> gaps = GapsInTrains(calls, GAP_SHOWN_US, &highUs);
    MeasureNativeStalls(native, NATIVE_SECONDS);

    printf("ZorvikLib on the handset, %d rounds of EnableFlashLight(3) + three codes\n", rounds);
    Row("EnableFlashLight(3)", Percentile(on, 0.5), ENABLE_WAITS_US);
    for (auto& c : codes) {
        char what[64];
        snprintf(what, sizeof what, "SetFlashLightDegree(%u)", c.code);
        Row(what, Percentile(*c.v, 0.5), c.waitsUs);
    }
    CallSplit enableSplit, degreeSplit;
    SplitCalls(
        calls, durations, minimums, [](size_t k) { return k % 4 == 0; }, enableSplit);
    SplitCalls(
        calls, durations, minimums, [](size_t k) { return k % 4 != 0; }, degreeSplit);
    SplitRow("EnableFlashLight(3)", enableSplit);
    SplitRow("SetFlashLightDegree (all three)", degreeSplit);
    printf("%-34s median %9.1f us   (priority frame and trace lines, no line work)\n",
           "EnableFlashLight(7)", Percentile(frame, 0.5));
    Widths("low pulse", lows);
    Widths("hold", w.holdUs);
    PrintGapsByCause(gaps);
    PrintNativeStalls(native);
    PrintViolations(4LL * rounds, native, highUs);

    FILETIME c0, e0, k0, u0, c1, e1, k1, u1;
    GetProcessTimes(GetCurrentProcess(), &c0, &e0, &k0, &u0);
    double t0 = NowUs();
    Sleep(IDLE_MS);
    double wall = NowUs() - t0;
    GetProcessTimes(GetCurrentProcess(), &c1, &e1, &k1, &u1);
    auto ticks = [](FILETIME f) { return ((ULONGLONG)f.dwHighDateTime << 32) | f.dwLowDateTime; };
    double cpuUs = (ticks(k1) - ticks(k0) + ticks(u1) - ticks(u0)) / 10.0;
    printf("%-34s %.3f %% of a core over %.1f s\n", "idle CPU, counter page mapped",
           100.0 * cpuUs / wall, wall / 1e6);
    return 0;
}
