// Helpers of the shell's tests: a window that records what it is told, real taps, waiting.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "hsshell.h"

struct Recorded {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages a recording window keeps; the rest go to DefWindowProcW.
inline std::vector<Recorded>& RecordLog() {
    static std::vector<Recorded> log;
    return log;
}

inline std::function<void(HWND, WPARAM)>& OnRecordedCommand() {
    static std::function<void(HWND, WPARAM)> f;
    return f;
}

inline LRESULT CALLBACK RecordingWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_COMMAND || uMsg == WM_ACTIVATE)
        RecordLog().push_back({uMsg, wParam, lParam});
    if (uMsg == WM_COMMAND && OnRecordedCommand())
        OnRecordedCommand()(hwnd, wParam);
    return DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

inline const wchar_t* RecordingClass() {
    static const wchar_t name[] = L"HsRecordingWindow";
    WNDCLASSW wc = {};
    if (!GetClassInfoW(GetModuleHandleW(NULL), name, &wc)) {
        wc.lpfnWndProc = RecordingWndProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = name;
        RegisterClassW(&wc);
    }
    return name;
}

// A program's main window as the torch makes it: visible, CW_USEDEFAULT everywhere.
inline HWND CreateProgramWindow(const wchar_t* title = L"Recorder", DWORD style = WS_VISIBLE) {
    return HsCreateWindowExW(0, RecordingClass(), title, style, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, GetModuleHandleW(NULL),
                             NULL);
}

inline void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Pumps messages until `done` holds or `timeoutMs` passes; returns whether it held.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
    DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        if (done())
            return true;
        if (GetTickCount() - start > timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
}

inline void PumpFor(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

inline void SendButton(DWORD flags) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
}

// A finger down at one screen point and up at another, as real input.
inline void Swipe(POINT down, POINT up) {
    SetCursorPos(down.x, down.y);
    PumpFor(30);
    SendButton(MOUSEEVENTF_LEFTDOWN);
    PumpFor(30);
    if (up.x != down.x || up.y != down.y) {
        SetCursorPos(up.x, up.y);
        PumpFor(30);
    }
    SendButton(MOUSEEVENTF_LEFTUP);
}

inline void Tap(POINT pt) {
    Swipe(pt, pt);
}

inline int CountActivations(WORD state) {
    int n = 0;
    for (const Recorded& r : RecordLog())
        if (r.message == WM_ACTIVATE && LOWORD(r.wParam) == state)
            n++;
    return n;
}

inline bool Received(UINT message) {
    for (const Recorded& r : RecordLog())
        if (r.message == message)
            return true;
    return false;
}

// Whether `upper` lies above `lower` in the z-order of top-level windows.
inline bool IsAbove(HWND upper, HWND lower) {
    for (HWND h = GetWindow(lower, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV))
        if (h == upper)
            return true;
    return false;
}

// Runs a program of the build folder; its process handle, or NULL.
inline HANDLE Start(const wchar_t* program) {
    WCHAR szCmd[MAX_PATH];
    lstrcpyW(szCmd, program);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessW(NULL, szCmd, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return NULL;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

inline DWORD ExitCodeAfter(HANDLE hProcess, DWORD timeoutMs) {
    DWORD code = STILL_ACTIVE;
    PumpUntil([&] { return WaitForSingleObject(hProcess, 0) == WAIT_OBJECT_0; }, timeoutMs);
    GetExitCodeProcess(hProcess, &code);
    return code;
}
