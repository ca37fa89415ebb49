// Stand-in for the start-up code that the SDK's static C library gives every CE program: the
// image's entry point, which the kernel calls with WinMain's arguments. The device's version
// also sets up the C library; this one only hands over, because the image runs nowhere.
#include <windows.h>

extern "C" int WinMainCRTStartup(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine,
                                 int nShowCmd) {
    return WinMain(hInstance, hPrevInstance, lpCmdLine, nShowCmd);
}
