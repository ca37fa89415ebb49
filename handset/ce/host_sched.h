// The Linux host's scheduler, reached from code running under Wine. Wine 8 leaves every thread
// in the host's time-sharing class, so a thread that must not be preempted by the host's other
// work asks for SCHED_FIFO itself. Wine runs our code natively and does not intercept the system
// call. Without the right to do so, or on any other host, nothing changes. (The virtual machine
// under the host still stalls a CPU now and then, FIFO or not.)
#pragma once

#include <windows.h>

#ifdef CECORE_BUILD
#define HOST_SCHED_BACKEND_API extern "C" __declspec(dllexport)
#else
#define HOST_SCHED_BACKEND_API extern "C" __declspec(dllimport)
#endif

// Test backend of the CE layer's priorities: act as a host that refuses real-time scheduling
// (from the next change of a thread's class on), or grants it again.
HOST_SCHED_BACKEND_API void HsBackend_RefuseRealTime(BOOL bRefuse);

constexpr int HOST_SCHED_OTHER = 0;
constexpr int HOST_SCHED_FIFO = 1;
// Above every time-shared thread.
constexpr int HOST_FIFO_PRIORITY = 50;

inline bool HostIsLinux() {
    static volatile LONG s_known = -1;
    if (s_known < 0) {
        typedef void(CDECL * HostVersion)(const char**, const char**);
        FARPROC proc = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_host_version");
        const char* sysname = nullptr;
        if (proc)
            reinterpret_cast<HostVersion>(reinterpret_cast<void*>(proc))(&sysname, nullptr);
        InterlockedExchange(&s_known, sysname && !lstrcmpA(sysname, "Linux") ? 1 : 0);
    }
    return s_known == 1;
}

#if defined(__x86_64__)
inline long HostSyscall3(long nr, long long a, long long b, const void* c) {
    long result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(nr), "D"(a), "S"(b), "d"(c)
                 : "rcx", "r11", "memory");
    return result;
}

constexpr long LINUX_SYS_SCHED_SETSCHEDULER = 144;

// Acts on the calling thread (Linux thread id 0).
inline bool HostSetScheduler(int policy) {
    int priority = policy == HOST_SCHED_FIFO ? HOST_FIFO_PRIORITY : 0;
    return HostIsLinux() && HostSyscall3(LINUX_SYS_SCHED_SETSCHEDULER, 0, policy, &priority) == 0;
}

#else
inline bool HostSetScheduler(int) {
    return false;
}
#endif

#if defined(__x86_64__)
constexpr long LINUX_SYS_SCHED_GETSCHEDULER = 145;

// The calling thread's policy (HOST_SCHED_OTHER or HOST_SCHED_FIFO), or -1 off Linux.
inline int HostScheduler() {
    return HostIsLinux() ? (int)HostSyscall3(LINUX_SYS_SCHED_GETSCHEDULER, 0, 0, nullptr) : -1;
}
#else
inline int HostScheduler() {
    return -1;
}
#endif

// How often the calling thread was switched out so far: voluntarily (it blocked, or was suspended:
// a busy wait never gives up its processor by itself) and involuntarily (preempted). The kernel
// counts them per thread; one system call, no Wine server round trip.
struct HostSwitches {
    long long voluntary;
    long long involuntary;
};

#if defined(__x86_64__)
constexpr long LINUX_SYS_GETRUSAGE = 98;
constexpr long long LINUX_RUSAGE_THREAD = 1;

inline bool HostThreadSwitches(HostSwitches* out) {
    // struct rusage: two timevals, then 14 longs ending in nvcsw and nivcsw.
    long long usage[4 + 14];
    if (!HostIsLinux() || HostSyscall3(LINUX_SYS_GETRUSAGE, LINUX_RUSAGE_THREAD,
                                       (long long)(ULONG_PTR)usage, nullptr) != 0)
        return false;
    out->voluntary = usage[4 + 12];
    out->involuntary = usage[4 + 13];
    return true;
}
#else
inline bool HostThreadSwitches(HostSwitches*) {
    return false;
}
#endif

// A switch of the thread costs microseconds: a stretch shorter than this had none, so its
// switch counts need no reading.
constexpr long long HOST_SWITCH_CHECK_NS = 2000;

// Whether time a thread lost between two readings was the program's doing: it blocked or was
// suspended, or it was preempted while running time-shared (the program did not, or could not,
// give it a real-time level). A stall of the virtual machine under the host shows no switch.
inline bool HostSwitchedByProgram(const HostSwitches& before, const HostSwitches& after) {
    if (after.voluntary != before.voluntary)
        return true;
    return after.involuntary != before.involuntary && HostScheduler() != HOST_SCHED_FIFO;
}
