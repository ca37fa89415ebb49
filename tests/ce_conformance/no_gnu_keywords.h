/* Forced into every source the CE conformance build compiles, ahead of its first line. GCC and
   clang take these GNU spellings even with -pedantic-errors (__extension__ even silences the
   pedantic diagnostics of its operand); the device's compiler knows none of them. Poisoned
   rather than searched for in the sources, so the compiler itself refuses them wherever they
   come from: a product header, a macro's expansion, any file, any folder. */
#pragma GCC poison __attribute__ __attribute __extension__ __typeof__ __typeof __asm__ __label__
#pragma GCC poison __alignof__ __inline__ __restrict__ __signed__ __volatile__ __const__ __thread
