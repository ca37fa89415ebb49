// Inside the GPIO driver: access to the shared wire.
#pragma once

#include "wire.h"

WireHeader* WireOpen();
void WireLock(WireHeader* h);
void WireUnlock(WireHeader* h);
LONGLONG WireNowNs(const WireHeader* h);
// Both need the lock held; they also feed the chip model on GPIO 159.
void WireRecordLocked(WireHeader* h, unsigned pin, unsigned char kind, unsigned arg);
void WireAdvanceLocked(WireHeader* h);
// Prints LED changes and violations to standard error as they happen.
void WatcherKick(WireHeader* h);
void WatcherStart(WireHeader* h);
void WatcherFlush(WireHeader* h);
