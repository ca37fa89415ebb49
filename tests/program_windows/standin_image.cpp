// Stand-in image library: records each load and hands the picture over from the shell's loader.
#include "standin_log.h"

#include "cecore.h"

extern "C" __declspec(dllexport) HBITMAP ovraLoadImageFromFile(LPCWSTR path) {
    char utf8[MAX_PATH * 3];
    WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8, NULL, NULL);
    StandinLog("image load %s", utf8);
    return SHLoadImageFile(path);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH)
        StandinLogDetach("image", reserved);
    return TRUE;
}
