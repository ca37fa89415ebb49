// Inside ZorvikLib: the pulse-wire layer and the delays under it.
#pragma once

#include "ceplatform.h"

extern HANDLE g_hGpio;
extern volatile DWORD* g_pSleepTimer;

void SendPulses(unsigned int count);
void DelayUs(unsigned int us);
void WaitSleepTicks(unsigned int ms);
// Called once when the library is attached to a process.
void FlashLibraryAttach();
