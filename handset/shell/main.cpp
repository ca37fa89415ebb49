// hsshell.exe: one per handset run, started and ended by the front end.
#include "shell.h"

int WINAPI wWinMain(HINSTANCE hInst, HINSTANCE, LPWSTR, int) {
    HANDLE hRunning = CreateMutexW(NULL, TRUE, L"HsShellRunning");
    if (!hRunning || GetLastError() == ERROR_ALREADY_EXISTS)
        return 0;
    if (!CreateHomeScreen(hInst) || !CreateTaskBar(hInst) || !CreateLedPanel(hInst))
        return 1;
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
