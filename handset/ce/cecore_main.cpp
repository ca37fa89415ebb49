// cecore.dll entry: make the C runtime's standard output reach the front end as it is written.
#define CECORE_BUILD
#include "cecore.h"

#include <stdio.h>

BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(hModule);
        setvbuf(stdout, NULL, _IONBF, 0);
    }
    return TRUE;
}
