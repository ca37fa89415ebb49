// Dial animation pace against its ideal: frame interval of a turn from level 0 to 2 (ideal
// 20 ms), the whole turn (ideal 400 ms) and the whole start-up demonstration (ideal 3.84 s), with
// the real pictures from \Windows and the real item window.
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "animation.h"
#include "appwindows.h"
#include "imageset.h"
#include "scene.h"
#include "settings.h"
#include "startup.h"
#include "torch.h"

static constexpr int ITEM_CX = 480;
static constexpr int ITEM_CY = 636;
static constexpr int TURNS = 20;
static constexpr int DEMOS = 3;
// Each frame of a turn ideally shows for 20 ms, and twenty such frames make the 400 ms turn.
static constexpr double IDEAL_FRAME_MS = 20;
static constexpr double IDEAL_TURN_MS = 20 * 20;
static constexpr double IDEAL_DEMO_MS = 500 + 3 * 800 + 47 * 20;

static int WINAPI NoEnable(int) {
    return 1;
}
static int WINAPI NoDegree(unsigned int) {
    return 1;
}

static double NowMs() {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return t.QuadPart * 1000.0 / (double)f.QuadPart;
}

// CPU time of the calling thread, user and kernel.
static double ThreadCpuMs() {
    // GetThreadTimes reports kernel and user time in 100 ns units, so dividing their sum by 10000
    // gives milliseconds: 150000 units make 15 ms.
    FILETIME c, e, k, u;
    GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u);
    ULARGE_INTEGER kk = {{k.dwLowDateTime, k.dwHighDateTime}};
    ULARGE_INTEGER uu = {{u.dwLowDateTime, u.dwHighDateTime}};
    return (kk.QuadPart + uu.QuadPart) / 10000.0;
}

// Sorts its own copy and picks the nearest rank: of 20 values, p = 0.95 gives 0.95 * 19 + 0.5 =
// 18.55, so index 18; p = 1 gives the maximum, and an empty vector gives 0.
static double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[(size_t)(p * (v.size() - 1) + 0.5)];
}

static void Row(const char* what, const std::vector<double>& v, double ideal, double target) {
    printf("%-22s median %8.2f ms  p95 %8.2f ms  max %8.2f ms  ideal %7.1f  target <= %7.1f"
           "  (%zu)\n",
           what, Percentile(v, 0.5), Percentile(v, 0.95), Percentile(v, 1), ideal, target,
           v.size());
}

// A back buffer whose pixels can be watched without GDI.
static DWORD* MakeWatchedBackBuffer(int cy) {
    // A negative height makes the DIB top-down, so the pixel at row y, column x is bits[y *
    // ITEM_CX + x].
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = ITEM_CX;
    bi.bmiHeader.biHeight = -cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    DWORD* bits = nullptr;
    // The DIB and a memory DC holding it go into g_hBmpScreen and g_hDCScreen with g_bScreenReady
    // set; the returned pointer lets another thread read the pixels directly.
    g_hBmpScreen = CreateDIBSection(NULL, &bi, DIB_RGB_COLORS, (void**)&bits, NULL, 0);
    g_hDCScreen = CreateCompatibleDC(NULL);
    SelectObject(g_hDCScreen, g_hBmpScreen);
    g_bScreenReady = 1;
    return bits;
}

// Frame n carries a mark with red n + 1 in its top left pixel, which lands at the dial's corner.
static constexpr DWORD MARK_GREEN_BLUE = 0x5AA5;

// A DIB pixel reads as 0x00RRGGBB: the low 16 bits must match the mark's green and blue, and red
// must be a frame number from 1 to IMAGE_FRAME_COUNT.
static bool IsMark(DWORD rgb) {
    return (rgb & 0xFFFF) == MARK_GREEN_BLUE && (rgb >> 16) >= 1 &&
           (rgb >> 16) <= IMAGE_FRAME_COUNT;
}

