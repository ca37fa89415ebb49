// When the calling thread's latest device request entered the CE layer's dispatch, on the
// processor's time-stamp counter, so a stream driver can count the dispatch's own time as its
// own rather than its caller's. Drivers find it in cecore.dll by name and work without it.
#pragma once

#define HS_DISPATCH_CLOCK_NAME "HsDispatchClock"
// Inside a driver call: this request's entry.
typedef unsigned long long (*PFN_HS_DISPATCH_CLOCK)();
