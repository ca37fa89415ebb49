// Inside the GPIO driver: access to the shared wire.
#pragma once

#include "wire.h"

WireHeader* WireOpen();
// Writers only; observers read with WireSnapshot.
void WireLock(WireHeader* h);
void WireUnlock(WireHeader* h);
// Around a change of the state observers copy; needs the lock.
void WireBeginChange(WireHeader* h);
void WireEndChange(WireHeader* h);
LONGLONG WireNowNs(const WireHeader* h);
// Needs the lock; also feeds the chip model and its account on GPIO 159.
void WireRecordLocked(WireHeader* h, unsigned pin, unsigned char kind, unsigned arg, LONGLONG qpc,
                      const WireTiming& timing);
// Prints LED changes, violations and the gaps that cut trains short on standard error, from a
// thread of its own that only reads the wire.
void WatcherStart(WireHeader* h);
// The last word when the process ends: what fell due since the last request, too.
void WatcherFlush(WireHeader* h);
