// The dial scene: background, the dial at the level's resting frame and, with the light on, the
// lit power button and the level's glow, composed in a back buffer and copied out in one block.
// The back buffer is made at the first paint and again at the paint after a settings change.
#include "scene.h"
#include "appwindows.h"
#include "imageset.h"
#include "oncelock.h"
#include "settings.h"
#include "torch.h"
#include "trace.h"

HDC g_hDCScreen = NULL;
HBITMAP g_hBmpScreen = NULL;
volatile LONG g_bScreenReady = 0;

static const int LOGICAL_WIDTH = 240;
// The background and the glows are drawn for a frame 50 pixels above the window.
static const int PICTURE_OFFSET_Y_PX = 50;
static const int DIAL_LEFT_PX = 140;
static const int DIAL_TOP_PX = 258;

static ONCELOCK s_lockScene;

void LockScene() {
    EnterOnceLock(&s_lockScene);
}

void UnlockScene() {
    LeaveOnceLock(&s_lockScene);
}

// The DC goes before the bitmap selected into it.
static void ReleaseBackBuffer() {
    if (g_hDCScreen) {
        DeleteDC(g_hDCScreen);
        g_hDCScreen = NULL;
    }
    if (g_hBmpScreen) {
        DeleteObject(g_hBmpScreen);
        g_hBmpScreen = NULL;
    }
}

static BOOL BuildBackBuffer(HDC hdcPaint) {
    ReleaseBackBuffer();
    g_hDCScreen = CreateCompatibleDC(hdcPaint);
    TraceLog(L"OnItemPaint : g_nZoomFactor = [%d]", g_nZoomFactor);
    g_hBmpScreen = CreateCompatibleBitmap(hdcPaint, LOGICAL_WIDTH * g_nZoomFactor,
                                          g_bmRes[IMG_BACKGROUND].bmHeight);
    if (!g_hBmpScreen)
        return FALSE;
    SelectObject(g_hDCScreen, g_hBmpScreen);
    InterlockedExchange((LONG*)&g_bScreenReady, 1);
    return TRUE;
}

BOOL PaintItemScene(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    LockScene();
    if (g_bScreenReady == 0 && !BuildBackBuffer(hdc)) {
        UnlockScene();
        TraceLog(L"OnItemPaint : g_hBmpScreen == NULL");
        PostMessageW(g_hWndMain, WM_CLOSE, 0, 0);
        EndPaint(hwnd, &ps);
        return FALSE;
    }
    DrawItemScene(hdc);
    UnlockScene();
    EndPaint(hwnd, &ps);
    return TRUE;
}

BOOL DrawItemScene(HDC hdc) {
    LockScene();
    // One reading of each, so the frame and the glow always belong to the same level.
    LONG bLightOn = g_bLightOn;
    DWORD dwLevel = (DWORD)g_dwLevel;

    RECT rc;
    GetClientRect(g_hWndItem, &rc);
    FillRect(g_hDCScreen, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));

    const BITMAP& bmBack = g_bmRes[IMG_BACKGROUND];
    BitBlt(g_hDCScreen, 0, 0, bmBack.bmWidth, bmBack.bmHeight, g_hDCRes[IMG_BACKGROUND], 0,
           PICTURE_OFFSET_Y_PX, SRCCOPY);

    DWORD dwFrame = g_dwLevelFrame[dwLevel];
    BitBlt(g_hDCScreen, DIAL_LEFT_PX, DIAL_TOP_PX, g_bmLevel[dwFrame].bmWidth,
           g_bmLevel[dwFrame].bmHeight, g_hDCLevel[dwFrame], 0, 0, SRCCOPY);

    if (bLightOn == 1) {
        const BITMAP& bmPower = g_bmRes[IMG_POWER];
        BitBlt(g_hDCScreen, POWER_LEFT_PX, POWER_TOP_PX, bmPower.bmWidth, bmPower.bmHeight,
               g_hDCRes[IMG_POWER], 0, 0, SRCCOPY);

        int nGlow = IMG_GLOW_LEVEL0 + (int)dwLevel;
        const BITMAP& bmGlow = g_bmRes[nGlow];
        BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(g_hDCScreen, 0, -PICTURE_OFFSET_Y_PX, bmGlow.bmWidth, bmGlow.bmHeight,
                   g_hDCRes[nGlow], 0, 0, bmGlow.bmWidth, bmGlow.bmHeight, bf);
    }

    BitBlt(hdc, 0, 0, rc.right - rc.left, rc.bottom - rc.top, g_hDCScreen, 0, 0, SRCCOPY);
    UnlockScene();
    return TRUE;
}

LRESULT OnItemDestroy(HWND, UINT, WPARAM, LPARAM) {
    LockScene();
    ReleaseBackBuffer();
    UnlockScene();
    return 0;
}

LRESULT OnItemSettingChange(HWND hwnd, UINT, WPARAM, LPARAM) {
    InterlockedExchange((LONG*)&g_bScreenReady, 0);
    InvalidateRect(hwnd, NULL, TRUE);
    return 0;
}
