// CE thread priorities (0..255, 251 normal), kept per thread and mapped onto desktop ones.
#define CECORE_BUILD
#include "cecore.h"
#include "host_sched.h"

static constexpr int CE_PRIORITY_NORMAL = 251;
static constexpr int CE_PRIORITY_APPLICATION_FIRST = 248; // 0..247 are real time
static constexpr int CE_PRIORITY_MAX = 255;
static constexpr int PRIORITY_SLOTS = 512;

struct PrioritySlot {
    DWORD threadId;
    int priority;
};

static SRWLOCK g_lockPriority = SRWLOCK_INIT;
static PrioritySlot g_slots[PRIORITY_SLOTS];

// CE's eight application levels 248..255 match the desktop's seven relative levels; everything
// more urgent than 248 is real time on CE, the most urgent the desktop gives a thread here.
static int DesktopPriority(int ce) {
    if (ce <= 248)
        return THREAD_PRIORITY_TIME_CRITICAL;
    switch (ce) {
    case 249:
        return THREAD_PRIORITY_HIGHEST;
    case 250:
        return THREAD_PRIORITY_ABOVE_NORMAL;
    case 251:
        return THREAD_PRIORITY_NORMAL;
    case 252:
        return THREAD_PRIORITY_BELOW_NORMAL;
    case 253:
        return THREAD_PRIORITY_LOWEST;
    }
    return THREAD_PRIORITY_IDLE;
}

// GetThreadId asks the Wine server; the calling thread's own id does not.
static DWORD ThreadIdOf(HANDLE hThread) {
    return hThread == GetCurrentThread() ? GetCurrentThreadId() : GetThreadId(hThread);
}

static PrioritySlot* FindSlot(DWORD id, bool create) {
    PrioritySlot* free = nullptr;
    for (PrioritySlot& s : g_slots) {
        if (s.threadId == id)
            return &s;
        if (!free && !s.threadId)
            free = &s;
    }
    if (!create)
        return nullptr;
    // Threads that ended leave stale slots; reuse the first one when the table is full.
    if (!free)
        free = &g_slots[id % PRIORITY_SLOTS];
    free->threadId = id;
    return free;
}

CECORE_API BOOL WINAPI CeSetThreadPriority(HANDLE hThread, int nPriority) {
    if (nPriority < 0 || nPriority > CE_PRIORITY_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD id = ThreadIdOf(hThread);
    if (!id) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!SetThreadPriority(hThread, DesktopPriority(nPriority)))
        return FALSE;
    // The desktop priority alone does not keep the host from preempting a real-time thread
    // mid-train; only a thread's own scheduling class can be changed.
    if (id == GetCurrentThreadId())
        HostSetScheduler(nPriority < CE_PRIORITY_APPLICATION_FIRST ? HOST_SCHED_FIFO
                                                                   : HOST_SCHED_OTHER);
    AcquireSRWLockExclusive(&g_lockPriority);
    FindSlot(id, true)->priority = nPriority;
    ReleaseSRWLockExclusive(&g_lockPriority);
    return TRUE;
}

CECORE_API int WINAPI CeGetThreadPriority(HANDLE hThread) {
    DWORD id = ThreadIdOf(hThread);
    if (!id) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    AcquireSRWLockShared(&g_lockPriority);
    PrioritySlot* s = FindSlot(id, false);
    int p = s ? s->priority : CE_PRIORITY_NORMAL;
    ReleaseSRWLockShared(&g_lockPriority);
    return p;
}
