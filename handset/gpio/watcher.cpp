// Reports LED changes and protocol violations on standard error as they happen, off the hot path.
#include "wire_access.h"

#include <stdio.h>
#include <string.h>

static HANDLE g_hKick;
static volatile LONG g_bWatcherIdle;

// While the wire is busy the watcher looks every millisecond; idle, it sleeps until kicked.
static constexpr LONGLONG WATCH_BUSY_NS = 20000000;

static void Say(const char* text) {
    DWORD n;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, (DWORD)strlen(text), &n, NULL);
}

static void Report(WireHeader* h) {
    for (;;) {
        LONG printed = h->ledLogPrinted;
        if (printed >= h->ledLogCount)
            break;
        if (InterlockedCompareExchange(&h->ledLogPrinted, printed + 1, printed) != printed)
            continue;
        const WireLedChange& c = h->ledLog[printed % WIRE_LED_LOG_SIZE];
        char line[64];
        if (c.on)
            snprintf(line, sizeof line, "LED on, code %d\n", c.code);
        else
            snprintf(line, sizeof line, "LED off\n");
        Say(line);
    }
    for (;;) {
        LONG printed = h->violationsPrinted;
        if (printed >= h->chip.violations)
            break;
        if (InterlockedCompareExchange(&h->violationsPrinted, printed + 1, printed) != printed)
            continue;
        const ChipViolation& v = h->chip.violationLog[printed % CHIP_VIOLATION_LOG];
        char line[160];
        snprintf(line, sizeof line, "wire: protocol violation at %.6f s: %s (%lld)\n", v.ns / 1e9,
                 ChipViolationName(v.kind), v.value);
        Say(line);
    }
}

static bool Pending(const WireHeader* h, LONGLONG now) {
    const ChipModel& c = h->chip;
    if ((c.line && c.edges > 0) || (!c.line && c.powered))
        return true;
    return now - c.lineSince < WATCH_BUSY_NS;
}

static DWORD WINAPI WatcherThread(LPVOID param) {
    WireHeader* h = static_cast<WireHeader*>(param);
    for (;;) {
        WireLock(h);
        WireAdvanceLocked(h);
        bool pending = Pending(h, WireNowNs(h));
        WireUnlock(h);
        Report(h);
        if (pending) {
            Sleep(1);
            continue;
        }
        InterlockedExchange(&g_bWatcherIdle, 1);
        WaitForSingleObject(g_hKick, INFINITE);
    }
}

void WatcherKick(WireHeader*) {
    if (g_bWatcherIdle && InterlockedExchange(&g_bWatcherIdle, 0))
        SetEvent(g_hKick);
}

void WatcherStart(WireHeader* h) {
    if (g_hKick)
        return;
    g_hKick = CreateEventW(NULL, FALSE, FALSE, NULL);
    HANDLE t = CreateThread(NULL, 0, WatcherThread, h, 0, NULL);
    if (t) {
        SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL);
        CloseHandle(t);
    }
}

void WatcherFlush(WireHeader* h) {
    WireLock(h);
    WireAdvanceLocked(h);
    WireUnlock(h);
    Report(h);
}
