// Names the cause of each gap the chip cannot take inside a train, and of each violation it counts.
#include "wire_account.h"

#include <stdio.h>
#include <string.h>

void AccountReset(WireAccount* a) {
    *a = WireAccount{};
}

int WireBlame(const WireTiming& t, long long* pauseOver, long long* caller) {
    *pauseOver = t.pauseNs > t.askedNs ? t.pauseNs - t.askedNs : 0;
    long long own = t.sinceNs - t.driverNs - t.pauseNs;
    *caller = own > 0 ? own : 0;
    if (t.sinceNs < 0)
        return WIRE_CAUSE_CALLER;
    if (*pauseOver >= t.driverNs && *pauseOver >= *caller)
        return WIRE_CAUSE_PAUSE;
    return t.driverNs >= *caller ? WIRE_CAUSE_DRIVER : WIRE_CAUSE_CALLER;
}

// A period with another thread's request in it, or one of unknown timing, is the callers'.
static int Blame(const WireAccount& a, long long* pauseOver, long long* caller) {
    WireTiming t{a.thread, a.mixed ? -1 : a.sinceNs, a.driverNs, a.pauseNs, a.askedNs};
    return WireBlame(t, pauseOver, caller);
}

static void NoteViolations(WireAccount* a, const ChipModel& chip, long long first, int gapCause) {
    for (long long i = first; i < chip.violations; i++) {
        int kind = chip.violationLog[i % CHIP_VIOLATION_LOG].kind;
        int cause = kind == CHIP_LONG_GAP    ? gapCause
                    : kind == CHIP_SHORT_LOW ? WIRE_CAUSE_SENT
                                             : a->outOfStep;
        a->violationCause[i % CHIP_VIOLATION_LOG] = cause;
        a->violationsByCause[cause]++;
    }
}

static void NoteGap(WireAccount* a, long long ns, long long width, int kind, int cause,
                    long long pauseOver, long long caller) {
    WireGap& g = a->gapLog[a->gaps % WIRE_GAP_LOG];
    g.ns = ns;
    g.widthNs = width;
    g.kind = kind;
    g.cause = cause;
    g.pauseOverNs = pauseOver;
    g.driverNs = a->driverNs;
    g.callerNs = caller;
    a->gaps++;
    a->gapsByCause[cause]++;
    if (kind != WIRE_GAP_LONG)
        a->silentGapsByCause[cause]++;
}

void AccountRequest(WireAccount* a, ChipModel* chip, long long ns, int level, const WireTiming& t) {
    level = level ? 1 : 0;
    if (!a->open || t.thread != a->thread || t.sinceNs < 0) {
        a->mixed = 1;
    } else {
        a->sinceNs += t.sinceNs;
        a->driverNs += t.driverNs;
        a->pauseNs += t.pauseNs;
        a->askedNs += t.askedNs;
    }
    if (level == chip->line && a->open)
        return;

    // A level period ends here. Inside a burst the writer meant the high to stay under the
    // chip's gap limit, and a pulse's low under its shutdown time, whenever its pauses asked for
    // less than that. A period another thread's request ended is not judged: the writer of its
    // start may well have held the line as long as it did, but its pauses are not in this
    // thread's account.
    long long width = ns - chip->lineSince;
    int kind = 0;
    if (a->mixed)
        kind = 0;
    else if (chip->line && chip->edges > 0 && a->askedNs <= CHIP_MAX_GAP_NS &&
             width > CHIP_MAX_GAP_NS)
        kind = width >= CHIP_LATCH_NS ? WIRE_GAP_CUT : WIRE_GAP_LONG;
    else if (!chip->line && chip->powered && a->askedNs < CHIP_SHUTDOWN_NS &&
             width > CHIP_SHUTDOWN_NS)
        kind = WIRE_GAP_SHUTDOWN;
    long long pauseOver = 0, caller = 0;
    int cause = Blame(*a, &pauseOver, &caller);
    if (kind)
        NoteGap(a, ns, width, kind, cause, pauseOver, caller);
    if (kind == WIRE_GAP_CUT || kind == WIRE_GAP_SHUTDOWN)
        a->outOfStep = cause;
    else if (!chip->line && chip->powered && width > CHIP_SHUTDOWN_NS)
        a->outOfStep = 0; // shut down as the writer meant: in step again
    long long first = chip->violations;
    ChipEdge(chip, ns, level);
    // A long gap the writer asked for is its own.
    NoteViolations(a, *chip, first, kind ? cause : WIRE_CAUSE_CALLER);

    a->open = 1;
    a->thread = t.thread;
    a->mixed = 0;
    a->sinceNs = a->driverNs = a->pauseNs = a->askedNs = 0;
}

