// The shared wire: one file mapping per handset run, a spin lock, and the request recorder.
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

// The lock word holds its holder's process id. A holder keeps it for microseconds, but the
// host may preempt it there for many milliseconds, so a waiter takes the lock over only from a
// holder whose process has ended (a killed program); from a live one, never. A waiter that has
// spun for a while sleeps: a real-time waiter that only yielded would keep a preempted holder
// of lower priority off its CPU.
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

void WireLock(WireHeader* h) {
    LONG self = (LONG)GetCurrentProcessId();
    DWORD start = 0;
    for (unsigned spins = 1;; spins++) {
        LONG holder = InterlockedCompareExchange(&h->lock, self, 0);
        if (holder == 0)
            return;
        YieldProcessor();
        if (spins % WIRE_LOCK_SPINS == 0) {
            DWORD now = GetTickCount();
            if (!start)
                start = now;
            else if (now - start > WIRE_LOCK_CHECK_MS) {
                if (HolderEnded(holder) &&
                    InterlockedCompareExchange(&h->lock, self, holder) == holder)
                    return;
                start = now;
            }
            Sleep(1);
        }
    }
}

void WireUnlock(WireHeader* h) {
    InterlockedExchange(&h->lock, 0);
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
    InterlockedExchange(&h->ledLogCount, n + 1);
}

void WireAdvanceLocked(WireHeader* h) {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    int wasOn = h->chip.ledOn, wasCode = h->chip.ledCode;
    ChipAdvance(&h->chip, WireQpcToNs(h, t.QuadPart));
    NoteLedChange(h, t.QuadPart, wasOn, wasCode);
}

void WireRecordLocked(WireHeader* h, unsigned pin, unsigned char kind, unsigned arg) {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    unsigned char level = h->level[pin];
    if (kind == WIRE_SET_LOW)
        level = 0;
    else if (kind == WIRE_SET_HIGH)
        level = 1;
    if (pin == WIRE_WATCHED_PIN && level != h->level[pin]) {
        int wasOn = h->chip.ledOn, wasCode = h->chip.ledCode;
        ChipEdge(&h->chip, WireQpcToNs(h, t.QuadPart), level);
        NoteLedChange(h, t.QuadPart, wasOn, wasCode);
    }
    h->level[pin] = level;
    LONGLONG n = h->eventCount;
    if (n >= h->capacity) {
        h->eventsDropped++;
        return;
    }
    WireEvent& e = WireEvents(h)[n];
    e.qpc = t.QuadPart;
    e.pin = (unsigned short)pin;
    e.kind = kind;
    e.level = level;
    e.arg = arg;
    h->eventCount = n + 1;
}
