// Test backend of the 32,768 Hz counter page: set the count, count the reads.
#pragma once

#ifdef WCE_REX_BUILD
#define COUNTER_BACKEND_API extern "C" __declspec(dllexport)
#else
#define COUNTER_BACKEND_API extern "C" __declspec(dllimport)
#endif

// From now on the counter reads `count` and goes on counting from there.
COUNTER_BACKEND_API void CounterBackend_Set(unsigned int count);
COUNTER_BACKEND_API unsigned int CounterBackend_Now();
// How many times a program read the counter word through the mapped page.
COUNTER_BACKEND_API long long CounterBackend_Reads();
