// What any thread of a program draws reaches the screen, as on the device. Wine copies a
// window's drawing to the X screen when a thread of its process waits for messages, so a frame
// that a worker thread draws while the user-interface thread sleeps in GetMessage stays unseen
// until the next message comes. One thread per program waits for messages on a timeout, which
// flushes the process's windows.
#define CECORE_BUILD
#include "surface_flush.h"

#include <windows.h>

static constexpr DWORD FLUSH_INTERVAL_MS = 50;

static DWORD WINAPI FlushThread(LPVOID) {
    for (;;)
        MsgWaitForMultipleObjects(0, NULL, FALSE, FLUSH_INTERVAL_MS, QS_ALLINPUT);
}

void StartSurfaceFlush() {
    static INIT_ONCE s_once = INIT_ONCE_STATIC_INIT;
    InitOnceExecuteOnce(
        &s_once,
        [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
            HANDLE hThread = CreateThread(NULL, 0, FlushThread, NULL, 0, NULL);
            if (hThread) {
                // Only copies pictures: it must not take time from the program's own threads.
                SetThreadPriority(hThread, THREAD_PRIORITY_BELOW_NORMAL);
                CloseHandle(hThread);
            }
            return TRUE;
        },
        NULL, NULL);
}
