// hsshell.exe: one per handset run, started and ended by the front end.
#include "shell.h"

#include <stdio.h>
#include <string.h>

// Tells the front end, through the file named in ZORVIK_SHELL_STATUS, that the shell is up or
// why not. The front end starts a program only after this: a program that races the shell for
// Wine's desktop process can find it without its display driver, and then no window opens.
static void ReportStatus(const char* pszStatus) {
    char path[MAX_PATH], temp[MAX_PATH + 8];
    DWORD n = GetEnvironmentVariableA("ZORVIK_SHELL_STATUS", path, MAX_PATH);
    if (!n || n >= MAX_PATH)
        return;
    snprintf(temp, sizeof temp, "%s.tmp", path);
    HANDLE h = CreateFileA(temp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(h, pszStatus, (DWORD)strlen(pszStatus), &written, NULL);
    CloseHandle(h);
    // Whole or not at all for a reader polling the name.
    MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING);
}

int WINAPI wWinMain(HINSTANCE hInst, HINSTANCE, LPWSTR, int) {
    HANDLE hRunning = CreateMutexW(NULL, TRUE, L"HsShellRunning");
    if (!hRunning || GetLastError() == ERROR_ALREADY_EXISTS) {
        ReportStatus("another shell is running");
        return 0;
    }
    if (!CreateHomeScreen(hInst) || !CreateTaskBar(hInst) || !CreateLedPanel(hInst)) {
        ReportStatus("no window could be made");
        return 1;
    }
    ReportStatus("ready");
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
