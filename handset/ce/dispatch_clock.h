// When the calling thread's device requests entered the CE layer's dispatch and left it, on the
// processor's time-stamp counter, so a stream driver can count the dispatch's own time as its
// own rather than its caller's. Drivers find it in cecore.dll by name and work without it.
#pragma once

#define HS_DISPATCH_CLOCK_NAME "HsDispatchClock"
// The latest request's entry (this one, inside a driver call), and the exit of the one before.
typedef void (*PFN_HS_DISPATCH_CLOCK)(unsigned long long* entered, unsigned long long* left);
