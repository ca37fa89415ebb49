// CE thread priorities (0..255, 251 normal), kept per thread and mapped onto the host's.
//
// A thread's own priority is set and read without a Wine server round trip, since the flash
// library sets it twice a call around its pulse trains: the CE value lives in a table slot that
// the thread finds through thread-local storage, and the host is touched only when the thread's
// class changes. The real-time levels (0..247) run SCHED_FIFO, set by a system call of the
// thread itself; the application levels (248..255) run time-shared at the desktop's matching
// relative priority, which only Wine's server can set, and only when it differs from the last.
#define CECORE_BUILD
#include "cecore.h"
#include "host_sched.h"

static constexpr int CE_PRIORITY_NORMAL = 251;
static constexpr int CE_PRIORITY_APPLICATION_FIRST = 248; // 0..247 are real time
static constexpr int CE_PRIORITY_MAX = 255;
static constexpr int PRIORITY_SLOTS = 512;
static constexpr int DESKTOP_UNKNOWN = 0x7FFF;

struct PrioritySlot {
    DWORD threadId;
    volatile LONG priority;
    // The thread itself took the slot: a thread that finds it so without having taken it has
    // the id of one that ended.
    bool own;
    // What the thread itself last applied to the host.
    bool fifo;
    int desktop;
};

static SRWLOCK g_lockPriority = SRWLOCK_INIT;
static PrioritySlot g_slots[PRIORITY_SLOTS];
static volatile LONG g_bRealTimeRefused; // learned: asking again would only cost
static volatile LONG g_bRefusalSaid;
static volatile LONG g_bRefuseForTest;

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
    // Threads that ended leave their slots behind; reuse the first one when the table is full.
    if (!free)
        free = &g_slots[id % PRIORITY_SLOTS];
    free->threadId = id;
    free->priority = CE_PRIORITY_NORMAL;
    free->own = false;
    free->fifo = false;
    free->desktop = DESKTOP_UNKNOWN;
    return free;
}

static const DWORD g_tlsSelf = TlsAlloc();

// The calling thread's slot: the table is searched once per thread, under its lock. A slot
// another thread took for this id before (through a real handle) is this thread's; one a thread
// took for itself belonged to an earlier thread of the same id, and starts again at normal.
static PrioritySlot* SelfSlot(bool create) {
    PrioritySlot* s = g_tlsSelf == TLS_OUT_OF_INDEXES
                          ? nullptr
                          : static_cast<PrioritySlot*>(TlsGetValue(g_tlsSelf));
    if (s || !create || g_tlsSelf == TLS_OUT_OF_INDEXES)
        return s;
    AcquireSRWLockExclusive(&g_lockPriority);
    s = FindSlot(GetCurrentThreadId(), true);
    if (s->own) {
        s->priority = CE_PRIORITY_NORMAL;
        s->fifo = false;
        s->desktop = DESKTOP_UNKNOWN;
    }
    s->own = true;
    ReleaseSRWLockExclusive(&g_lockPriority);
    TlsSetValue(g_tlsSelf, s);
    return s;
}

static void SayRealTimeRefused() {
    if (InterlockedExchange(&g_bRefusalSaid, 1))
        return;
    static const char text[] =
        "handset: the host refuses real-time scheduling (SCHED_FIFO); pulse trains run "
        "time-shared at the desktop's highest priority, and the host's other work can preempt "
        "them\n";
    DWORD n;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, sizeof text - 1, &n, NULL);
}

static bool SetDesktop(PrioritySlot* s, int desktop) {
    if (s->desktop == desktop)
        return true;
    if (!SetThreadPriority(GetCurrentThread(), desktop))
        return false;
    s->desktop = desktop;
    return true;
}

// The host's class for a CE priority of the calling thread, changed only where it differs.
static bool ApplySelf(PrioritySlot* s, int ce) {
    if (ce < CE_PRIORITY_APPLICATION_FIRST) {
        if (s->fifo)
            return true;
        if (!g_bRealTimeRefused) {
            if (!g_bRefuseForTest && HostSetScheduler(HOST_SCHED_FIFO)) {
                s->fifo = true;
                return true;
            }
            InterlockedExchange(&g_bRealTimeRefused, 1);
            SayRealTimeRefused();
        }
        return SetDesktop(s, THREAD_PRIORITY_TIME_CRITICAL);
    }
    if (s->fifo) {
        HostSetScheduler(HOST_SCHED_OTHER);
        s->fifo = false;
    }
    return SetDesktop(s, DesktopPriority(ce));
}

CECORE_API BOOL WINAPI CeSetThreadPriority(HANDLE hThread, int nPriority) {
    if (nPriority < 0 || nPriority > CE_PRIORITY_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hThread == GetCurrentThread()) {
        PrioritySlot* s = SelfSlot(true);
        if (!ApplySelf(s, nPriority))
            return FALSE;
        InterlockedExchange(&s->priority, nPriority);
        return TRUE;
    }
    // Another thread, or the caller through a real handle: GetThreadId asks the Wine server.
    DWORD id = GetThreadId(hThread);
    if (!id) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (id == GetCurrentThreadId())
        return CeSetThreadPriority(GetCurrentThread(), nPriority);
    // Only a thread's own scheduling class can be changed; another's desktop level can.
    if (!SetThreadPriority(hThread, DesktopPriority(nPriority)))
        return FALSE;
    AcquireSRWLockExclusive(&g_lockPriority);
    PrioritySlot* s = FindSlot(id, true);
    s->desktop = DESKTOP_UNKNOWN;
    InterlockedExchange(&s->priority, nPriority);
    ReleaseSRWLockExclusive(&g_lockPriority);
    return TRUE;
}

CECORE_API int WINAPI CeGetThreadPriority(HANDLE hThread) {
    if (hThread == GetCurrentThread()) {
        if (PrioritySlot* s = SelfSlot(false))
            return s->priority;
    }
    DWORD id = hThread == GetCurrentThread() ? GetCurrentThreadId() : GetThreadId(hThread);
    if (!id) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    AcquireSRWLockShared(&g_lockPriority);
    PrioritySlot* s = FindSlot(id, false);
    // The caller's own slot, found by id, is an earlier thread's when the caller never took it.
    bool stale = s && s->own && id == GetCurrentThreadId();
    int p = s && !stale ? s->priority : CE_PRIORITY_NORMAL;
    ReleaseSRWLockShared(&g_lockPriority);
    return p;
}

HOST_SCHED_BACKEND_API void HsBackend_RefuseRealTime(BOOL bRefuse) {
    InterlockedExchange(&g_bRefuseForTest, bRefuse ? 1 : 0);
    InterlockedExchange(&g_bRealTimeRefused, 0);
    InterlockedExchange(&g_bRefusalSaid, 0);
}
