// The shared wire: one file mapping per handset run, the writers' lock, and the request recorder.
#include "wire_access.h"

#include <stdlib.h>

static WireHeader* g_pWire;
static HANDLE g_hWireMapping;

static constexpr LONGLONG WIRE_DEFAULT_CAPACITY = 4 * 1024 * 1024;

static LONGLONG CapacityFromEnv() {
    const char* s = getenv("ZORVIK_WIRE_CAPACITY");
    LONGLONG n = s ? _atoi64(s) : 0;
    return n > 0 ? n : WIRE_DEFAULT_CAPACITY;
}

WireHeader* WireOpen() {
    if (g_pWire)
        return g_pWire;
    LONGLONG capacity = CapacityFromEnv();
    const wchar_t* path = _wgetenv(L"ZORVIK_WIRE");
    HANDLE hFile = INVALID_HANDLE_VALUE;
    if (path && *path) {
        hFile = CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (hFile != INVALID_HANDLE_VALUE) {
            // A capture made by an earlier process of this run keeps its own capacity.
            WireHeader existing{};
            DWORD got = 0;
            if (ReadFile(hFile, &existing, sizeof existing, &got, NULL) && got == sizeof existing &&
                existing.magic == (LONG)WIRE_MAGIC)
                capacity = existing.capacity;
        }
    }
    ULONGLONG size = WireMappingSize(capacity);
    HANDLE hMap = CreateFileMappingW(hFile, NULL, PAGE_READWRITE, (DWORD)(size >> 32), (DWORD)size,
                                     hFile == INVALID_HANDLE_VALUE ? L"ZorvikHandsetWire" : NULL);
    if (hFile != INVALID_HANDLE_VALUE)
        CloseHandle(hFile);
    if (!hMap)
        return NULL;
    WireHeader* h = static_cast<WireHeader*>(MapViewOfFile(hMap, FILE_MAP_WRITE, 0, 0, 0));
    if (!h) {
        CloseHandle(hMap);
        return NULL;
    }
    // The first process to map the wire lays it out; the mutex only guards that moment.
    HANDLE hInit = CreateMutexW(NULL, FALSE, L"ZorvikHandsetWireInit");
    if (hInit)
        WaitForSingleObject(hInit, INFINITE);
    if (h->magic != (LONG)WIRE_MAGIC) {
        LARGE_INTEGER f, t;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&t);
        h->qpcFrequency = f.QuadPart;
        h->qpcStart = t.QuadPart;
        h->capacity = capacity;
        ChipReset(&h->chip, 0, 0);
        AccountReset(&h->account);
        h->stallEvent = -1;
        InterlockedExchange(&h->magic, WIRE_MAGIC);
    }
    if (hInit) {
        ReleaseMutex(hInit);
        CloseHandle(hInit);
    }
    g_hWireMapping = hMap;
    g_pWire = h;
    return h;
}

// Only writers take the lock: a GPIO request, or a test resetting the wire. The lock word holds
// its holder's process id. A holder keeps it for microseconds, but the host may preempt it there
// for many milliseconds, so a waiter takes the lock over only from a holder whose process has
// ended (a killed program); from a live one, never. A waiter that has spun for a while sleeps: a
// real-time waiter that only yielded would keep a preempted holder of lower priority off its CPU.
static constexpr DWORD WIRE_LOCK_CHECK_MS = 100;
static constexpr unsigned WIRE_LOCK_SPINS = 4096;

static bool HolderEnded(LONG pid) {
    HANDLE hProcess = OpenProcess(SYNCHRONIZE, FALSE, (DWORD)pid);
    if (!hProcess)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    bool ended = WaitForSingleObject(hProcess, 0) == WAIT_OBJECT_0;
    CloseHandle(hProcess);
    return ended;
}

static void Acquired(WireHeader* h) {
    // A writer that died halfway through a change left the counter odd.
    if (h->seq & 1)
        InterlockedIncrement(&h->seq);
}

static LONG g_self;

