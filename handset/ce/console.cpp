// printf for CE programs: each call is formatted whole, then written to standard output with one
// write, in order with what the C runtime writes there. A program that crashes has then lost
// at most the line it was formatting, never half of one or the lines before it.
#define CECORE_BUILD
#include "cecore.h"

#include <io.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

// Longer lines are formatted on the heap.
static constexpr int CONSOLE_LINE_BYTES = 1024;

CECORE_API int HsPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char line[CONSOLE_LINE_BYTES];
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    char* text = line;
    if (n >= CONSOLE_LINE_BYTES) {
        text = (char*)malloc((size_t)n + 1);
        n = text ? vsnprintf(text, (size_t)n + 1, format, again) : -1;
    }
    va_end(again);
    if (n > 0) {
        // The stream's lock keeps this write between, never inside, the C runtime's own writes
        // to standard output; whatever the stream still holds goes first. Its text mode turns
        // "\n" into "\r\n" here as it would for the runtime's printf.
        _lock_file(stdout);
        fflush(stdout);
        if (_write(_fileno(stdout), text, (unsigned)n) != n)
            n = -1;
        _unlock_file(stdout);
    }
    if (text != line)
        free(text);
    return n;
}
