// Names the cause of each gap the chip cannot take inside a train, and of each violation it counts.
#include "wire_account.h"

#include <stdio.h>
#include <string.h>

void AccountReset(WireAccount* a) {
    *a = WireAccount{};
    a->outOfStepGap = -1;
}

static long long Positive(long long ns) {
    return ns > 0 ? ns : 0;
}

int WireBlameLevel(const WireTiming& t, long long width, long long limit, WireShares* out) {
    long long pauseOver = Positive(t.pauseNs - t.askedNs);
    out->pauseNs = Positive(pauseOver - t.programPauseNs);
    out->driverNs = Positive(t.driverNs - t.programDriverNs);
    // The caller's own code, and the pauses' overrun and driver time its scheduling took.
    out->callerNs = Positive(t.sinceNs - t.driverNs - t.pauseNs) + (pauseOver - out->pauseNs) +
                    (t.driverNs - out->driverNs);
    if (t.sinceNs < 0) {
        *out = WireShares{0, 0, width};
        return WIRE_CAUSE_CALLER;
    }
    if (width > limit) {
        if (width - out->pauseNs - out->driverNs > limit)
            return WIRE_CAUSE_CALLER;
        if (width - out->pauseNs <= limit)
            return WIRE_CAUSE_PAUSE;
        if (width - out->driverNs <= limit)
            return WIRE_CAUSE_DRIVER;
        return out->pauseNs >= out->driverNs ? WIRE_CAUSE_PAUSE : WIRE_CAUSE_DRIVER;
    }
    if (out->pauseNs >= out->driverNs && out->pauseNs >= out->callerNs)
        return WIRE_CAUSE_PAUSE;
    return out->driverNs >= out->callerNs ? WIRE_CAUSE_DRIVER : WIRE_CAUSE_CALLER;
}

int WireBlame(const WireTiming& t, long long* pauseOver, long long* caller) {
    WireShares s;
    int cause = WireBlameLevel(t, t.sinceNs, CHIP_MAX_GAP_NS, &s);
    *pauseOver = s.pauseNs;
    *caller = s.callerNs;
    return cause;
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
                    const WireShares& s) {
    WireGap& g = a->gapLog[a->gaps % WIRE_GAP_LOG];
    g.ns = ns;
    g.widthNs = width;
    g.kind = kind;
    g.cause = cause;
    g.pauseOverNs = s.pauseNs;
    g.driverNs = s.driverNs;
    g.callerNs = s.callerNs;
    g.write = a->writes;
    a->gaps++;
    a->gapsByCause[cause]++;
    if (kind != WIRE_GAP_LONG)
        a->silentGapsByCause[cause]++;
}

// Which gap, if any, the level period is, and the limit the chip takes it to: a high inside a
// burst past the gap limit, unless its writer asked for a latch (a period another thread's
// request ended: unless it latched, since one call may well follow another's); a pulse's low
// past the shutdown time that its writer did not ask for, or that fell in the middle of a write
// (unless an earlier gap had left the chip out of step: then it only ends what that gap began).
static int GapKind(const WireAccount& a, const ChipModel& chip, long long width, long long* limit) {
    if (chip.line && chip.edges > 0 && width > CHIP_MAX_GAP_NS) {
        if (a.mixed ? width >= CHIP_LATCH_NS : a.askedNs >= CHIP_LATCH_NS)
            return 0;
        *limit = CHIP_MAX_GAP_NS;
        return width >= CHIP_LATCH_NS ? WIRE_GAP_CUT : WIRE_GAP_LONG;
    }
    bool choseMidWrite = a.inWrite && a.outOfStepGap < 0;
    if (!chip.line && chip.powered && width > CHIP_SHUTDOWN_NS &&
        (choseMidWrite || (!a.mixed && a.askedNs < CHIP_SHUTDOWN_NS))) {
        *limit = CHIP_SHUTDOWN_NS;
        return WIRE_GAP_SHUTDOWN;
    }
    return 0;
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
        a->programPauseNs += t.programPauseNs;
        a->programDriverNs += t.programDriverNs;
    }
    if (level == chip->line && a->open)
        return;

    // A level period ends here. Inside a burst the writer meant the high to stay under the
    // chip's gap limit whenever its pauses asked for less than a latch, and a pulse's low under
    // the shutdown time whenever they asked for less than that; a low it asked to outlast the
    // shutdown time in the middle of a write is a shutdown it chose there. A period another
    // thread's request ended is judged the same, and is the callers': one thread's pulses
    // slipped between another's.
    long long width = ns - chip->lineSince;
    long long limit = 0;
    int kind = a->open ? GapKind(*a, *chip, width, &limit) : 0;
    WireShares shares{};
    int cause = WIRE_CAUSE_CALLER;
    if (kind) {
        WireTiming period{a->thread,  a->mixed ? -1 : a->sinceNs, a->driverNs,       a->pauseNs,
                          a->askedNs, a->programPauseNs,          a->programDriverNs};
        cause = WireBlameLevel(period, width, limit, &shares);
    }
    bool inStep = !kind && !chip->line && chip->powered && width > CHIP_SHUTDOWN_NS;
    long long first = chip->violations;
    ChipEdge(chip, ns, level);
    // A long gap the writer asked for is its own.
    NoteViolations(a, *chip, first, kind ? cause : WIRE_CAUSE_CALLER);
    if (level && chip->edges == 1) {
        a->trains++;
        if (!chip->haveAddress)
            a->writes++;
    }
    // A gap in the low before a write's first pulse falls in that write.
    if (kind)
        NoteGap(a, ns, width, kind, cause, shares);
    if (kind == WIRE_GAP_CUT || kind == WIRE_GAP_SHUTDOWN) {
        a->outOfStep = cause;
        a->outOfStepGap = a->gaps - 1;
    } else if (inStep) {
        a->outOfStep = 0; // shut down as the writer meant: in step again
        a->outOfStepGap = -1;
    }

    a->open = 1;
    a->thread = t.thread;
    a->mixed = 0;
    a->inWrite = chip->edges > 0 || chip->haveAddress;
    a->sinceNs = a->driverNs = a->pauseNs = a->askedNs = 0;
    a->programPauseNs = a->programDriverNs = 0;
}

void AccountAdvance(WireAccount* a, ChipModel* chip, long long ns) {
    int wasPowered = chip->powered;
    long long first = chip->violations;
    ChipAdvance(chip, ns);
    if (wasPowered && !chip->powered && !a->inWrite) {
        a->outOfStep = 0;
        a->outOfStepGap = -1;
    }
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
