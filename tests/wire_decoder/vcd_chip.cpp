// vcd_chip: replays one-wire Value Change Dumps through the chip model and prints what the chip
// made of each, one line per LED change or violation.   vcd_chip FILE...
#include "chip_model.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

// One VCD time unit in femtoseconds, from a "$timescale" body such as "100 ns" or "1us".
static long long UnitFs(const std::string& text) {
    char* rest = nullptr;
    long long n = strtoll(text.c_str(), &rest, 10);
    std::string unit(rest);
    const char* names[] = {"s", "ms", "us", "ns", "ps", "fs"};
    long long fs = 1000000000000000LL;
    for (const char* name : names) {
        if (unit == name)
            return n * fs;
        fs /= 1000;
    }
    return 0;
}

struct Replay {
    ChipModel chip;
    long long printed = 0;
    int ledOn = 0, ledCode = 0;
};

static void Report(Replay& r) {
    for (; r.printed < r.chip.violations; r.printed++) {
        const ChipViolation& v = r.chip.violationLog[r.printed % CHIP_VIOLATION_LOG];
        switch (v.kind) {
        case CHIP_SHORT_LOW:
            printf("short-low\n");
            break;
        case CHIP_LONG_GAP:
            printf("long-gap\n");
            break;
        case CHIP_BAD_DATA:
            printf("bad-data %lld\n", v.value);
            break;
        default:
            printf("bad-register %lld\n", v.value);
        }
    }
    if (r.chip.ledOn == r.ledOn && r.chip.ledCode == r.ledCode)
        return;
    r.ledOn = r.chip.ledOn;
    r.ledCode = r.chip.ledCode;
    if (r.ledOn)
        printf("LED on, code %d\n", r.ledCode);
    else
        printf("LED off\n");
}

static bool ReplayFile(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    std::vector<std::string> tokens;
    char word[256];
    while (fscanf(f, "%255s", word) == 1)
        tokens.push_back(word);
    fclose(f);

    Replay r;
    long long unitFs = 0, ns = 0;
    std::string id;
    bool body = false, started = false;
    for (size_t i = 0; i < tokens.size(); i++) {
        const std::string& t = tokens[i];
        if (t == "$timescale" || t == "$var" || t == "$comment" || (!body && t[0] == '$')) {
            std::vector<std::string> args;
            while (++i < tokens.size() && tokens[i] != "$end")
                args.push_back(tokens[i]);
            if (t == "$timescale" && !args.empty())
                unitFs = UnitFs(args.size() > 1 ? args[0] + args[1] : args[0]);
            else if (t == "$var" && id.empty() && args.size() >= 3)
                id = args[2];
            else if (t == "$enddefinitions")
                body = true;
        } else if (t[0] == '#') {
            ns = strtoll(t.c_str() + 1, nullptr, 10) * unitFs / 1000000;
        } else if ((t[0] == '0' || t[0] == '1') && t.substr(1) == id) {
            int level = t[0] == '1';
            if (!started)
                ChipReset(&r.chip, ns, level);
            else
                ChipEdge(&r.chip, ns, level);
            started = true;
            Report(r);
        }
    }
    if (!started || unitFs == 0)
        return false;
    ChipAdvance(&r.chip, ns);
    Report(r);
    return true;
}

int main(int argc, char** argv) {
    int rc = 0;
    for (int i = 1; i < argc; i++) {
        printf("file: %s\n", argv[i]);
        if (!ReplayFile(argv[i])) {
            fprintf(stderr, "vcd_chip: cannot read %s as a one-wire VCD\n", argv[i]);
            rc = 1;
        }
    }
    return rc;
}
