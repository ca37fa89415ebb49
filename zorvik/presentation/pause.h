// The pauses of a thread that draws the dial on its own, and the stop request that cuts them
// short so that the program can end that thread promptly.
#pragma once

#include "ceplatform.h"

// Made once, before the first such thread starts; until then the pauses cannot be cut short.
void PreparePauseStop();
// Every pause running now or later ends at once, and StopRequested says so.
void RequestStop();
// The thread that was asked to stop has ended: pauses run their full length again.
void ClearStopRequest();
BOOL StopRequested();
// Until at least dwMs after the performance-counter reading llStart (or after now); FALSE when
// cut short by a stop request.
BOOL PauseFrom(LONGLONG llStart, DWORD dwMs);
BOOL PauseFor(DWORD dwMs);
