// Stand-in flash library: records every call and how it was let go. Built three ways: whole,
// and without one of its two entries.
#include "standin_log.h"

#ifndef STANDIN_WITHOUT_ENABLE
extern "C" __declspec(dllexport) int WINAPI EnableFlashLight(int mode) {
    StandinLog("flash EnableFlashLight(%d)", mode);
    return 1;
}
#endif

#ifndef STANDIN_WITHOUT_DEGREE
extern "C" __declspec(dllexport) int WINAPI SetFlashLightDegree(unsigned int degree) {
    StandinLog("flash SetFlashLightDegree(%u)", degree);
    return 1;
}
#endif

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH)
        StandinLogDetach("flash", reserved);
    return TRUE;
}
