// ZorvikLib.dll entry point.
#include "ceplatform.h"

#include "flash_internal.h"

BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(hModule);
        FlashLibraryAttach();
    }
    return TRUE;
}
