// Flash library speed against its physical minimum: call durations, pulse and hold widths from
// the wire, protocol violations by cause beside the host's own stall rate, and the handset's idle
// CPU with the counter page mapped.   flash_bench.exe [ROUNDS]
#include "wire_figures.h"
#include "wire_reader.h"

#include "cecore.h"
#include "fast_clock.h"
#include "gio_codes.h"
#include "msm_clk.h"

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
// last (the priority frame, the trace lines, the line set-up), each less the waits there.
struct CallSplit {
    std::vector<double> beyond, driver, pauseOver, caller, before, after;
};

// Waits before a call's first request (a degree code's first pulse) and after its last (the hold).
static constexpr double FIRST_PULSE_US = 2, LAST_HOLD_US = 500;

static void SplitCalls(const std::vector<LONGLONG>& calls, const std::vector<double>& starts,
                       const std::vector<double>& durations, const std::vector<double>& minimums,
                       bool (*pick)(size_t), double firstWaitUs, CallSplit& out) {
    double usPerTick = 1e6 / (double)GpioBackend_QpcFrequency();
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
        double firstUs = ev[(size_t)(calls[k] - calls[0])].qpc * usPerTick;
        double lastUs = ev[(size_t)(end - 1 - calls[0])].qpc * usPerTick;
        out.before.push_back(firstUs - starts[k] - firstWaitUs);
        out.after.push_back(starts[k] + durations[k] - lastUs - LAST_HOLD_US);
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
           " outside the requests %4.1f: before the first %4.1f, after the last %4.1f (medians)\n",
           what, beyond, driver, pauseOver, caller, beyond - driver - pauseOver - caller,
           Percentile(s.before, 0.5), Percentile(s.after, 0.5));
}

// One request through the CE layer into the driver, on the chip's line (chip model and account)
// and on a pin without them, and a 2 us pause past what it was asked, timed on the processor's
// clock at real-time priority: where the calls' time beyond their waits comes from, a request at
// a time.
static void RequestCosts() {
    static constexpr int REQUESTS = 20000, REST_EVERY = 2000;
    static constexpr DWORD REST_MS = 20;
    static constexpr unsigned PAUSE_US = 2;
    FastClock clock = FastClockCalibrate();
    HANDLE h = HsCreateFileW(L"GIO1:", 0, 0, NULL, 0, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return;
    bool realTime = HostSetScheduler(HOST_SCHED_FIFO);
    double requestNs[2] = {}, pauseOverNs = 0;
    const DWORD pins[2] = {WIRE_WATCHED_PIN, 40};
    for (int p = 0; p < 2; p++) {
        DWORD config[2] = {pins[p], 0x9000}, pin = pins[p];
        HsDeviceIoControl(h, IOCTL_GIO_CONFIG, config, sizeof config, NULL, 0, NULL, NULL);
        std::vector<double> request, pause;
        for (int i = 0; i < REQUESTS; i++) {
            unsigned long long a = __rdtsc();
            clk_pause(PAUSE_US);
            unsigned long long b = __rdtsc();
            HsDeviceIoControl(h, i % 2 ? IOCTL_GIO_SET_HIGH : IOCTL_GIO_SET_LOW, &pin, sizeof pin,
                              NULL, 0, NULL, NULL);
            unsigned long long c = __rdtsc();
            pause.push_back((double)FastClockNs(clock, b - a) - PAUSE_US * 1e3);
            request.push_back((double)FastClockNs(clock, c - b));
            if (i % REST_EVERY == REST_EVERY - 1)
                Sleep(REST_MS);
        }
        requestNs[p] = Percentile(request, 0.5);
        if (p == 0)
            pauseOverNs = Percentile(pause, 0.5);
    }
    HostSetScheduler(HOST_SCHED_OTHER);
    HsCloseHandle(h);
    printf("%-34s on GPIO %u %5.0f ns, on GPIO %lu %5.0f ns; clk_pause(%u) past asked %3.0f ns"
           " (medians, each with a clock reading)%s\n",
           "one request", WIRE_WATCHED_PIN, requestNs[0], pins[1], requestNs[1], PAUSE_US,
           pauseOverNs, realTime ? "" : ", not real-time");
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
    std::vector<double> starts, durations, minimums; // per entry of `calls`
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
            starts.push_back(t);
            enable(3);
            on.push_back(NowUs() - t);
            durations.push_back(on.back());
            minimums.push_back(ENABLE_WAITS_US);
            for (auto& c : codes) {
                calls.push_back(GpioBackend_EventCount());
                t = NowUs();
                starts.push_back(t);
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
        calls, starts, durations, minimums, [](size_t k) { return k % 4 == 0; }, 0, enableSplit);
    SplitCalls(
        calls, starts, durations, minimums, [](size_t k) { return k % 4 != 0; }, FIRST_PULSE_US,
        degreeSplit);
    SplitRow("EnableFlashLight(3)", enableSplit);
    SplitRow("SetFlashLightDegree (all three)", degreeSplit);
    printf("%-34s median %9.1f us   (priority frame and trace lines, no line work)\n",
           "EnableFlashLight(7)", Percentile(frame, 0.5));
    Widths("low pulse", lows);
    Widths("hold", w.holdUs);
    PrintGapsByCause(gaps);
    PrintNativeStalls(native);
    PrintViolations(4LL * rounds, native, highUs);
    RequestCosts();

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
