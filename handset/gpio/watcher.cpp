// Reports LED changes, protocol violations and the gaps that cut trains short on standard error,
// with their causes, as they happen. It only reads the wire: it never takes the writers' lock and
// is never woken by a request, so a pulse train never waits for it.
#include "wire_access.h"

#include <stdio.h>
#include <string.h>

// While the wire is busy the watcher looks every millisecond, idle every tenth of a second.
static constexpr DWORD WATCH_BUSY_MS = 1;
static constexpr DWORD WATCH_IDLE_MS = 100;
static constexpr LONGLONG WATCH_BUSY_NS = 20000000;

static bool g_bStarted;

// Pages of the capture the requests will fill next, written once ahead of them: the first write
// to a page faults, and inside a request that fault is a stall of tens of microseconds.
static constexpr LONGLONG PREFAULT_EVENTS = 65536;
static constexpr ULONG_PTR PAGE_BYTES = 4096;

static void Prefault(WireHeader* h, LONGLONG count, ULONG_PTR* touched) {
    LONGLONG until = count + PREFAULT_EVENTS < h->capacity ? count + PREFAULT_EVENTS : h->capacity;
    ULONG_PTR end = (ULONG_PTR)(WireEvents(h) + until);
    ULONG_PTR page = (ULONG_PTR)(WireEvents(h) + count) & ~(PAGE_BYTES - 1);
    if (page < *touched)
        page = *touched;
    // Adding nothing atomically writes the page without changing a byte a request wrote.
    for (; page < end; page += PAGE_BYTES)
        InterlockedExchangeAdd(reinterpret_cast<volatile LONG*>(page), 0);
    *touched = page;
}

static void Say(const char* text) {
    DWORD n;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, (DWORD)strlen(text), &n, NULL);
}

static void SayLed(int on, int code) {
    char line[64];
    if (on)
        snprintf(line, sizeof line, "LED on, code %d\n", code);
    else
        snprintf(line, sizeof line, "LED off\n");
    Say(line);
}

// What the watchers of every process have shown: LED log entries taken, and the LED state.
static LONGLONG Shown(LONG taken, int on, int code) {
    return (LONGLONG)(ULONG)taken | (LONGLONG)(on ? 1 : 0) << 32 | (LONGLONG)(code & 0xFF) << 40;
}

static bool ShowLed(WireHeader* h, LONGLONG was, LONG taken, int on, int code) {
    if (InterlockedCompareExchange64(&h->ledShown, Shown(taken, on, code), was) != was)
        return false;
    if (Shown(0, on, code) != (was & ~0xFFFFFFFFLL))
        SayLed(on, code);
    return true;
}

// Each change of the chip's LED once, across every process: first the changes the requests
// logged, then one that fell due since (a latch at the end of the last hold).
static void ReportLed(WireHeader* h, const WireState& logged, const WireState& now) {
    for (;;) {
        LONGLONG was = h->ledShown;
        LONG taken = (LONG)(was & 0xFFFFFFFF);
        if (taken >= logged.ledLogCount) {
            if (taken == logged.ledLogCount &&
                Shown(taken, now.chip.ledOn, now.chip.ledCode) != was)
                ShowLed(h, was, taken, now.chip.ledOn, now.chip.ledCode);
            return;
        }
        const WireLedChange& c = h->ledLog[taken % WIRE_LED_LOG_SIZE];
        ShowLed(h, was, taken + 1, c.on, c.code);
    }
}

static void ReportViolations(WireHeader* h, const WireState& s) {
    for (;;) {
        LONG printed = h->violationsPrinted;
        if (printed >= s.chip.violations)
            return;
        if (InterlockedCompareExchange(&h->violationsPrinted, printed + 1, printed) != printed)
            continue;
        if (s.chip.violations - printed > CHIP_VIOLATION_LOG)
            continue; // gone from the log
        const ChipViolation& v = s.chip.violationLog[printed % CHIP_VIOLATION_LOG];
        char line[200];
        snprintf(line, sizeof line, "wire: protocol violation at %.6f s: %s (%lld): %s\n",
                 v.ns / 1e9, ChipViolationName(v.kind), v.value,
                 WireCauseName(s.account.violationCause[printed % CHIP_VIOLATION_LOG]));
        Say(line);
    }
}

// Gaps the chip counted no violation for, but that cut a train short.
static void ReportGaps(WireHeader* h, const WireState& s) {
    for (;;) {
        LONGLONG printed = h->gapsPrinted;
        if (printed >= s.account.gaps)
            return;
        if (InterlockedCompareExchange64(&h->gapsPrinted, printed + 1, printed) != printed)
            continue;
        if (s.account.gaps - printed > WIRE_GAP_LOG)
            continue;
        const WireGap& g = s.account.gapLog[printed % WIRE_GAP_LOG];
        if (g.kind == WIRE_GAP_LONG)
            continue;
        char line[200];
        snprintf(line, sizeof line, "wire: %s at %.6f s (%.1f us): %s\n", WireGapName(g.kind),
                 g.ns / 1e9, g.widthNs / 1e3, WireCauseName(g.cause));
        Say(line);
    }
}

// Returns the number of requests recorded so far.
static LONGLONG Report(WireHeader* h) {
    WireState logged;
    WireSnapshot(h, &logged);
    WireState now = logged;
    WireStateAt(&now, WireNowNs(h));
    ReportLed(h, logged, now);
    ReportViolations(h, now);
    ReportGaps(h, now);
    return logged.eventCount;
}

static DWORD WINAPI WatcherThread(LPVOID param) {
    WireHeader* h = static_cast<WireHeader*>(param);
    LONGLONG seen = -1;
    LONGLONG busySince = 0;
    ULONG_PTR touched = 0;
    for (;;) {
        LONGLONG count = Report(h);
        Prefault(h, count, &touched);
        LONGLONG now = WireNowNs(h);
        if (count != seen) {
            seen = count;
            busySince = now;
        }
        Sleep(now - busySince < WATCH_BUSY_NS ? WATCH_BUSY_MS : WATCH_IDLE_MS);
    }
}

void WatcherStart(WireHeader* h) {
    if (g_bStarted)
        return;
    g_bStarted = true;
    HANDLE t = CreateThread(NULL, 0, WatcherThread, h, 0, NULL);
    if (t) {
        SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL);
        CloseHandle(t);
    }
}

void WatcherFlush(WireHeader* h) {
    Report(h);
}
