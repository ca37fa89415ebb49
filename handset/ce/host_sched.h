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
inline long HostSyscall3(long nr, long a, long b, const void* c) {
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
