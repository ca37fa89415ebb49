// What any thread of a program draws reaches the screen, as on the device. Wine copies a
// window's drawing to the X screen only when a thread of the process waits for messages, at
// most every 50 ms otherwise; a frame drawn by a worker thread while the user-interface thread
// sleeps in GetMessage would stay unseen. One thread per program waits for messages on a
// timeout, which flushes the process's windows.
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
            if (hThread)
                CloseHandle(hThread);
            return TRUE;
        },
        NULL, NULL);
}
