// hsshell.exe: one per handset run. "hsshell --quit" ends the running one.
#include "shell.h"

#include <string.h>

int WINAPI wWinMain(HINSTANCE hInst, HINSTANCE, LPWSTR lpCmdLine, int) {
    if (wcsstr(lpCmdLine, L"--quit")) {
        HWND hwnd = FindWindowW(HS_CLASS_HOME, NULL);
        if (hwnd)
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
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
