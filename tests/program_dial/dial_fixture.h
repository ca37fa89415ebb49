// Shared by the dial tests: a real item window of a test class calling the real handlers,
// fixture pictures in which every dial frame has a colour of its own, the debug output read back
// line by line, and recording flash entries.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "animation.h"
#include "appwindows.h"
#include "gestures.h"
#include "imageset.h"
#include "itempaint.h"
#include "scene.h"
#include "startup.h"
#include "torch.h"

// After windows.h, which it needs.
#include <tlhelp32.h>

// ---- Debug output -----------------------------------------------------------------------------

// The handset writes the debug output where ZORVIK_TRACE says; run without one, the test names a
// file of its own before the first line is written.
inline std::wstring NameTraceFile() {
    const wchar_t* named = _wgetenv(L"ZORVIK_TRACE");
    if (named && *named)
        return named;
    wchar_t dir[MAX_PATH];
    wchar_t file[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, L"dia", 0, file);
    _wputenv((std::wstring(L"ZORVIK_TRACE=") + file).c_str());
    return file;
}
inline const std::wstring g_tracePath = NameTraceFile();

inline std::string ReadTrace() {
    std::string text;
    FILE* f = _wfopen(g_tracePath.c_str(), L"rb");
    if (!f)
        return text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    fclose(f);
    return text;
}

inline size_t TraceMark() {
    return ReadTrace().size();
}

inline bool IsTimeStamp(const std::string& s) {
    if (s.size() < 9)
        return false;
    for (int i : {0, 1, 3, 4, 6, 7})
        if (s[i] < '0' || s[i] > '9')
            return false;
    return s[2] == ':' && s[5] == ':' && s[8] == ' ';
}

// The message of every TraceLog line written since `mark`; each must be CR LF, "[Zorvik] ", a
// time stamp, the message, CR LF.
inline std::vector<std::string> TraceSince(size_t mark) {
    static const std::string head = "\r\n[Zorvik] ";
    std::string text = ReadTrace().substr(mark);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at + head.size());
        if (text.compare(at, head.size(), head) != 0 || end == std::string::npos) {
            lines.push_back("<malformed> " + text.substr(at));
            break;
        }
        std::string body = text.substr(at + head.size(), end - at - head.size());
        lines.push_back(IsTimeStamp(body) ? body.substr(9) : "<no time stamp> " + body);
        at = end + 2;
    }
    return lines;
}

using Lines = std::vector<std::string>;

// The lines one turn writes, from the frame on show before it to the last frame drawn.
inline void AddTurnLines(Lines& lines, int start, int end) {
    lines.push_back("SwitchLevelButton: bIsSwitch = 1");
    int step = start < end ? 1 : -1;
    for (int i = start + step;; i += step) {
        lines.push_back("SwitchLevelButton: dwStartIdx = " + std::to_string(start) +
                        ", dwEndIdx = " + std::to_string(end) + ", i = " + std::to_string(i));
        if (step < 0)
            lines.push_back("SwitchLevelButton: i = " + std::to_string(i));
        if (i == end)
            break;
    }
}

// Everything the start-up demonstration traces: four turns, seven redraws in place.
inline Lines DemoLines() {
    const std::string still = "SwitchLevelButton: bIsSwitch = 0";
    Lines lines;
    AddTurnLines(lines, 9, 0);
    lines.insert(lines.end(), {still, still});
    AddTurnLines(lines, 0, 9);
    lines.insert(lines.end(), {still, still});
    AddTurnLines(lines, 9, 20);
    lines.insert(lines.end(), {still, still});
    AddTurnLines(lines, 20, 9);
    lines.push_back(still);
    return lines;
}

// ---- Recording flash entries -------------------------------------------------------------------

struct FlashCall {
    std::string text;
    DWORD thread;
};

inline std::mutex g_flashMutex;
inline std::vector<FlashCall> g_flashCalls;
// When set, the calls go on to the real library after they are recorded.
inline PFN_ENABLEFLASHLIGHT g_pfnRealEnable = nullptr;
inline PFN_SETFLASHLIGHTDEGREE g_pfnRealDegree = nullptr;

inline void RecordFlash(const std::string& text) {
    std::lock_guard<std::mutex> hold(g_flashMutex);
    g_flashCalls.push_back({text, GetCurrentThreadId()});
}

inline int WINAPI RecordEnable(int mode) {
    RecordFlash("EnableFlashLight(" + std::to_string(mode) + ")");
    return g_pfnRealEnable ? g_pfnRealEnable(mode) : 1;
}

