// The program's three windows built in this process with the real handlers, flash entries
// that log into the message sequence, and helpers to read pixels and watch platform calls.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "appwindows.h"
#include "import_hook.h"
#include "imageset.h"
#include "message_log.h"
#include "scene.h"
#include "settings.h"
#include "title.h"
#include "torch.h"

// Not the real title, so that a Zorvik.exe started meanwhile is not taken for a second start.
inline const wchar_t TEST_TITLE[] = L"ZorvikUnderTest";
inline const wchar_t* const PROGRAM_CLASSES[] = {L"ZorvikMainClass", L"ZorvikTitleClass",
                                                 L"ZorvikItemClass"};

inline int WINAPI LogEnable(int mode) {
    Log("flash EnableFlashLight(" + std::to_string(mode) + ")");
    return 1;
}

inline int WINAPI LogDegree(unsigned int code) {
    Log("flash SetFlashLightDegree(" + std::to_string(code) + ")");
    return 1;
}

inline void ResetProgramState() {
    g_hInst = GetModuleHandleW(NULL);
    lstrcpyW(g_szTitle, TEST_TITLE);
    g_nZoomFactor = 2;
    g_nTitleHeight = 30;
    g_hWndMain = g_hWndTitle = g_hWndItem = g_hWndMenuBar = NULL;
    // No demonstration thread: these tests drive the windows alone.
    g_bFirstPaint = 0;
    g_bLightOn = 0;
    g_dwLevel = 1;
    g_bActive = 1;
    g_bScreenReady = 0;
    g_pfnLoadImage = NULL;
    g_pfnEnableFlashLight = LogEnable;
    g_pfnSetFlashLightDegree = LogDegree;
    g_log.clear();
    g_watched.clear();
    g_watchedMessages.clear();
    g_pfnAnnotate = nullptr;
    g_bSawQuit = false;
    g_quitCode = 0;
}

inline void CloseProgramWindows() {
    g_pfnAnnotate = nullptr;
    if (g_hWndMain && IsWindow(g_hWndMain))
        DestroyWindow(g_hWndMain);
    PumpMessages();
    for (const wchar_t* name : PROGRAM_CLASSES)
        UnregisterClassW(name, GetModuleHandleW(NULL));
    g_pfnEnableFlashLight = NULL;
    g_pfnSetFlashLightDegree = NULL;
    g_pfnLoadImage = NULL;
}

// Every pending paint done, then an empty log.
inline void Settle() {
    for (HWND hwnd : {g_hWndMain, g_hWndTitle, g_hWndItem})
        if (hwnd)
            UpdateWindow(hwnd);
    PumpMessages();
    g_log.clear();
}

class ProgramWindows : public ::testing::Test {
  protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { CloseProgramWindows(); }

    // Main, title and item window, as the start-up makes them.
    void BuildWindows() {
        ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(NULL)));
        ASSERT_TRUE(CreateTitleWindow(GetModuleHandleW(NULL)));
        ASSERT_TRUE(CreateItemWindow(GetModuleHandleW(NULL)));
        Settle();
    }
};

// A picture of one colour, as the image set would hold it.
inline HBITMAP SolidPicture(int cx, int cy, COLORREF colour) {
    HDC hdcScreen = GetDC(NULL);
    HDC hdc = CreateCompatibleDC(hdcScreen);
    HBITMAP hbm = ::CreateCompatibleBitmap(hdcScreen, cx, cy);
    HGDIOBJ old = SelectObject(hdc, hbm);
    RECT rc = {0, 0, cx, cy};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(hdc, &rc, brush);
    DeleteObject(brush);
    SelectObject(hdc, old);
    DeleteDC(hdc);
    ReleaseDC(NULL, hdcScreen);
    return hbm;
}

// Puts `hbm` in the title slot in place of what the image set loaded, selected as a load
// with the others leaves it.
inline void ReplaceTitlePicture(HBITMAP hbm) {
    HGDIOBJ old = SelectObject(g_hDCRes[IMG_TITLE], hbm);
    if (old && old == g_hBmpRes[IMG_TITLE])
        DeleteObject(old);
    g_hBmpRes[IMG_TITLE] = hbm;
    GetObjectW(hbm, sizeof(BITMAP), &g_bmRes[IMG_TITLE]);
}

// Empties the title slot's bitmap, as a failed load with the others leaves it.
inline void EmptyTitleSlot() {
    HBITMAP placeholder = ::CreateCompatibleBitmap(g_hDCRes[IMG_TITLE], 1, 1);
    HGDIOBJ old = SelectObject(g_hDCRes[IMG_TITLE], placeholder);
    if (old && old == g_hBmpRes[IMG_TITLE])
        DeleteObject(old);
    g_hBmpRes[IMG_TITLE] = NULL;
    g_bmRes[IMG_TITLE] = BITMAP{};
}

struct Pixels {
    int cx = 0;
    int cy = 0;
    std::vector<DWORD> bgr; // 0x00RRGGBB, top row first
    DWORD At(int x, int y) const { return bgr[(size_t)y * cx + x] & 0xFFFFFF; }
};

// What the window shows in its client area now.
inline Pixels ReadWindow(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    Pixels p;
    p.cx = rc.right;
    p.cy = rc.bottom;
    p.bgr.resize((size_t)p.cx * (p.cy > 0 ? p.cy : 0));
    if (p.bgr.empty())
        return p;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.cx;
    bi.bmiHeader.biHeight = -p.cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC hdcWindow = GetDC(hwnd);
    HDC hdc = CreateCompatibleDC(hdcWindow);
    HBITMAP dib = CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(hdc, dib);
    BitBlt(hdc, 0, 0, p.cx, p.cy, hdcWindow, 0, 0, SRCCOPY);
    GdiFlush();
    memcpy(p.bgr.data(), bits, p.bgr.size() * 4);
    SelectObject(hdc, old);
    DeleteObject(dib);
    DeleteDC(hdc);
    ReleaseDC(hwnd, hdcWindow);
    return p;
}

inline DWORD Rgb(int r, int g, int b) {
    return (DWORD)((r << 16) | (g << 8) | b);
}
