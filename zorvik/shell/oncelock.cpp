// Critical sections made on first use: the threads that share them start at different times.
#include "oncelock.h"

void EnterOnceLock(ONCELOCK* pLock) {
    if (pLock->lState != 2) {
        if (InterlockedCompareExchange((LONG*)&pLock->lState, 1, 0) == 0) {
            InitializeCriticalSection(&pLock->cs);
            InterlockedExchange((LONG*)&pLock->lState, 2);
        }
        while (pLock->lState != 2)
            Sleep(0);
    }
    EnterCriticalSection(&pLock->cs);
}

void LeaveOnceLock(ONCELOCK* pLock) {
    LeaveCriticalSection(&pLock->cs);
}