void WireLock(WireHeader* h) {
    if (!g_self)
        g_self = (LONG)GetCurrentProcessId();
    LONG self = g_self;
    DWORD start = 0;
    for (unsigned spins = 1;; spins++) {
        LONG holder = InterlockedCompareExchange(&h->lock, self, 0);
        if (holder == 0)
            return Acquired(h);
        YieldProcessor();
        if (spins % WIRE_LOCK_SPINS == 0) {
            DWORD now = GetTickCount();
            if (!start)
                start = now;
            else if (now - start > WIRE_LOCK_CHECK_MS) {
                if (HolderEnded(holder) &&
                    InterlockedCompareExchange(&h->lock, self, holder) == holder)
                    return Acquired(h);
                start = now;
            }
            Sleep(1);
        }
    }
}

// The holder's writes are ordered before the release; a locked instruction would cost a request
// nanoseconds for nothing more.
void WireUnlock(WireHeader* h) {
    __atomic_store_n(&h->lock, 0, __ATOMIC_RELEASE);
}

// Only the lock's holder writes the counter, so it needs ordering, not an atomic add: the odd
// value is seen before any change, the even one after all of them.
void WireBeginChange(WireHeader* h) {
    __atomic_store_n(&h->seq, h->seq + 1, __ATOMIC_RELAXED);
    __atomic_thread_fence(__ATOMIC_RELEASE);
}

void WireEndChange(WireHeader* h) {
    __atomic_store_n(&h->seq, h->seq + 1, __ATOMIC_RELEASE);
}

LONGLONG WireNowNs(const WireHeader* h) {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return WireQpcToNs(h, t.QuadPart);
}

static void NoteLedChange(WireHeader* h, LONGLONG qpc, int wasOn, int wasCode) {
    if (h->chip.ledOn == wasOn && h->chip.ledCode == wasCode)
        return;
    LONG n = h->ledLogCount;
    WireLedChange& c = h->ledLog[n % WIRE_LED_LOG_SIZE];
    c.qpc = qpc;
    c.on = h->chip.ledOn;
    c.code = h->chip.ledCode;
    h->ledLogCount = n + 1;
}

static unsigned Saturated(long long ns) {
    return ns < 0 ? WIRE_NO_TIME : ns >= (long long)WIRE_NO_TIME ? WIRE_NO_TIME - 1 : (unsigned)ns;
}

void WireRecordLocked(WireHeader* h, unsigned pin, unsigned char kind, unsigned arg, LONGLONG qpc,
                      const WireTiming& timing) {
    unsigned char level = h->level[pin];
    if (kind == WIRE_SET_LOW)
        level = 0;
    else if (kind == WIRE_SET_HIGH)
        level = 1;
    WireBeginChange(h);
    if (pin == WIRE_WATCHED_PIN) {
        int wasOn = h->chip.ledOn, wasCode = h->chip.ledCode;
        AccountRequest(&h->account, &h->chip, WireQpcToNs(h, qpc), level, timing);
        NoteLedChange(h, qpc, wasOn, wasCode);
    }
    h->level[pin] = level;
    LONGLONG n = h->eventCount;
    if (n >= h->capacity) {
        h->eventsDropped++;
    } else {
        WireEvent& e = WireEvents(h)[n];
        e.qpc = qpc;
        e.pin = (unsigned short)pin;
        e.kind = kind;
        e.level = level;
        e.arg = arg;
        e.thread = timing.thread;
        e.sinceNs = Saturated(timing.sinceNs);
        e.driverNs = Saturated(timing.driverNs);
        e.pauseNs = Saturated(timing.pauseNs);
        e.askedNs = Saturated(timing.askedNs);
        e.programPauseNs = Saturated(timing.programPauseNs);
        e.programDriverNs = Saturated(timing.programDriverNs);
        // Readers copy events only below the count: publish it after the event.
        __atomic_store_n(&h->eventCount, n + 1, __ATOMIC_RELEASE);
    }
    WireEndChange(h);
}
