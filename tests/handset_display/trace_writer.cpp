// Child of trace_lines_test: writes trace lines as the product does (printf through the platform
// header, NKDbgPrintfW, the library's own lines) and, when asked, crashes inside the next line.
//   trace_writer.exe library | printf-crash | debug-crash
#include "ceplatform.h"

#include <string.h>

typedef int(WINAPI* PFN_ENABLE)(int);

// Read as a string, this address faults while the line is being formatted.
static const void* const FAULTING_STRING = (const void*)16;

// A fault ends the process at once, as a crash on the device does: no debugger, and nothing the
// C runtime still holds is written.
static LONG WINAPI EndAtOnce(EXCEPTION_POINTERS* pException) {
    TerminateProcess(GetCurrentProcess(), pException->ExceptionRecord->ExceptionCode);
    return EXCEPTION_CONTINUE_SEARCH;
}

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(EndAtOnce);
    const char* mode = argc > 1 ? argv[1] : "";
    if (!strcmp(mode, "library")) {
        HMODULE lib = LoadLibraryW(L"ZorvikLib.dll");
        PFN_ENABLE enable = lib ? (PFN_ENABLE)(void*)GetProcAddress(lib, "EnableFlashLight") : NULL;
        if (!enable)
            return 2;
        enable(7);
        enable(7);
        return 0;
    }
    if (!strcmp(mode, "printf-crash")) {
        printf("first %d\n", 1);
        printf("second %s\n", "line");
        printf("never %s\n", (const char*)FAULTING_STRING);
        return 0;
    }
    if (!strcmp(mode, "debug-crash")) {
        NKDbgPrintfW(L"first %d\r\n", 1);
        NKDbgPrintfW(L"second %s\r\n", L"line");
        NKDbgPrintfW(L"never %s\r\n", (const wchar_t*)FAULTING_STRING);
        return 0;
    }
    return 3;
}
