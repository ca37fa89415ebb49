// The item window as the program makes it, 480 x 636 under a plain main window, with the real
// pictures from \Windows and the LED entries replaced by ones that do nothing.
#pragma once

#include "appwindows.h"
#include "imageset.h"
#include "scene.h"
#include "settings.h"
#include "torch.h"

static constexpr int SCENE_CX = 480;
static constexpr int SCENE_CY = 636;

static int WINAPI NoEnable(int) {
    return 1;
}
static int WINAPI NoDegree(unsigned int) {
    return 1;
}

inline bool OpenSceneWindow() {
    g_nZoomFactor = 2;
    g_bFirstPaint = 0;
    g_pfnEnableFlashLight = NoEnable;
    g_pfnSetFlashLightDegree = NoDegree;
    RegisterWindowClass(NULL, DefWindowProcW, L"SceneBenchMain");
    RegisterWindowClass(NULL, ItemWndProc, L"SceneBenchItem");
    g_hWndMain = CreateWindowExW(0, L"SceneBenchMain", L"main", WS_POPUP, 0, 0, SCENE_CX, 800, NULL,
                                 NULL, NULL, NULL);
    ShowWindow(g_hWndMain, SW_SHOWNOACTIVATE);
    g_hWndItem = CreateWindowExW(0, L"SceneBenchItem", L"item", WS_CHILD | WS_VISIBLE, 0, 0,
                                 SCENE_CX, SCENE_CY, g_hWndMain, NULL, NULL, NULL);
    UpdateWindow(g_hWndItem);
    return g_hWndItem != NULL;
}

inline void PaintScene(LONG bLightOn, LONG dwLevel) {
    g_bLightOn = bLightOn;
    g_dwLevel = dwLevel;
    InvalidateRect(g_hWndItem, NULL, FALSE);
    UpdateWindow(g_hWndItem);
}
