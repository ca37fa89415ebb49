// Faults named in ZORVIK_FAULTS, set as cecore.dll loads: a test injects them into a program it
// starts as a process of its own, where it cannot call HsBackend_SetFaults.
#define CECORE_BUILD
#include "cecore_backend.h"

#include <stdlib.h>
#include <string.h>

// Through a pointer the compiler cannot see through, so the write really faults.
static int* volatile g_pNowhere = NULL;

static DWORD WINAPI CrashWhenTold(LPVOID param) {
    WaitForSingleObject((HANDLE)param, INFINITE);
    *g_pNowhere = 1;
    return 0;
}

static LONG FaultsNamed(const char* list) {
    static const struct {
        const char* name;
        LONG fault;
    } names[] = {
        {"bitmap", HS_FAULT_COMPATIBLE_BITMAP},
        {"thread", HS_FAULT_CREATE_THREAD},
        {"menubar", HS_FAULT_MENUBAR},
        {"crash", HS_FAULT_CRASH},
    };
    LONG faults = 0;
    while (*list) {
        size_t n = strcspn(list, ",");
        for (const auto& entry : names)
            if (strlen(entry.name) == n && !strncmp(list, entry.name, n))
                faults |= entry.fault;
        list += n;
        if (*list == ',')
            list++;
    }
    return faults;
}

static LONG ReadFaultsAtLoad() {
    const char* list = getenv("ZORVIK_FAULTS");
    LONG faults = list ? FaultsNamed(list) : 0;
    if (faults)
        HsBackend_SetFaults(faults);
    if (faults & HS_FAULT_CRASH) {
        // Manual reset and named, so the test may set it before or after this process opens it.
        HANDLE hEvent = CreateEventW(NULL, TRUE, FALSE, HS_CRASH_EVENT);
        HANDLE hThread = hEvent ? CreateThread(NULL, 0, CrashWhenTold, hEvent, 0, NULL) : NULL;
        if (hThread)
            CloseHandle(hThread);
    }
    return faults;
}

static const LONG g_faultsAtLoad = ReadFaultsAtLoad();
