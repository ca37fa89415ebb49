// Figures of the dial scene: one paint of the item window (compose and copy, lit at level 2,
// 480 x 636), loading the 27 pictures, and the memory the image set holds.
#include "scene_window.h"

#include <stdio.h>

#include <algorithm>
#include <vector>

// The counter frequency is read once and kept in the static.
static double NowMs() {
    static LARGE_INTEGER freq;
    if (!freq.QuadPart)
        QueryPerformanceFrequency(&freq);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * t.QuadPart / freq.QuadPart;
}

static double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[(size_t)(p * (v.size() - 1))];
}

// Committed memory of the process, walked region by region (Wine reports no private usage).
static SIZE_T CommittedBytes() {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION mbi;
    for (BYTE* p = NULL; VirtualQuery(p, &mbi, sizeof mbi) == sizeof mbi;
         p = (BYTE*)mbi.BaseAddress + mbi.RegionSize) {
        if (mbi.State == MEM_COMMIT && mbi.Type != MEM_IMAGE)
            total += mbi.RegionSize;
    }
    return total;
}

static double BitmapBytes(const BITMAP& bm) {
    return (double)bm.bmWidthBytes * bm.bmHeight;
}

int main() {
    const int LOADS = 10;
    const int PAINTS = 1000;

    std::vector<double> loads;
    SIZE_T held = 0;
    for (int i = 0; i < LOADS; i++) {
        // Measured on the last load, once the decoder's own set-up is behind it.
        SIZE_T before = CommittedBytes();
        double t0 = NowMs();
        LoadResource();
        loads.push_back(NowMs() - t0);
        held = CommittedBytes() - before;
        // Every load but the last is released, leaving the set loaded for the painting below.
        if (i + 1 < LOADS)
            ReleaseResource();
    }
    if (!g_hBmpRes[IMG_BACKGROUND]) {
        fprintf(stderr, "scene_bench: no pictures in \\Windows\n");
        return 1;
    }
    // bmWidthBytes includes each row's padding, so this sums the bytes the bitmaps take, not width
    // times height times depth.
    double pixelBytes = 0;
    for (int i = 0; i < IMAGE_FIXED_COUNT; i++)
        pixelBytes += BitmapBytes(g_bmRes[i]);
    for (int n = 0; n < IMAGE_FRAME_COUNT; n++)
        pixelBytes += BitmapBytes(g_bmLevel[n]);

    if (!OpenSceneWindow())
        return 1;
    std::vector<double> paints, draws;
    HDC hdc = GetDC(g_hWndItem);
    for (int i = 0; i < PAINTS; i++) {
        double t0 = NowMs();
        // PaintScene invalidates the window and calls UpdateWindow, which sends WM_PAINT straight
        // to the item window's procedure, so the timed span holds a whole paint.
        PaintScene(1, 2);
        paints.push_back(NowMs() - t0);
        t0 = NowMs();
        // DrawItemScene is timed on its own, on the window DC taken above.
        DrawItemScene(hdc);
        draws.push_back(NowMs() - t0);
    }
    ReleaseDC(g_hWndItem, hdc);
    BITMAP bmScreen = {};
    GetObjectW(g_hBmpScreen, sizeof bmScreen, &bmScreen);

    // The first load is shown apart from the median since it also carries one-time set-up.
    printf("load of the 27 pictures: first %.1f ms, median %.1f ms of %d\n", loads[0],
           Percentile(loads, 0.5), LOADS);
    printf("image set: %.2f MB of pixels; a load commits %.2f MB\n", pixelBytes / 1048576.0,
           held / 1048576.0);
    printf("back buffer: %ld x %ld, %.2f MB\n", bmScreen.bmWidth, bmScreen.bmHeight,
           BitmapBytes(bmScreen) / 1048576.0);
    printf("paint of the item window, lit at level 2: median %.3f ms, 90th %.3f ms of %d\n",
           Percentile(paints, 0.5), Percentile(paints, 0.9), PAINTS);
    printf("DrawItemScene alone: median %.3f ms, 90th %.3f ms\n", Percentile(draws, 0.5),
           Percentile(draws, 0.9));
    fflush(stdout);
    DestroyWindow(g_hWndMain);
    ReleaseResource();
    return 0;
}
