// Message sequences of the program's windows: each window under test is subclassed with a
// recording procedure that logs what arrives and what its handler returns, the pump logs what
// came out of the queue, and a test compares the ordered log with the sequence it expects.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

struct WatchedWindow {
    std::string name;
    WNDPROC original;
};

inline std::vector<std::string> g_log;
inline std::map<HWND, WatchedWindow> g_watched;
inline std::set<UINT> g_watchedMessages;
// The queued message being dispatched by PumpMessages, until its window procedure sees it.
inline const MSG* g_pQueued = nullptr;
// Extra state a test wants written beside an entry ("" for none).
inline std::string (*g_pfnAnnotate)(HWND hwnd, UINT msg, bool returned) = nullptr;
inline bool g_bSawQuit = false;
inline WPARAM g_quitCode = 0;

inline void Log(const std::string& line) {
    g_log.push_back(line);
}

inline std::string MessageName(UINT msg) {
    switch (msg) {
    case WM_CREATE:
        return "WM_CREATE";
    case WM_DESTROY:
        return "WM_DESTROY";
    case WM_SIZE:
        return "WM_SIZE";
    case WM_ACTIVATE:
        return "WM_ACTIVATE";
    case WM_PAINT:
        return "WM_PAINT";
    case WM_CLOSE:
        return "WM_CLOSE";
    case WM_ERASEBKGND:
        return "WM_ERASEBKGND";
    case WM_SETTINGCHANGE:
        return "WM_SETTINGCHANGE";
    case WM_COMMAND:
        return "WM_COMMAND";
    case WM_TIMER:
        return "WM_TIMER";
    }
    char text[32];
    snprintf(text, sizeof text, "message 0x%04x", msg);
    return text;
}

// Only these carry arguments a test can predict; the others carry handles.
inline std::string MessageArgs(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_COMMAND && msg != WM_ACTIVATE)
        return "";
    char text[64];
    snprintf(text, sizeof text, " wParam=0x%x lParam=0x%x", (unsigned)wParam, (unsigned)lParam);
    return text;
}

inline std::string Annotation(HWND hwnd, UINT msg, bool returned) {
    std::string extra = g_pfnAnnotate ? g_pfnAnnotate(hwnd, msg, returned) : "";
    return extra.empty() ? "" : " [" + extra + "]";
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WatchedWindow window = g_watched[hwnd];
    bool watched = g_watchedMessages.count(msg) != 0;
    bool queued = g_pQueued && g_pQueued->hwnd == hwnd && g_pQueued->message == msg;
    if (queued)
        g_pQueued = nullptr;
    if (watched)
        Log(window.name + " " + MessageName(msg) + (queued ? " queued" : " sent") +
            MessageArgs(msg, wParam, lParam) + Annotation(hwnd, msg, false));
    LRESULT result = CallWindowProcW(window.original, hwnd, msg, wParam, lParam);
    if (watched)
        Log(window.name + " " + MessageName(msg) + " returned " + std::to_string(result) +
            Annotation(hwnd, msg, true));
    if (msg == WM_NCDESTROY)
        g_watched.erase(hwnd);
    return result;
}

inline void Watch(HWND hwnd, const std::string& name) {
    WNDPROC original = (WNDPROC)GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    g_watched[hwnd] = WatchedWindow{name, original};
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, (LONG_PTR)RecordingProc);
}

// Dispatches everything waiting, as the program's message loop would; a quit message is kept
// aside, not acted on.
inline void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            g_bSawQuit = true;
            g_quitCode = msg.wParam;
            continue;
        }
        g_pQueued = &msg;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        g_pQueued = nullptr;
    }
}

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& line : lines)
        s += "    " + line + "\n";
    return s;
}

// The log equals the expected sequence; a failure names the first entry that differs.
inline ::testing::AssertionResult SequenceIs(const std::vector<std::string>& expected) {
    size_t n = std::max(expected.size(), g_log.size());
    for (size_t i = 0; i < n; i++) {
        std::string want = i < expected.size() ? expected[i] : "(nothing)";
        std::string got = i < g_log.size() ? g_log[i] : "(nothing)";
        if (want != got)
            return ::testing::AssertionFailure() << "entry " << i << ": expected \"" << want
                                                 << "\", got \"" << got << "\"\n  whole sequence:\n"
                                                 << Joined(g_log);
    }
    return ::testing::AssertionSuccess();
}
