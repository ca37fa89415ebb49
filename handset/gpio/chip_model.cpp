// Single-wire pulse-count LED driver chip: edges and time in, registers and LED state out.
#include "chip_model.h"

static void Violation(ChipModel* chip, long long ns, int kind, long long value) {
    ChipViolation& v = chip->violationLog[chip->violations % CHIP_VIOLATION_LOG];
    v.ns = ns;
    v.kind = kind;
    v.value = value;
    chip->violations++;
}

static void DeriveLed(ChipModel* chip) {
    int hi = chip->reg[20] >= 0 ? 15 - chip->reg[20] : 0;
    int lo = chip->reg[17] >= 0 ? 16 - chip->reg[17] : 0;
    chip->ledOn = chip->powered && chip->reg[19] == 4;
    chip->ledCode = chip->ledOn ? ((hi << 4) | (lo & 15)) : 0;
}

static void ClearRegisters(ChipModel* chip) {
    for (int& r : chip->reg)
        r = -1;
    chip->edges = 0;
    chip->haveAddress = 0;
    chip->address = 0;
}

static void Latch(ChipModel* chip, long long ns) {
    int n = chip->edges;
    chip->edges = 0;
    if (!chip->haveAddress) {
        chip->haveAddress = 1;
        chip->address = n;
        return;
    }
    chip->haveAddress = 0;
    int a = chip->address;
    bool inRange = a == 20 ? n <= 15 : a == 17 ? (n >= 1 && n <= 16) : true;
    if (a >= CHIP_REGISTER_COUNT) {
        Violation(chip, ns, CHIP_BAD_REGISTER, a);
        return;
    }
    if (!inRange) {
        Violation(chip, ns, CHIP_BAD_DATA, n);
        return;
    }
    chip->reg[a] = n;
    DeriveLed(chip);
}

void ChipReset(ChipModel* chip, long long ns, int line) {
    *chip = ChipModel{};
    chip->line = line;
    chip->lineSince = ns;
    chip->powered = line;
    ClearRegisters(chip);
    DeriveLed(chip);
}

void ChipAdvance(ChipModel* chip, long long ns) {
    long long held = ns - chip->lineSince;
    if (chip->line && chip->edges > 0 && held >= CHIP_LATCH_NS)
        Latch(chip, chip->lineSince + CHIP_LATCH_NS);
    if (!chip->line && chip->powered && held > CHIP_SHUTDOWN_NS) {
        chip->powered = 0;
        ClearRegisters(chip);
        DeriveLed(chip);
    }
}

void ChipEdge(ChipModel* chip, long long ns, int level) {
    level = level ? 1 : 0;
    if (level == chip->line)
        return;
    ChipAdvance(chip, ns);
    long long held = ns - chip->lineSince;
    if (level) {
        if (chip->powered && held < CHIP_MIN_LOW_NS)
            Violation(chip, ns, CHIP_SHORT_LOW, held);
        chip->powered = 1;
        chip->edges++;
    } else if (chip->edges > 0 && held > CHIP_MAX_GAP_NS) {
        Violation(chip, ns, CHIP_LONG_GAP, held);
    }
    chip->line = level;
    chip->lineSince = ns;
    DeriveLed(chip);
}

const char* ChipViolationName(int kind) {
    switch (kind) {
    case CHIP_SHORT_LOW:
        return "low pulse under 2 us";
    case CHIP_LONG_GAP:
        return "gap inside a burst too long for the chip";
    case CHIP_BAD_DATA:
        return "data out of the register's range";
    case CHIP_BAD_REGISTER:
        return "unknown register";
    }
    return "violation";
}
