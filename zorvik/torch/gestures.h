// Touch gestures on the item window: a press and a release make a tap or a swipe.
#pragma once

#include "ceplatform.h"

struct GESTURE {
    DWORD dwTarget; // the level to turn to; the current level when it stays
    BOOL bPower;    // the power button was hit
};

extern POINT g_ptDown;
extern const RECT g_rcLevelButton[3][3];

BOOL HitTest(RECT rc, int x, int y);
GESTURE EvaluateGesture(WORD wDownX, WORD wUpX, SHORT nUpY, DWORD dwLevel, const RECT* prcPower,
                        const RECT rcLevelButton[3][3]);
LRESULT OnItemLButtonDown(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT OnItemLButtonUp(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