int main() {
    g_nZoomFactor = 2;
    g_bFirstPaint = 0;
    g_pfnEnableFlashLight = NoEnable;
    g_pfnSetFlashLightDegree = NoDegree;
    LoadResource();
    if (!g_hBmpLevel[0] || !g_hBmpRes[IMG_BACKGROUND]) {
        printf("dial_bench: the pictures are not in \\Windows\n");
        return 1;
    }
    // RGB gives GDI 0x00BBGGRR, which the bitmap stores as the 0x00RRGGBB that IsMark reads.
    for (int n = 0; n < IMAGE_FRAME_COUNT; n++)
        SetPixel(g_hDCLevel[n], 0, 0, RGB(n + 1, MARK_GREEN_BLUE >> 8, MARK_GREEN_BLUE & 0xFF));
    RegisterWindowClass(NULL, DefWindowProcW, L"DialBenchMain");
    RegisterWindowClass(NULL, ItemWndProc, L"DialBenchItem");
    g_hWndMain = CreateWindowExW(0, L"DialBenchMain", L"main", WS_POPUP, 0, 0, ITEM_CX, 800, NULL,
                                 NULL, NULL, NULL);
    ShowWindow(g_hWndMain, SW_SHOWNOACTIVATE);
    g_hWndItem = CreateWindowExW(0, L"DialBenchItem", L"item", WS_CHILD | WS_VISIBLE, 0, 0, ITEM_CX,
                                 ITEM_CY, g_hWndMain, NULL, NULL, NULL);
    DWORD* bits = MakeWatchedBackBuffer(g_bmRes[IMG_BACKGROUND].bmHeight);
    UpdateWindow(g_hWndItem);
    // volatile makes the watcher reread the pixel from memory on every pass while the turning
    // thread paints.
    volatile DWORD* corner = bits + 258 * ITEM_CX + 140;

    // The other core watches the back buffer and notes when each frame's mark appears.
    std::vector<double> intervals, turns, cpu;
    for (int t = 0; t < TURNS; t++) {
        g_dwLevel = 0;
        g_bLightOn = 1;
        std::atomic<bool> stop{false};
        std::vector<double> seen;
        std::thread watcher([&] {
            DWORD last = 0;
            while (!stop) {
                DWORD v = *corner & 0xFFFFFF;
                // A time is noted only when the pixel changes to a mark, so a frame shown across
                // many polls counts once; n marks give n - 1 intervals.
                if (v != last && IsMark(v))
                    seen.push_back(NowMs());
                last = v;
            }
        });
        // Thread CPU time covers this thread alone, so the watcher's spinning stays out of the CPU
        // figure.
        double start = NowMs();
        double cpuStart = ThreadCpuMs();
        SwitchLevelButton(2, FALSE);
        turns.push_back(NowMs() - start);
        cpu.push_back(ThreadCpuMs() - cpuStart);
        // The watcher stops only after the turn returns, and `seen` is read only after join.
        stop = true;
        watcher.join();
        for (size_t i = 1; i < seen.size(); i++)
            intervals.push_back(seen[i] - seen[i - 1]);
        SwitchLevelButton(0, FALSE);
    }

    std::vector<double> demos;
    for (int d = 0; d < DEMOS; d++) {
        g_dwLevel = 1;
        g_bLightOn = 0;
        g_bFirstPaint = 1;
        double start = NowMs();
        StartStartupSequence();
        // The end is seen at the first poll after g_bBusy clears, so a figure can run over by up
        // to one sleep's length.
        while (g_bBusy)
            Sleep(1);
        demos.push_back(NowMs() - start);
        StopStartupSequence();
    }

    printf("dial animation, real pictures, light on (%d turns 0->2, %d demonstrations)\n", TURNS,
           DEMOS);
    // The targets are printed beside the figures, not checked: the exit code is 0 whatever they
    // show.
    Row("frame interval", intervals, IDEAL_FRAME_MS, 20.5);
    Row("turn 0->2", turns, IDEAL_TURN_MS, 420);
    Row("demonstration", demos, IDEAL_DEMO_MS, 4000);
    printf("%-22s median %8.2f ms of CPU a turn, on the turning thread\n", "turn CPU",
           Percentile(cpu, 0.5));
    DestroyWindow(g_hWndMain);
    ReleaseResource();
    return 0;
}
