// The switch-on after an idle wire: off, 60 ms idle, on at 159, 30 ms, over and over. Prints every
// gap over 50 us inside a train with where it fell and its cause, the chip's violations per 1,000
// calls by cause, and the host's own stall rate measured in the same run.
//   wire_probe.exe [ROUNDS]
#include "wire_figures.h"

#include <map>

static constexpr int DEFAULT_ROUNDS = 40;
static constexpr double GAP_SHOWN_US = 50;
static constexpr double NATIVE_SECONDS = 2;

int main(int argc, char** argv) {
    int rounds = argc > 1 ? atoi(argv[1]) : DEFAULT_ROUNDS;
    PFN_ENABLE enable;
    PFN_DEGREE degree;
    if (rounds <= 0 || !BindFlash(enable, degree))
        return 1;
    // The host's own stalls on this thread, before and after the calls.
    NativeStalls native;
    MeasureNativeStalls(native, NATIVE_SECONDS);
    std::vector<LONGLONG> calls;
    {
        TraceToFile trace;
        // The device opened and the line set up once, as in a running program.
        GpioBackend_Reset();
        enable(3);
        degree(159);
        for (int r = 0; r < rounds; r++) {
            calls.push_back(GpioBackend_EventCount());
            enable(0);
            Sleep(60);
            calls.push_back(GpioBackend_EventCount());
            enable(3);
            calls.push_back(GpioBackend_EventCount());
            degree(159);
            Sleep(30);
        }
    }
    MeasureNativeStalls(native, NATIVE_SECONDS);
    static const char* const CALL_NAMES[] = {"off", "on", "159"};

    printf("Switch-on after an idle wire, %d rounds of EnableFlashLight(0), 60 ms, "
           "EnableFlashLight(3), SetFlashLightDegree(159), 30 ms\n",
           rounds);
    double highUs = 0;
    std::vector<TrainGap> gaps = GapsInTrains(calls, GAP_SHOWN_US, &highUs);
    std::map<std::string, int> where;
    for (const TrainGap& g : gaps) {
        char at[64];
        snprintf(at, sizeof at, "%s, train %d after pulse %d", CALL_NAMES[g.call % 3], g.train,
                 g.pulse + 1);
        where[at]++;
        printf("  round %2zu, %-28s %7.1f us: %s (pause +%.1f, driver %.1f, caller %.1f us)\n",
               g.call / 3 + 1, at, g.widthUs, WireCauseName(g.cause), g.pauseOverUs, g.driverUs,
               g.callerUs);
    }
    PrintGapsByCause(gaps);
    int most = 0;
    std::string mostAt;
    for (const auto& w : where)
        if (w.second > most) {
            most = w.second;
            mostAt = w.first;
        }
    if (most > 1)
        printf("%-34s %d of them at %s\n", "the most at one place", most, mostAt.c_str());
    PrintNativeStalls(native);
    PrintViolations(2LL * rounds + 2, native, highUs);
    return 0;
}
