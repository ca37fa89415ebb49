// flashdemo: drives ZorvikLib through its exports and says after each call what the LED driver
// chip on GPIO 159 made of the wire.
#include <windows.h>
#include <stdio.h>

#include "gpio_backend.h"

typedef int(WINAPI* PFN_ENABLE)(int);
typedef int(WINAPI* PFN_DEGREE)(unsigned int);

static void ShowChip(const char* call) {
    ChipModel chip;
    GpioBackend_Chip(&chip);
    if (chip.ledOn)
        printf("%-26s -> LED on, code %d\n", call, chip.ledCode);
    else
        printf("%-26s -> LED off\n", call);
}

int main() {
    HMODULE lib = LoadLibraryW(L"ZorvikLib.dll");
    if (!lib) {
        printf("flashdemo: ZorvikLib.dll does not load (error %lu)\n", GetLastError());
        return 1;
    }
    PFN_ENABLE enable = (PFN_ENABLE)(void*)GetProcAddress(lib, "EnableFlashLight");
    PFN_DEGREE degree = (PFN_DEGREE)(void*)GetProcAddress(lib, "SetFlashLightDegree");
    if (!enable || !degree) {
        printf("flashdemo: ZorvikLib.dll lacks an entry\n");
        return 1;
    }
    enable(3);
    ShowChip("EnableFlashLight(3)");
    const unsigned codes[] = {119, 159, 239};
    for (unsigned code : codes) {
        char call[40];
        degree(code);
        snprintf(call, sizeof call, "SetFlashLightDegree(%u)", code);
        ShowChip(call);
    }
    enable(0);
    ShowChip("EnableFlashLight(0)");
    ChipModel chip;
    GpioBackend_Chip(&chip);
    printf("%lld GPIO requests, %lld protocol violations\n", GpioBackend_EventCount(),
           chip.violations);
    FreeLibrary(lib);
    return 0;
}
