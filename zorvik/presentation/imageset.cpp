// The image set: 27 pictures decoded once at start, each kept selected into a memory DC of its
// own so that drawing is only block copies. A picture that cannot be loaded keeps its DC and a
// zero size, and is then simply not drawn.
#include "imageset.h"
#include "appwindows.h"

PFN_LOADIMAGE g_pfnLoadImage = NULL;

const LPCWSTR g_szImagePath[IMAGE_PATH_COUNT] = {
    L"\\Windows\\FL_title.png",        L"\\Windows\\FL_flashlight_background.png",
    L"\\Windows\\FL_power.png",        L"\\Windows\\FL_light_level1.png",
    L"\\Windows\\FL_light_level2.png", L"\\Windows\\FL_light_level3.png",
    L"\\Windows\\FL_level_000.png",    L"\\Windows\\FL_level_001.png",
    L"\\Windows\\FL_level_002.png",    L"\\Windows\\FL_level_003.png",
    L"\\Windows\\FL_level_004.png",    L"\\Windows\\FL_level_005.png",
    L"\\Windows\\FL_level_006.png",    L"\\Windows\\FL_level_007.png",
    L"\\Windows\\FL_level_008.png",    L"\\Windows\\FL_level_009.png",
    L"\\Windows\\FL_level_010.png",    L"\\Windows\\FL_level_011.png",
    L"\\Windows\\FL_level_012.png",    L"\\Windows\\FL_level_013.png",
    L"\\Windows\\FL_level_014.png",    L"\\Windows\\FL_level_015.png",
    L"\\Windows\\FL_level_016.png",    L"\\Windows\\FL_level_017.png",
    L"\\Windows\\FL_level_018.png",    L"\\Windows\\FL_level_019.png",
    L"\\Windows\\FL_level_020.png",
};

HBITMAP g_hBmpRes[IMAGE_FIXED_COUNT];
HDC g_hDCRes[IMAGE_FIXED_COUNT];
BITMAP g_bmRes[IMAGE_FIXED_COUNT];
HBITMAP g_hBmpLevel[IMAGE_FRAME_COUNT];
HDC g_hDCLevel[IMAGE_FRAME_COUNT];
BITMAP g_bmLevel[IMAGE_FRAME_COUNT];
RECT g_rcPower;

// The power button's touch area reaches 50 pixels below the drawn picture.
static const LONG POWER_TOUCH_BOTTOM_PX = POWER_TOP_PX + 50;

HBITMAP LoadImageFile(LPCWSTR pszPath) {
    if (g_pfnLoadImage)
        return g_pfnLoadImage(pszPath);
    return SHLoadImageFile(pszPath);
}

// The DC goes before the bitmap selected into it: GDI does not delete a selected bitmap.
static void FreeSlot(HBITMAP* phBmp, HDC* phDC) {
    if (*phDC) {
        DeleteDC(*phDC);
        *phDC = NULL;
    }
    if (*phBmp) {
        DeleteObject(*phBmp);
        *phBmp = NULL;
    }
}

static void LoadSlot(HDC hdcScreen, LPCWSTR pszPath, HBITMAP* phBmp, HDC* phDC, BITMAP* pbm) {
    FreeSlot(phBmp, phDC);
    *phBmp = LoadImageFile(pszPath);
    *phDC = CreateCompatibleDC(hdcScreen);
    SelectObject(*phDC, *phBmp);
    // A reload that finds no picture must not keep the size of the one before.
    ZeroMemory(pbm, sizeof(BITMAP));
    GetObjectW(*phBmp, sizeof(BITMAP), pbm);
}

BOOL LoadResource() {
    HDC hdcScreen = GetDC(g_hWndItem);
    for (int i = 0; i < IMAGE_FIXED_COUNT; i++)
        LoadSlot(hdcScreen, g_szImagePath[i], &g_hBmpRes[i], &g_hDCRes[i], &g_bmRes[i]);
    for (int n = 0; n < IMAGE_FRAME_COUNT; n++)
        LoadSlot(hdcScreen, g_szImagePath[IMAGE_FIXED_COUNT + n], &g_hBmpLevel[n], &g_hDCLevel[n],
                 &g_bmLevel[n]);
    g_rcPower.left = POWER_LEFT_PX;
    g_rcPower.top = POWER_TOP_PX;
    g_rcPower.right = POWER_LEFT_PX + g_bmRes[IMG_POWER].bmWidth;
    g_rcPower.bottom = POWER_TOUCH_BOTTOM_PX + g_bmRes[IMG_POWER].bmHeight;
    ReleaseDC(g_hWndItem, hdcScreen);
    return TRUE;
}

BOOL ReleaseResource() {
    for (int i = 0; i < IMAGE_FIXED_COUNT; i++)
        FreeSlot(&g_hBmpRes[i], &g_hDCRes[i]);
    for (int n = 0; n < IMAGE_FRAME_COUNT; n++)
        FreeSlot(&g_hBmpLevel[n], &g_hDCLevel[n]);
    return TRUE;
}