inline int WINAPI RecordDegree(unsigned int code) {
    RecordFlash("SetFlashLightDegree(" + std::to_string(code) + ")");
    return g_pfnRealDegree ? g_pfnRealDegree(code) : 1;
}

inline std::vector<FlashCall> FlashCalls() {
    std::lock_guard<std::mutex> hold(g_flashMutex);
    return g_flashCalls;
}

inline std::vector<std::string> FlashTexts() {
    std::vector<std::string> v;
    for (const FlashCall& c : FlashCalls())
        v.push_back(c.text);
    return v;
}

inline void ClearFlashCalls() {
    std::lock_guard<std::mutex> hold(g_flashMutex);
    g_flashCalls.clear();
}

// ---- Fixture pictures -----------------------------------------------------------------------
// Colours are 0xRRGGBB. Frame f is W(f) wide and H(f) tall: later frames are narrower and
// taller, so a frame's own column strip shows the last-drawn frame at or below it and its own
// row strip the last-drawn frame at or above it. Drawn without a background (which would cover
// them each frame), the frames pile up and the pile shows which frames came and in what order.

constexpr int ITEM_W = 480;
constexpr int ITEM_H = 700;
constexpr int DIAL_X = 140;
constexpr int DIAL_Y = 258;
constexpr int POWER_X = 170;
constexpr int POWER_Y = 422;
constexpr int POWER_W = 60;
constexpr int POWER_H = 40;
constexpr int BACKGROUND_H = 760;
constexpr int GLOW_W = 200;
constexpr int GLOW_H = 120;

constexpr DWORD BLACK = 0x000000;
constexpr DWORD MAGENTA = 0xFF00FF;
constexpr DWORD BG_HIDDEN = 0x402000; // rows 0..49 of the background, above the window
constexpr DWORD BG_BAND = 0x204080;   // rows 50..59: the window's top ten rows
constexpr DWORD BG = 0x306030;
constexpr DWORD POWER = 0xF0F000;
constexpr DWORD GLOW[3] = {0x0000F0, 0x00A0F0, 0xF000A0};

inline int FrameW(int f) {
    return 4 * (22 - f);
}
inline int FrameH(int f) {
    return 4 * (f + 2);
}
inline DWORD FrameColour(int f) {
    return (DWORD)((8 + 12 * f) << 16 | (250 - 11 * f) << 8 | 77);
}
inline int FrameOfColour(DWORD c) {
    for (int f = 0; f < IMAGE_FRAME_COUNT; f++)
        if (FrameColour(f) == c)
            return f;
    return -1;
}
inline POINT ColumnProbe(int f) {
    return {DIAL_X + FrameW(f) - 2, DIAL_Y + 1};
}
inline POINT RowProbe(int f) {
    return {DIAL_X + 1, DIAL_Y + FrameH(f) - 2};
}
// Window point of glow L's opaque square, and of its half-transparent one.
inline POINT GlowProbe(int level) {
    return {30 + 40 * level, 20};
}
inline POINT GlowHalfProbe() {
    return {160, 20};
}
constexpr POINT POWER_PROBE = {POWER_X + 5, POWER_Y + 5};

struct Dib {
    HBITMAP hbm = nullptr;
    DWORD* bits = nullptr;
    int w = 0;
    int h = 0;
    DWORD& At(int x, int y) { return bits[(size_t)y * w + x]; }
};

// A top-down 32-bit DIB section, every pixel `argb`.
inline Dib MakeDib(int w, int h, DWORD argb) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    Dib d;
    d.hbm = CreateDIBSection(NULL, &bi, DIB_RGB_COLORS, (void**)&d.bits, NULL, 0);
    d.w = w;
    d.h = h;
    for (int i = 0; i < w * h; i++)
        d.bits[i] = argb;
    return d;
}

// A picture of the item window as 0xRRGGBB pixels.
struct Shot {
    std::vector<DWORD> px;
    DWORD At(POINT p) const { return px[(size_t)p.y * ITEM_W + p.x]; }
};

inline DWORD FromColorRef(COLORREF c) {
    return (DWORD)GetRValue(c) << 16 | (DWORD)GetGValue(c) << 8 | GetBValue(c);
}

inline DWORD Opaque(DWORD rgb) {
    return 0xFF000000 | rgb;
}

inline void PutPicture(HBITMAP& hbm, HDC& hdc, BITMAP& bm, const Dib& d) {
    hbm = d.hbm;
    hdc = CreateCompatibleDC(NULL);
    SelectObject(hdc, hbm);
    GetObjectW(hbm, sizeof bm, &bm);
}

