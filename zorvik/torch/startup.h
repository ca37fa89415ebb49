// The start-up demonstration, played once on its own thread after the first paint.
#pragma once

#include "ceplatform.h"

// Called by every completed paint of the item window; only the first sets the busy flag and
// starts the thread.
void StartStartupSequence();
DWORD WINAPI StartupSequenceThread(LPVOID lpParameter);
// On the way out: stops a running demonstration promptly and waits for its thread.
void StopStartupSequence();
