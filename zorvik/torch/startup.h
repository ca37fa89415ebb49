// The start-up demonstration, played once on its own thread after the first paint.
#pragma once

#include "ceplatform.h"

// Called by the first completed paint: sets the busy flag and starts the thread.
void StartStartupSequence();
DWORD WINAPI StartupSequenceThread(LPVOID lpParameter);
// On the way out: stops a running demonstration promptly and waits for its thread.
void StopStartupSequence();
// The demonstration was asked to stop; frames and the final flash call are skipped then.
BOOL StartupStopRequested();
// The pauses of the demonstration and of the dial animation: until at least dwMs after the
// performance-counter reading llStart (or after now), cut short only by a stop request, and
// FALSE then.
BOOL StartupPauseFrom(LONGLONG llStart, DWORD dwMs);
BOOL StartupPause(DWORD dwMs);
