// shell_probe.exe: a small handset program shaped like the torch: a single instance, a
// CW_USEDEFAULT main window and a "Back" soft key that quits with exit code 0.
#include "ceplatform.h"

#include "shell_resources.h"

// The class name that a second instance and the placement test look for.
static const wchar_t PROBE_CLASS[] = L"HsProbeClass";

static LRESULT CALLBACK ProbeWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_CREATE: {
        SHMENUBARINFO mbi = {};
        mbi.cbSize = 36;
        mbi.hwndParent = hwnd;
        mbi.dwFlags = SHCMBF_HIDESIPBUTTON;
        mbi.nToolBarId = IDR_ONE_KEY;
        mbi.hInstRes = GetModuleHandleW(NULL);
        SHCreateMenuBar(&mbi);
        return 0;
    }
    case WM_COMMAND:
        // Back closes the window, and WM_DESTROY then posts quit code 0, which becomes the process
        // exit code.
        if (LOWORD(wParam) == IDM_PROBE_BACK) {
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(hdc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
        DrawTextW(hdc, L"Probe", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, int nCmdShow) {
    WCHAR szTitle[64];
    LoadStringW(hInst, IDS_TITLE, szTitle, 64);
    // A second instance finds the first by class and title, brings it forward with the low bit
    // set, and exits 0 without a window.
    HWND hwndRunning = FindWindowW(PROBE_CLASS, szTitle);
    if (hwndRunning) {
        SetForegroundWindow((HWND)((ULONG_PTR)hwndRunning | 1));
        return 0;
    }
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ProbeWndProc;
    wc.hInstance = hInst;
    wc.lpszClassName = PROBE_CLASS;
    // Exit code 1 marks a failed start, unlike the 0 the tests expect.
    if (!RegisterClassW(&wc))
        return 1;
    // CW_USEDEFAULT everywhere leaves the placement to the shell.
    HWND hwnd = CreateWindowExW(0, PROBE_CLASS, szTitle, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, hInst, NULL);
    if (!hwnd)
        return 1;
    ShowWindow(hwnd, nCmdShow);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // After WM_QUIT, msg.wParam holds the code given to PostQuitMessage.
    return (int)msg.wParam;
}