inline void DropPicture(HBITMAP& hbm, HDC& hdc, BITMAP& bm) {
    if (hbm)
        DeleteObject(hbm);
    if (hdc)
        DeleteDC(hdc);
    hbm = nullptr;
    hdc = nullptr;
    bm = BITMAP{};
}

// Background, power, glows and the 21 frames, straight into the image set's slots. A test that
// wants the frames to pile up leaves the background out.
inline void LoadFixturePictures(bool withBackground) {
    if (withBackground) {
        Dib bg = MakeDib(ITEM_W, BACKGROUND_H, Opaque(BG));
        for (int y = 0; y < 60; y++)
            for (int x = 0; x < ITEM_W; x++)
                bg.At(x, y) = Opaque(y < 50 ? BG_HIDDEN : BG_BAND);
        PutPicture(g_hBmpRes[IMG_BACKGROUND], g_hDCRes[IMG_BACKGROUND], g_bmRes[IMG_BACKGROUND],
                   bg);
    }
    PutPicture(g_hBmpRes[IMG_POWER], g_hDCRes[IMG_POWER], g_bmRes[IMG_POWER],
               MakeDib(POWER_W, POWER_H, Opaque(POWER)));
    for (int level = 0; level < 3; level++) {
        Dib glow = MakeDib(GLOW_W, GLOW_H, 0);
        POINT p = GlowProbe(level);
        for (int y = p.y + 40; y < p.y + 60; y++) {
            for (int x = p.x - 10; x < p.x + 10; x++)
                glow.At(x, y) = Opaque(GLOW[level]);
            // Half covering, premultiplied: half of the glow's colour over half of what is below.
            for (int x = GlowHalfProbe().x - 10; x < GlowHalfProbe().x + 10; x++)
                glow.At(x, y) = 0x80000000 | ((GLOW[level] >> 1) & 0x7F7F7F);
        }
        PutPicture(g_hBmpRes[IMG_GLOW_LEVEL0 + level], g_hDCRes[IMG_GLOW_LEVEL0 + level],
                   g_bmRes[IMG_GLOW_LEVEL0 + level], glow);
    }
    for (int f = 0; f < IMAGE_FRAME_COUNT; f++)
        PutPicture(g_hBmpLevel[f], g_hDCLevel[f], g_bmLevel[f],
                   MakeDib(FrameW(f), FrameH(f), Opaque(FrameColour(f))));
}

inline void DropFixturePictures() {
    for (int i = 0; i < IMAGE_FIXED_COUNT; i++)
        DropPicture(g_hBmpRes[i], g_hDCRes[i], g_bmRes[i]);
    for (int f = 0; f < IMAGE_FRAME_COUNT; f++)
        DropPicture(g_hBmpLevel[f], g_hDCLevel[f], g_bmLevel[f]);
}

// ---- The windows -------------------------------------------------------------------------

