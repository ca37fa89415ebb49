// Stand-in for the start-up code that the SDK's static C library gives every CE DLL: the
// image's entry point, which the kernel calls with DllMain's arguments. The device's version
// also sets up the C library; this one only hands over, because the image runs nowhere.
#include <windows.h>

extern "C" BOOL _DllMainCRTStartup(HINSTANCE hinstDLL, DWORD dwReason, LPVOID lpvReserved) {
    return DllMain(hinstDLL, dwReason, lpvReserved);
}
