// Test backend of the 32,768 Hz counter page: set the count, step it, count the reads, and the
// mapping calls.
#pragma once

#include <windows.h>

#ifdef WCE_REX_BUILD
#define COUNTER_BACKEND_API extern "C" __declspec(dllexport)
#else
#define COUNTER_BACKEND_API extern "C" __declspec(dllimport)
#endif

// From now on the counter reads `count` and goes on counting from there.
COUNTER_BACKEND_API void CounterBackend_Set(unsigned int count);
// From now on the counter stands still between reads: the next read gives `count`, and each read
// after it one count more. CounterBackend_Set goes back to the live count.
COUNTER_BACKEND_API void CounterBackend_SetStepped(unsigned int count);
// The count the next read gives.
COUNTER_BACKEND_API unsigned int CounterBackend_Now();
// How many times a program read the counter word through the mapped page.
COUNTER_BACKEND_API long long CounterBackend_Reads();

// get_virtual_address as this process called it: how many times, and the arguments of call
// `index` (0-based) among the latest 64; FALSE when it is gone.
COUNTER_BACKEND_API long long CounterBackend_MapCalls();
COUNTER_BACKEND_API BOOL CounterBackend_MapCall(long long index, unsigned long* phys,
                                                unsigned long* size, unsigned long* flags);