inline LRESULT CALLBACK TestItemProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT:
        return OnItemPaint(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        return OnItemLButtonDown(hwnd, msg, wParam, lParam);
    case WM_LBUTTONUP:
        return OnItemLButtonUp(hwnd, msg, wParam, lParam);
    case WM_TIMER:
        return OnItemTimer(hwnd, msg, wParam, lParam);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline void RegisterTestClasses() {
    static bool done = false;
    if (done)
        return;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"DialTestMain";
    RegisterClassW(&wc);
    wc.lpfnWndProc = TestItemProc;
    wc.lpszClassName = L"DialTestItem";
    RegisterClassW(&wc);
    done = true;
}

// The dial at rest at level 1 with the light off and no demonstration pending, in a real child
// window, drawing through a back buffer whose pixels the test can read.
class DialTest : public ::testing::Test {
  protected:
    HWND hwndMain = nullptr;
    HWND hwndItem = nullptr;
    Dib screen;

    virtual bool WithBackground() { return true; }

    void SetUp() override {
        RegisterTestClasses();
        hwndMain = CreateWindowExW(0, L"DialTestMain", L"main", WS_POPUP | WS_VISIBLE, 0, 0, ITEM_W,
                                   60 + ITEM_H, NULL, NULL, GetModuleHandleW(NULL), NULL);
        hwndItem = CreateWindowExW(0, L"DialTestItem", L"item", WS_CHILD | WS_VISIBLE, 0, 60,
                                   ITEM_W, ITEM_H, hwndMain, NULL, GetModuleHandleW(NULL), NULL);
        ASSERT_NE(hwndItem, nullptr);
        g_hWndMain = hwndMain;
        g_hWndItem = hwndItem;
        LoadFixturePictures(WithBackground());
        screen = MakeDib(ITEM_W, ITEM_H, Opaque(MAGENTA));
        g_hBmpScreen = screen.hbm;
        g_hDCScreen = CreateCompatibleDC(NULL);
        SelectObject(g_hDCScreen, g_hBmpScreen);
        g_bScreenReady = 1;
        g_rcPower = {POWER_X, POWER_Y, POWER_X + POWER_W, POWER_Y + 50 + POWER_H};
        g_pfnEnableFlashLight = RecordEnable;
        g_pfnSetFlashLightDegree = RecordDegree;
        ClearFlashCalls();
        TorchStore(&g_dwLevel, 1);
        TorchStore(&g_bLightOn, 0);
        TorchStore(&g_bBusy, 0);
        TorchStore(&g_bFirstPaint, 0);
        TorchStore(&g_bActive, 1);
        FillWindow(MAGENTA);
        ValidateRect(hwndItem, NULL);
    }

    void TearDown() override {
        StopStartupSequence();
        KillTimer(hwndItem, IDT_AUTO_OFF);
        DestroyWindow(hwndMain);
        g_hWndItem = nullptr;
        g_hWndMain = nullptr;
        DropFixturePictures();
        if (g_hDCScreen)
            DeleteDC(g_hDCScreen);
        if (g_hBmpScreen)
            DeleteObject(g_hBmpScreen);
        g_hDCScreen = nullptr;
        g_hBmpScreen = nullptr;
        g_bScreenReady = 0;
    }

    void FillWindow(DWORD rgb) {
        HDC hdc = GetDC(hwndItem);
        HBRUSH brush = CreateSolidBrush(RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
        RECT rc = {0, 0, ITEM_W, ITEM_H};
        FillRect(hdc, &rc, brush);
        DeleteObject(brush);
        ReleaseDC(hwndItem, hdc);
    }

    // What the item window shows, read under the scene lock so that no frame is caught half
    // drawn.
    Shot CaptureWindow() {
        Dib dib = MakeDib(ITEM_W, ITEM_H, 0);
        HDC hdcShot = CreateCompatibleDC(NULL);
        HGDIOBJ old = SelectObject(hdcShot, dib.hbm);
        HDC hdc = GetDC(hwndItem);
        LockScene();
        BitBlt(hdcShot, 0, 0, ITEM_W, ITEM_H, hdc, 0, 0, SRCCOPY);
        UnlockScene();
        ReleaseDC(hwndItem, hdc);
        GdiFlush();
        Shot shot;
        shot.px.assign(dib.bits, dib.bits + ITEM_W * ITEM_H);
        for (DWORD& p : shot.px)
            p &= 0xFFFFFF;
        SelectObject(hdcShot, old);
        DeleteDC(hdcShot);
        DeleteObject(dib.hbm);
        return shot;
    }

    static LPARAM At(int x, int y) { return MAKELPARAM((WORD)x, (WORD)(SHORT)y); }
    void Press(int x, int y) { SendMessageW(hwndItem, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y)); }
    void Release(int x, int y) { SendMessageW(hwndItem, WM_LBUTTONUP, 0, At(x, y)); }
    void Tap(int x, int y) {
        Press(x, y);
        Release(x, y);
    }
    void Paint() {
        InvalidateRect(hwndItem, NULL, FALSE);
        UpdateWindow(hwndItem);
    }

    bool RepaintRequested() { return GetUpdateRect(hwndItem, NULL, FALSE) != 0; }

    // True when the auto-off timer was armed; it is stopped by asking.
    bool TimerWasArmed() { return KillTimer(hwndItem, IDT_AUTO_OFF) != 0; }
};

inline double NowMs() {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return t.QuadPart * 1000.0 / (double)f.QuadPart;
}

inline std::set<DWORD> ThreadsOfThisProcess() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 te = {};
    te.dwSize = sizeof te;
    std::set<DWORD> ids;
    for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
        if (te.th32OwnerProcessID == GetCurrentProcessId())
            ids.insert(te.th32ThreadID);
    CloseHandle(snap);
    return ids;
}

// The threads in `after` that were not in `before`.
inline std::set<DWORD> NewThreads(const std::set<DWORD>& before, const std::set<DWORD>& after) {
    std::set<DWORD> added;
    for (DWORD id : after)
        if (!before.count(id))
            added.insert(id);
    return added;
}