void AccountAdvance(WireAccount* a, ChipModel* chip, long long ns) {
    int wasPowered = chip->powered;
    long long first = chip->violations;
    ChipAdvance(chip, ns);
    if (wasPowered && !chip->powered)
        a->outOfStep = 0;
    NoteViolations(a, *chip, first, WIRE_CAUSE_CALLER);
}

const char* WireCauseName(int cause) {
    switch (cause) {
    case WIRE_CAUSE_PAUSE:
        return "host stall inside a pause";
    case WIRE_CAUSE_DRIVER:
        return "stall inside the driver";
    case WIRE_CAUSE_CALLER:
        return "the caller's own time";
    }
    return "sent by the caller";
}

const char* WireGapName(int kind) {
    switch (kind) {
    case WIRE_GAP_LONG:
        return "gap inside a burst";
    case WIRE_GAP_CUT:
        return "burst cut in two";
    case WIRE_GAP_SHUTDOWN:
        return "low past the shutdown time";
    }
    return "gap";
}

// "host stall inside a pause", "2 host stalls inside a pause", "1 in the caller's own time".
static int CausePhrase(int cause, long long n, bool counted, char* out, int size) {
    static const char* const singular[] = {"sent by the caller", "host stall inside a pause",
                                           "stall inside the driver", "the caller's own time"};
    static const char* const plural[] = {"sent by the caller", "host stalls inside a pause",
                                         "stalls inside the driver", "the caller's own time"};
    const char* phrase = n == 1 ? singular[cause] : plural[cause];
    if (!counted)
        return snprintf(out, size, "%s", phrase);
    const char* in = cause == WIRE_CAUSE_CALLER ? "in " : "";
    return snprintf(out, size, "%lld %s%s", n, in, phrase);
}

static void Summary(const long long* byCause, long long total, const char* one, const char* many,
                    char* out, int size) {
    int causes = 0;
    for (int c = 0; c < WIRE_CAUSE_COUNT; c++)
        causes += byCause[c] > 0;
    int n = total == 0 ? snprintf(out, size, "no %s", many)
                       : snprintf(out, size, "%lld %s", total, total == 1 ? one : many);
    // Causes in the order a reader weighs them: the host's first, the caller's last.
    static const int order[] = {WIRE_CAUSE_PAUSE, WIRE_CAUSE_DRIVER, WIRE_CAUSE_CALLER,
                                WIRE_CAUSE_SENT};
    const char* sep = ": ";
    for (int c : order) {
        if (!byCause[c] || n < 0 || n >= size)
            continue;
        n += snprintf(out + n, size - n, "%s", sep);
        if (n < size)
            n += CausePhrase(c, byCause[c], causes > 1, out + n, size - n);
        sep = ", ";
    }
}

void WireViolationSummary(const ChipModel& chip, const WireAccount& a, char* out, int size) {
    long long byCause[WIRE_CAUSE_COUNT];
    long long attributed = 0;
    for (int c = 0; c < WIRE_CAUSE_COUNT; c++)
        attributed += byCause[c] = a.violationsByCause[c];
    // Violations the account did not see (none, when every request went through it) are the
    // caller's as sent.
    if (chip.violations > attributed)
        byCause[WIRE_CAUSE_SENT] += chip.violations - attributed;
    long long total = chip.violations > attributed ? chip.violations : attributed;
    Summary(byCause, total, "violation", "violations", out, size);
}

void WireSilentGapSummary(const WireAccount& a, char* out, int size) {
    long long total = 0;
    for (long long n : a.silentGapsByCause)
        total += n;
    if (!total) {
        if (size > 0)
            out[0] = 0;
        return;
    }
    Summary(a.silentGapsByCause, total, "train cut short", "trains cut short", out, size);
}
