// A critical section that whichever thread first enters it makes, so it needs no start-up step.
#pragma once

#include "ceplatform.h"

struct ONCELOCK {
    CRITICAL_SECTION cs;
    volatile LONG lState; // 0 none, 1 being made, 2 ready
};

void EnterOnceLock(ONCELOCK* pLock);
void LeaveOnceLock(ONCELOCK* pLock);
