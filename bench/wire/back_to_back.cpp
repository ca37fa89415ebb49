// The library's calls back to back for minutes, judged by the wire's account alone: every gap the
// chip could not take, with its cause as it happens, and the counts by cause at the end. The
// capture may fill up on a long run; the account runs on regardless.
//   back_to_back.exe [SECONDS]
#include "wire_figures.h"
#include "wire_account.h"

static constexpr int DEFAULT_SECONDS = 600;
static constexpr int REST_EVERY_ROUNDS = 40;
static constexpr DWORD REST_MS = 60;
static constexpr double LOOK_EVERY_US = 1e6;
static const unsigned CODES[] = {119, 159, 239};

// Gaps logged since the last look, as they are; the log keeps only the latest ones.
static void PrintNewGaps(const WireAccount& a, long long& seen) {
    if (a.gaps - seen > WIRE_GAP_LOG) {
        fprintf(stderr, "  (%lld gaps not shown: more than the log keeps between looks)\n",
                a.gaps - seen - WIRE_GAP_LOG);
        seen = a.gaps - WIRE_GAP_LOG;
    }
    for (; seen < a.gaps; seen++) {
        const WireGap& g = a.gapLog[seen % WIRE_GAP_LOG];
        fprintf(stderr,
                "  %9.3f s, write %lld: %s of %.1f us: %s (pause +%.1f, driver %.1f, "
                "caller %.1f us)\n",
                g.ns / 1e9, g.write, WireGapName(g.kind), g.widthNs / 1e3, WireCauseName(g.cause),
                g.pauseOverNs / 1e3, g.driverNs / 1e3, g.callerNs / 1e3);
    }
}

int main(int argc, char** argv) {
    int seconds = argc > 1 ? atoi(argv[1]) : DEFAULT_SECONDS;
    PFN_ENABLE enable;
    PFN_DEGREE degree;
    if (seconds <= 0 || !BindFlash(enable, degree))
        return 1;
    NativeStalls native;
    MeasureNativeStalls(native, 1);
    GpioBackend_Reset();
    ChipModel chip;
    WireAccount a;
    long long seen = 0, rounds = 0;
    double start = NowUs(), lastLook = start;
    {
        TraceToFile trace;
        while (NowUs() - start < seconds * 1e6) {
            enable(3);
            for (unsigned code : CODES)
                degree(code);
            // A real-time thread that keeps a CPU for more than 95 % of a second is stopped by
            // the kernel for the rest of it, which is no stall of the host.
            if (++rounds % REST_EVERY_ROUNDS == 0)
                Sleep(REST_MS);
            if (NowUs() - lastLook >= LOOK_EVERY_US) {
                lastLook = NowUs();
                GpioBackend_Account(&chip, &a);
                PrintNewGaps(a, seen);
            }
        }
    }
    enable(0);
    GpioBackend_Account(&chip, &a);
    PrintNewGaps(a, seen);
    MeasureNativeStalls(native, 1);
    printf("%lld rounds of EnableFlashLight(3) and three codes back to back in %.0f s: %lld "
           "trains, %lld writes\n",
           rounds, (NowUs() - start) / 1e6, a.trains, a.writes);
    printf("gaps the chip could not take, by cause:");
    for (int c = 0; c < WIRE_CAUSE_COUNT; c++)
        printf(" %s %lld;", WireCauseName(c), a.gapsByCause[c]);
    char line[256];
    WireViolationSummary(chip, a, line, sizeof line);
    printf("\nviolations: %s\n", line);
    WireSilentGapSummary(a, line, sizeof line);
    printf("trains cut short: %s\n", *line ? line : "none");
    PrintNativeStalls(native);
    return a.gapsByCause[WIRE_CAUSE_CALLER] || a.gapsByCause[WIRE_CAUSE_SENT] ? 2 : 0;
}
