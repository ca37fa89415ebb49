// The dial animation: the frames between two resting frames, composed in the back buffer and
// copied straight into the item window, one frame pause after each.
#include "animation.h"

#include "appwindows.h"
#include "imageset.h"
#include "pause.h"
#include "scene.h"
#include "torch.h"
#include "trace.h"

const SWITCHENTRY g_SwitchTable[6] = {
    {0, 1, 0, 9}, {0, 2, 0, 20}, {1, 0, 9, 0}, {1, 2, 9, 20}, {2, 0, 20, 0}, {2, 1, 20, 9},
};

static const int DIAL_X = 140;
static const int DIAL_Y = 258;
// The background and the glows are drawn for a frame 50 pixels taller than the window.
static const int ART_OFFSET_Y = 50;
static const int LEVEL_COUNT = 3;

// What every frame of one call shares.
struct TURN {
    HDC hdcWindow;
    RECT rcClient;
    DWORD dwStartIdx;
    DWORD dwEndIdx;
    DWORD dwLevel; // the level being left: its glow shows on every frame
};

enum FRAMETRACE { FRAME_UNTRACED, FRAME_TRACED_UP, FRAME_TRACED_DOWN };

static void CopyPicture(HDC hdcDest, int x, int y, HDC hdcSrc, const BITMAP& bm, int srcY) {
    BitBlt(hdcDest, x, y, bm.bmWidth, bm.bmHeight, hdcSrc, 0, srcY, SRCCOPY);
}

// One frame, composed and copied under the scene lock so that a paint on the other thread
// never mixes into it. The power picture goes under the dial frame here, unlike at rest.
static void DrawFrame(const TURN& turn, DWORD dwFrame, FRAMETRACE trace) {
    BOOL bLit = g_bLightOn == 1;
    LockScene();
    CopyPicture(g_hDCScreen, 0, 0, g_hDCRes[IMG_BACKGROUND], g_bmRes[IMG_BACKGROUND], ART_OFFSET_Y);
    if (bLit)
        CopyPicture(g_hDCScreen, POWER_LEFT_PX, POWER_TOP_PX, g_hDCRes[IMG_POWER],
                    g_bmRes[IMG_POWER], 0);
    CopyPicture(g_hDCScreen, DIAL_X, DIAL_Y, g_hDCLevel[dwFrame], g_bmLevel[dwFrame], 0);
    if (bLit) {
        int nGlow = IMG_GLOW_LEVEL0 + (int)turn.dwLevel;
        const BITMAP& bm = g_bmRes[nGlow];
        BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(g_hDCScreen, 0, -ART_OFFSET_Y, bm.bmWidth, bm.bmHeight, g_hDCRes[nGlow], 0, 0,
                   bm.bmWidth, bm.bmHeight, bf);
    }
    if (trace == FRAME_TRACED_DOWN)
        TraceLog(L"SwitchLevelButton: i = %d", (int)dwFrame);
    BitBlt(turn.hdcWindow, 0, 0, turn.rcClient.right - turn.rcClient.left,
           turn.rcClient.bottom - turn.rcClient.top, g_hDCScreen, 0, 0, SRCCOPY);
    UnlockScene();
}

// A frame and its pause; FALSE once a stop is requested, and nothing is drawn from then on. The
// pause runs from the frame's start, so frames follow each other every FRAME_PAUSE_MS however
// long the drawing took, and never sooner.
static BOOL FrameStep(const TURN& turn, DWORD dwFrame, FRAMETRACE trace) {
    if (StopRequested())
        return FALSE;
    LARGE_INTEGER liStart;
    QueryPerformanceCounter(&liStart);
    if (trace != FRAME_UNTRACED)
        TraceLog(L"SwitchLevelButton: dwStartIdx = %d, dwEndIdx = %d, i = %d", (int)turn.dwStartIdx,
                 (int)turn.dwEndIdx, (int)dwFrame);
    DrawFrame(turn, dwFrame, trace);
    return PauseFrom(liStart.QuadPart, FRAME_PAUSE_MS);
}

void SwitchLevelButton(DWORD dwLevel, BOOL bForce) {
    DWORD dwCurrent = (DWORD)g_dwLevel;
    // Only 0..2 are levels; anything else would index past the pictures.
    if (dwLevel >= LEVEL_COUNT || dwCurrent >= LEVEL_COUNT)
        return;
    if (dwLevel == dwCurrent && bForce == 0)
        return;

    BOOL bIsSwitch = FALSE;
    TURN turn;
    ZeroMemory(&turn, sizeof turn);
    turn.dwLevel = dwCurrent;
    for (DWORD i = 0; i < ARRAYSIZE(g_SwitchTable); i++) {
        const SWITCHENTRY& row = g_SwitchTable[i];
        if (row.dwFrom == dwCurrent && row.dwTo == dwLevel) {
            bIsSwitch = TRUE;
            turn.dwStartIdx = row.dwStartIdx;
            turn.dwEndIdx = row.dwEndIdx;
            break;
        }
    }
    TraceLog(L"SwitchLevelButton: bIsSwitch = %d", bIsSwitch);
    if (!bIsSwitch && bForce == 0)
        return;

    HWND hwnd = g_hWndItem;
    turn.hdcWindow = GetDC(hwnd);
    GetClientRect(hwnd, &turn.rcClient);
    LockScene();
    FillRect(g_hDCScreen, &turn.rcClient, (HBRUSH)GetStockObject(BLACK_BRUSH));
    UnlockScene();

    if (turn.dwStartIdx < turn.dwEndIdx) {
        for (DWORD i = turn.dwStartIdx + 1; i <= turn.dwEndIdx; i++) {
            if (!FrameStep(turn, i, FRAME_TRACED_UP))
                break;
        }
    } else if (turn.dwStartIdx > turn.dwEndIdx) {
        for (DWORD i = turn.dwStartIdx; i-- > turn.dwEndIdx;) {
            if (!FrameStep(turn, i, FRAME_TRACED_DOWN))
                break;
        }
    } else if (bForce == 1) {
        FrameStep(turn, g_dwLevelFrame[dwCurrent], FRAME_UNTRACED);
    }

    ReleaseDC(hwnd, turn.hdcWindow);
    TorchStore(&g_dwLevel, (LONG)dwLevel);
}
