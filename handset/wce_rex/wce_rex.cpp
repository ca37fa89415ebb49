// wce_rex.dll: the 32,768 Hz counter page at physical 0xAC100000.
//
// There is no hardware to map, and a thread rewriting the word would burn a core. Instead the
// page stays inaccessible: a read faults, the handler stores the live count in the word, opens
// the page and single-steps the reading instruction, then closes the page again. Every read is
// live, and an idle handset spends nothing on it.
#define WCE_REX_BUILD
#include "wce_rex.h"
#include "counter_backend.h"

#include <windows.h>

static constexpr unsigned long SLEEP_TIMER_PHYS = 0xAC100000;
static constexpr unsigned long PAGE_BYTES = 0x1000;
static constexpr unsigned COUNTER_OFFSET_BYTES = 4;
static constexpr LONGLONG COUNTER_HZ = 32768;
static constexpr DWORD TRAP_FLAG = 0x100;

static BYTE* g_pPage;
static LONGLONG g_qpcFreq;
static LONGLONG g_qpcBase;
static volatile LONG g_countBase;
static volatile LONGLONG g_reads;
// Stepped: each read takes the next count from here instead of the clock.
static volatile LONG g_bStepped;
static volatile LONG g_stepNext;

static constexpr long long MAP_LOG_SIZE = 64;
struct MapCall {
    unsigned long phys, size, flags;
};
static MapCall g_mapLog[MAP_LOG_SIZE];
static volatile LONGLONG g_mapCalls;
static CRITICAL_SECTION g_csPage;
static DWORD g_tlsStepping = TLS_OUT_OF_INDEXES;

static unsigned int CountNow() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    LONGLONG d = t.QuadPart - g_qpcBase;
    LONGLONG counts = d / g_qpcFreq * COUNTER_HZ + d % g_qpcFreq * COUNTER_HZ / g_qpcFreq;
    return (unsigned int)counts + (unsigned int)g_countBase;
}

static bool OnPage(ULONG_PTR address) {
    return g_pPage && address >= (ULONG_PTR)g_pPage && address < (ULONG_PTR)g_pPage + PAGE_BYTES;
}

static LONG CALLBACK CounterFault(EXCEPTION_POINTERS* info) {
    EXCEPTION_RECORD* rec = info->ExceptionRecord;
    if (rec->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && rec->NumberParameters >= 2 &&
        OnPage(rec->ExceptionInformation[1])) {
        DWORD old;
        EnterCriticalSection(&g_csPage);
        VirtualProtect(g_pPage, PAGE_BYTES, PAGE_READWRITE, &old);
        *(volatile unsigned int*)(g_pPage + COUNTER_OFFSET_BYTES) =
            g_bStepped ? (unsigned int)InterlockedIncrement(&g_stepNext) - 1 : CountNow();
        VirtualProtect(g_pPage, PAGE_BYTES, PAGE_READONLY, &old);
        LeaveCriticalSection(&g_csPage);
        InterlockedIncrement64(&g_reads);
        TlsSetValue(g_tlsStepping, (LPVOID)1);
        info->ContextRecord->EFlags |= TRAP_FLAG;
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (rec->ExceptionCode == EXCEPTION_SINGLE_STEP && TlsGetValue(g_tlsStepping)) {
        DWORD old;
        TlsSetValue(g_tlsStepping, NULL);
        EnterCriticalSection(&g_csPage);
        VirtualProtect(g_pPage, PAGE_BYTES, PAGE_NOACCESS, &old);
        LeaveCriticalSection(&g_csPage);
        info->ContextRecord->EFlags &= ~TRAP_FLAG;
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

WCE_REX_API void* get_virtual_address(unsigned long phys, unsigned long size, unsigned long flags) {
    g_mapLog[(InterlockedIncrement64(&g_mapCalls) - 1) % MAP_LOG_SIZE] = {phys, size, flags};
    if (phys != SLEEP_TIMER_PHYS || size == 0 || size > PAGE_BYTES)
        return NULL;
    EnterCriticalSection(&g_csPage);
    if (!g_pPage) {
        g_pPage = (BYTE*)VirtualAlloc(NULL, PAGE_BYTES, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
        if (g_pPage)
            AddVectoredExceptionHandler(1, CounterFault);
    }
    LeaveCriticalSection(&g_csPage);
    return g_pPage;
}

COUNTER_BACKEND_API void CounterBackend_Set(unsigned int count) {
    InterlockedExchange(&g_bStepped, 0);
    InterlockedExchange(&g_countBase, 0);
    InterlockedExchange(&g_countBase, (LONG)(count - CountNow()));
}

COUNTER_BACKEND_API void CounterBackend_SetStepped(unsigned int count) {
    InterlockedExchange(&g_stepNext, (LONG)count);
    InterlockedExchange(&g_bStepped, 1);
}

COUNTER_BACKEND_API unsigned int CounterBackend_Now() {
    return g_bStepped ? (unsigned int)g_stepNext : CountNow();
}

COUNTER_BACKEND_API long long CounterBackend_Reads() {
    return g_reads;
}

COUNTER_BACKEND_API long long CounterBackend_MapCalls() {
    return g_mapCalls;
}

COUNTER_BACKEND_API BOOL CounterBackend_MapCall(long long index, unsigned long* phys,
                                                unsigned long* size, unsigned long* flags) {
    if (index < 0 || index >= g_mapCalls || g_mapCalls - index > MAP_LOG_SIZE)
        return FALSE;
    const MapCall& c = g_mapLog[index % MAP_LOG_SIZE];
    *phys = c.phys;
    *size = c.size;
    *flags = c.flags;
    return TRUE;
}

BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(hModule);
        LARGE_INTEGER f, t;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&t);
        g_qpcFreq = f.QuadPart;
        g_qpcBase = t.QuadPart;
        InitializeCriticalSection(&g_csPage);
        g_tlsStepping = TlsAlloc();
    }
    return TRUE;
}
