// wirecap: turns a handset wire capture into a Value Change Dump of GPIO 159 and says what the
// chip made of it: the LED at the end, and each violation and each train cut short with its cause
// (as the requests recorded where their threads' time went).   wirecap CAPTURE [--vcd FILE]
// The first line is the whole story; a second says what went wrong on the wire, if anything.
#include "wire.h"

#include <stdio.h>
#include <string.h>

// One VCD time unit, in ns; 100 ns matches the handset's performance counter.
static constexpr long long VCD_UNIT_NS = 100;
static constexpr long long AFTER_END_NS = 1000000000;

static bool WriteVcd(const WireHeader* h, const WireEvent* ev, long long n, const char* path) {
    FILE* f = fopen(path, "wb");
    if (!f)
        return false;
    fprintf(f, "$date handset wire capture $end\n$version zorvik handset $end\n");
    fprintf(f, "$timescale %lld ns $end\n", VCD_UNIT_NS);
    fprintf(f, "$scope module handset $end\n$var wire 1 ! gpio159 $end\n$upscope $end\n");
    fprintf(f, "$enddefinitions $end\n#0\n$dumpvars\n0!\n$end\n");
    int level = 0;
    long long last = 0;
    for (long long i = 0; i < n; i++) {
        if (ev[i].pin != WIRE_WATCHED_PIN || ev[i].level == level)
            continue;
        long long t = WireQpcToNs(h, ev[i].qpc) / VCD_UNIT_NS;
        if (t < last)
            t = last;
        level = ev[i].level;
        fprintf(f, "#%lld\n%d!\n", t, level);
        last = t;
    }
    // A closing time after the last change, or readers drop that change.
    fprintf(f, "#%lld\n", last + AFTER_END_NS / VCD_UNIT_NS);
    return fclose(f) == 0;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: wirecap CAPTURE [--vcd FILE]\n");
        return 2;
    }
    const char* vcd = nullptr;
    for (int i = 2; i + 1 < argc; i++)
        if (!strcmp(argv[i], "--vcd"))
            vcd = argv[++i];
    FILE* f = fopen(argv[1], "rb");
    if (!f) {
        fprintf(stderr, "wirecap: no capture at %s\n", argv[1]);
        return 1;
    }
    static WireHeader h;
    if (fread(&h, sizeof h, 1, f) != 1 || h.magic != (LONG)WIRE_MAGIC) {
        fprintf(stderr, "wirecap: %s is not a wire capture\n", argv[1]);
        fclose(f);
        return 1;
    }
    long long n = h.eventCount;
    WireEvent* ev = new WireEvent[n > 0 ? n : 1];
    n = (long long)fread(ev, sizeof(WireEvent), (size_t)n, f);
    fclose(f);

    // Replay the capture through a fresh chip and account: the line keeps its last level after
    // the end.
    ChipModel chip;
    ChipReset(&chip, 0, 0);
    static WireAccount account;
    AccountReset(&account);
    long long pulses = 0, endNs = 0;
    int level = 0;
    for (long long i = 0; i < n; i++) {
        if (ev[i].pin != WIRE_WATCHED_PIN)
            continue;
        endNs = WireQpcToNs(&h, ev[i].qpc);
        if (ev[i].level != level && ev[i].level)
            pulses++;
        AccountRequest(&account, &chip, endNs, ev[i].level, WireEventTiming(ev[i]));
        level = ev[i].level;
    }
    AccountAdvance(&account, &chip, endNs + AFTER_END_NS);
    if (vcd && !WriteVcd(&h, ev, n, vcd)) {
        fprintf(stderr, "wirecap: cannot write %s\n", vcd);
        return 1;
    }
    // Past the capture's capacity the replay knows only the run's beginning; the chip and the
    // account the driver kept saw every request.
    if (h.eventsDropped) {
        chip = h.chip;
        account = h.account;
        AccountAdvance(&account, &chip, WireQpcToNs(&h, h.lastQpc) + AFTER_END_NS);
    }
    char violations[256], cut[256];
    WireViolationSummary(chip, account, violations, sizeof violations);
    WireSilentGapSummary(account, cut, sizeof cut);
    if (h.eventsDropped)
        printf("wire: %lld requests, %lld beyond the capture's capacity, %lld violations",
               n + h.eventsDropped, h.eventsDropped, chip.violations);
    else
        printf("wire: %lld requests, %lld rising edges on gpio159, %lld violations", n, pulses,
               chip.violations);
    if (chip.ledOn)
        printf("; LED on, code %d at the end\n", chip.ledCode);
    else
        printf("; LED off at the end\n");
    if (chip.violations && *cut)
        printf("wire: %s; %s\n", violations, cut);
    else if (chip.violations || *cut)
        printf("wire: %s\n", chip.violations ? violations : cut);
    delete[] ev;
    return chip.ledOn ? 3 : 0;
}
