// Touch gestures on the item window: a press and its release make a swipe, which turns the dial
// one level, or a tap, which may hit the power button or another level's mark.
#include "gestures.h"

#include "animation.h"
#include "imageset.h"
#include "torch.h"

POINT g_ptDown = {0, 0};

// [current level][target level]; the current level's own mark is always at the top.
const RECT g_rcLevelButton[3][3] = {
    {{224, 250, 264, 290}, {274, 260, 314, 300}, {316, 284, 356, 324}},
    {{174, 260, 214, 300}, {224, 250, 264, 290}, {274, 260, 314, 300}},
    {{136, 284, 176, 324}, {174, 260, 214, 300}, {224, 250, 264, 290}},
};

// A release further than this from the press, sideways, is a swipe.
static const int TAP_MAX_DX_PX = 50;
static const DWORD LEVEL_TOP = 2;

// Strict on all four sides: a point on an edge is outside (unlike PtInRect).
BOOL HitTest(RECT rc, int x, int y) {
    return rc.left < x && x < rc.right && rc.top < y && y < rc.bottom;
}

GESTURE EvaluateGesture(WORD wDownX, WORD wUpX, SHORT nUpY, DWORD dwLevel, const RECT* prcPower,
                        const RECT rcLevelButton[3][3]) {
    GESTURE g = {dwLevel, FALSE};
    int dx = (int)wUpX - (int)wDownX;
    if (dx > TAP_MAX_DX_PX) {
        if (dwLevel > 0)
            g.dwTarget = dwLevel - 1;
        return g;
    }
    if (dx < -TAP_MAX_DX_PX) {
        if (dwLevel < LEVEL_TOP)
            g.dwTarget = dwLevel + 1;
        return g;
    }
    g.bPower = HitTest(*prcPower, wUpX, nUpY);
    if (dwLevel > LEVEL_TOP)
        return g;
    for (DWORD t = 0; t <= LEVEL_TOP; t++) {
        if (HitTest(rcLevelButton[dwLevel][t], wUpX, nUpY)) {
            g.dwTarget = t;
            break;
        }
    }
    return g;
}

LRESULT OnItemLButtonDown(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
    SetCapture(hwnd);
    g_ptDown.x = LOWORD(lParam);
    g_ptDown.y = HIWORD(lParam);
    return 0;
}

LRESULT OnItemLButtonUp(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
    ReleaseCapture();
    // The start-up demonstration owns the dial while it runs.
    if (g_bBusy == 1)
        return 0;
    KillTimer(hwnd, IDT_AUTO_OFF);

    GESTURE g = EvaluateGesture((WORD)g_ptDown.x, LOWORD(lParam), (SHORT)HIWORD(lParam),
                                (DWORD)g_dwLevel, &g_rcPower, g_rcLevelButton);
    BOOL bDialChanged = FALSE;
    if (g.dwTarget != (DWORD)g_dwLevel) {
        SwitchLevelButton(g.dwTarget, FALSE);
        bDialChanged = TRUE;
    }
    if (g.bPower)
        TorchStore(&g_bLightOn, g_bLightOn == 1 ? 0 : 1);
    if (g_bLightOn == 1)
        SetTimer(hwnd, IDT_AUTO_OFF, AUTO_OFF_MS, NULL);
    if (g.bPower || bDialChanged)
        InvalidateRect(hwnd, NULL, FALSE);
    return 0;
}
