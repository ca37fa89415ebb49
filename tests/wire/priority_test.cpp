// CE thread priorities on the handset: each thread keeps the CE value it was given, a real-time
// one runs SCHED_FIFO on the host, and a host that refuses that is reported once, not hidden.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "cecore.h"
#include "host_sched.h"

static HANDLE Self() {
    return GetCurrentThread();
}

// Whether this host lets a thread run SCHED_FIFO at all, asked without the CE layer.
static bool HostGrantsRealTime() {
    bool granted = HostSetScheduler(HOST_SCHED_FIFO);
    HostSetScheduler(HOST_SCHED_OTHER);
    return granted;
}

TEST(Priority, ARealTimeLevelRunsFifoOnTheHostAndNormalRunsTimeShared) {
    if (!HostGrantsRealTime())
        GTEST_SKIP() << "this host refuses SCHED_FIFO";
    struct Step {
        int ce;
        int policy;
    } steps[] = {{100, HOST_SCHED_FIFO}, {251, HOST_SCHED_OTHER}, {100, HOST_SCHED_FIFO},
                 {247, HOST_SCHED_FIFO}, {248, HOST_SCHED_OTHER}, {251, HOST_SCHED_OTHER}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.ce);
        ASSERT_TRUE(CeSetThreadPriority(Self(), s.ce));
        EXPECT_EQ(CeGetThreadPriority(Self()), s.ce);
        EXPECT_EQ(HostScheduler(), s.policy);
    }
}

// Standard error into a file while `run` runs.
template <typename F> static std::string StandardError(F run) {
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "pri", 0, path);
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL,
                              CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, NULL);
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, file);
    run();
    SetStdHandle(STD_ERROR_HANDLE, saved);
    std::string text(4096, '\0');
    DWORD got = 0;
    SetFilePointer(file, 0, NULL, FILE_BEGIN);
    ReadFile(file, &text[0], (DWORD)text.size(), &got, NULL);
    text.resize(got);
    CloseHandle(file);
    return text;
}

TEST(Priority, AHostThatRefusesRealTimeIsReportedOnceAndTheCeValueStays) {
    HsBackend_RefuseRealTime(TRUE);
    std::string said = StandardError([] {
        for (int i = 0; i < 3; i++) {
            ASSERT_TRUE(CeSetThreadPriority(Self(), 100));
            EXPECT_EQ(CeGetThreadPriority(Self()), 100);
            EXPECT_NE(HostScheduler(), HOST_SCHED_FIFO);
            ASSERT_TRUE(CeSetThreadPriority(Self(), 251));
            EXPECT_EQ(CeGetThreadPriority(Self()), 251);
        }
    });
    HsBackend_RefuseRealTime(FALSE);
    const std::string line = "handset: the host refuses real-time scheduling";
    size_t first = said.find(line);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << "said more than once: " << said;
}

// A new thread starts at normal; set by itself and then by another thread through a real
// handle, it reads the latter.
TEST(Priority, EachThreadKeepsItsOwnValue) {
    HANDLE go = CreateEventW(NULL, TRUE, FALSE, NULL);
    struct Seen {
        HANDLE go;
        int before, after;
    } seen{go, -1, -1};
    HANDLE t = CreateThread(
        NULL, 0,
        [](LPVOID p) -> DWORD {
            Seen& s = *static_cast<Seen*>(p);
            s.before = CeGetThreadPriority(GetCurrentThread());
            CeSetThreadPriority(GetCurrentThread(), 250);
            WaitForSingleObject(s.go, INFINITE);
            s.after = CeGetThreadPriority(GetCurrentThread());
            return 0;
        },
        &seen, 0, NULL);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(CeSetThreadPriority(Self(), 200));
    Sleep(50);
    ASSERT_TRUE(CeSetThreadPriority(t, 252));
    EXPECT_EQ(CeGetThreadPriority(t), 252);
    SetEvent(go);
    WaitForSingleObject(t, INFINITE);
    EXPECT_EQ(seen.before, 251);
    EXPECT_EQ(seen.after, 252);
    EXPECT_EQ(CeGetThreadPriority(Self()), 200);
    CeSetThreadPriority(Self(), 251);
    CloseHandle(t);
    CloseHandle(go);
}
