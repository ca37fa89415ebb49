// Model of a single-wire pulse-count LED driver chip on one GPIO line.
//
// The chip counts rising edges. A burst is latched once the line has stayed high for
// CHIP_LATCH_NS after its last rising edge; the first latched burst is a register address, the
// next one that register's data. A line held low for more than CHIP_SHUTDOWN_NS shuts the chip
// down and clears its registers. A hold with no rising edge before it latches nothing, so an
// empty data train is not seen at all: the next burst becomes the data instead.
//
//   ‾‾‾‾|_|‾|_|‾|_|‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾‾|_|‾ ...      ‾‾‾|____________________
//        1   2   3  |<-- >= 500 us -->|                  |<-- > 500 us -->| off
//                   latch "3"
//
// Registers: 20 sets the high nibble to 15 - data (0..15), 17 the low nibble to 16 - data
// (1..16), 19 with data 4 enables the LED. Timing breaks (a low pulse under 2 us, a high gap
// inside a burst too long for the chip) and data out of a register's range count as violations.
#pragma once

constexpr long long CHIP_LATCH_NS = 500000;
constexpr long long CHIP_SHUTDOWN_NS = 500000;
constexpr long long CHIP_MIN_LOW_NS = 2000;
constexpr long long CHIP_MAX_GAP_NS = 100000;
constexpr int CHIP_REGISTER_COUNT = 32;
constexpr int CHIP_VIOLATION_LOG = 16;

enum ChipViolationKind {
    CHIP_SHORT_LOW = 1,
    CHIP_LONG_GAP = 2,
    CHIP_BAD_DATA = 3,
    CHIP_BAD_REGISTER = 4
};

struct ChipViolation {
    long long ns;
    int kind;
    long long value; // the offending width in ns, or the data/register number
};

struct ChipModel {
    int line;            // current level
    long long lineSince; // ns of the last level change
    int powered;         // line went high since the last shutdown
    int edges;           // rising edges of the burst being counted
    int haveAddress;
    int address;
    int reg[CHIP_REGISTER_COUNT]; // -1: never written since shutdown
    int ledOn;
    int ledCode;
    long long violations;
    ChipViolation violationLog[CHIP_VIOLATION_LOG]; // the latest ones, by violations % size
};

void ChipReset(ChipModel* chip, long long ns, int line);
// Time moves on to `ns` with no edge: latches and shutdowns that fall due happen here.
void ChipAdvance(ChipModel* chip, long long ns);
// The line changes to `level` at `ns` (a request that leaves the level alone is not an edge).
void ChipEdge(ChipModel* chip, long long ns, int level);
const char* ChipViolationName(int kind);
