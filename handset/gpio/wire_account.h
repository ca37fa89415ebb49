// Where the time on the wire went. Every request on the chip's line carries how its thread spent
// the time since its own previous request: inside the GPIO driver, inside clk_pause (asked for,
// and beyond that), or in the caller's own code. Fed the same requests as the chip, the account
// names the cause of each gap too long for the chip inside a train, and of each violation the
// chip counts. The chip model still decodes exactly what the wire shows; this only explains it.
#pragma once

#include "chip_model.h"

enum WireCause {
    WIRE_CAUSE_SENT = 0,   // no gap: the caller sent it so (a short low, a wrong count)
    WIRE_CAUSE_PAUSE = 1,  // a pause ran long: the host stalled the busy-waiting thread
    WIRE_CAUSE_DRIVER = 2, // the time went inside the GPIO driver
    WIRE_CAUSE_CALLER = 3, // the caller's own time between its requests
    WIRE_CAUSE_COUNT = 4
};

enum WireGapKind {
    WIRE_GAP_LONG = 1,     // high inside a burst past the chip's gap limit, short of a latch
    WIRE_GAP_CUT = 2,      // high long enough that the chip latched half a burst
    WIRE_GAP_SHUTDOWN = 3, // a pulse's low long enough that the chip shut down
};

// A request's thread time since its previous request on the line, in ns. Of the pauses' overrun
// and the driver's time, the part during which the program's own scheduling had the thread off
// its processor (switched out while time-shared, or suspended) is the program's, not the host's.
struct WireTiming {
    unsigned thread;
    long long sinceNs; // -1: the thread's first request, or too long ago to tell
    long long driverNs;
    long long pauseNs;
    long long askedNs;
    long long programPauseNs;  // of the pauses' overrun
    long long programDriverNs; // of driverNs
};

// A stretch of a thread's time split by who answers for it: the host's stalls inside pauses and
// inside the driver, and the caller (its own code, and what its scheduling cost).
struct WireShares {
    long long pauseNs, driverNs, callerNs;
};

struct WireGap {
    long long ns;                              // when the gap ended
    long long widthNs;                         // as the wire shows it
    int kind;                                  // WireGapKind
    int cause;                                 // WireCause
    long long pauseOverNs, driverNs, callerNs; // the host's shares, and the caller's
    long long write;                           // the write it fell in (WireAccount::writes)
};

constexpr int WIRE_GAP_LOG = 16;

struct WireAccount {
    // The level period running since the line's last change.
    int open;
    unsigned thread; // who made that change
    int mixed;       // another thread's request, or one of unknown timing, fell inside it
    int inWrite;     // the chip held part of a write when it began (a burst or an address)
    long long sinceNs, driverNs, pauseNs, askedNs, programPauseNs, programDriverNs;
    // Trains on the line, and writes (a register burst and its data), counted at their first
    // pulse.
    long long trains, writes;
    // The cause of the last gap that left the chip out of step with its writer (a burst cut in
    // two, a shutdown mid-write), until the chip shuts down as its writer meant it to; with that
    // gap (its number in `gaps`, -1 when in step).
    int outOfStep;
    long long outOfStepGap;
    long long gaps;
    long long gapsByCause[WIRE_CAUSE_COUNT];
    long long silentGapsByCause[WIRE_CAUSE_COUNT]; // cut or shut down, with no violation
    WireGap gapLog[WIRE_GAP_LOG];                  // the latest ones, by gaps % WIRE_GAP_LOG
    long long violationsByCause[WIRE_CAUSE_COUNT];
    int violationCause[CHIP_VIOLATION_LOG]; // beside the chip's violation log
};

void AccountReset(WireAccount* a);
// A request on the chip's line that leaves it at `level` at `ns`: the chip sees the edge, if it
// is one, and the account judges the level period it ends.
void AccountRequest(WireAccount* a, ChipModel* chip, long long ns, int level, const WireTiming& t);
// Time moves on with no request: latches and shutdowns that fall due.
void AccountAdvance(WireAccount* a, ChipModel* chip, long long ns);

// But-for blame of a level `widthNs` long that the chip takes only up to `limitNs`: the host (a
// pause or the driver) only if the level would have fitted without the host's share, else the
// caller. A level that fits anyway goes to the largest share.
int WireBlameLevel(const WireTiming& t, long long widthNs, long long limitNs, WireShares* out);
// The same for a stretch of a thread's time judged against the chip's gap limit; with
// `pauseOverNs` and `callerNs` the host's share inside pauses and the caller's.
int WireBlame(const WireTiming& t, long long* pauseOverNs, long long* callerNs);
const char* WireCauseName(int cause);
const char* WireGapName(int kind);
// The chip's violations by cause, as a person reads them: "no violations", "1 violation: host
// stall inside a pause", "3 violations: 2 host stalls inside a pause, 1 stall inside the driver".
void WireViolationSummary(const ChipModel& chip, const WireAccount& a, char* out, int size);
// The same for the gaps that cut a train short (a latch or a shutdown mid-train) without a
// violation of their own: "1 train cut short: host stall inside a pause". Empty when none.
void WireSilentGapSummary(const WireAccount& a, char* out, int size);
