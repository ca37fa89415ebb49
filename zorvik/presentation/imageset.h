// The 27 pictures, each decoded once into a bitmap selected into its own memory DC.
#pragma once

#include "ceplatform.h"

#define IMAGE_FIXED_COUNT 6
#define IMAGE_FRAME_COUNT 21
#define IMAGE_PATH_COUNT 27

// Fixed slots.
#define IMG_TITLE 0
#define IMG_BACKGROUND 1
#define IMG_POWER 2
#define IMG_GLOW_LEVEL0 3

// Where the power button is drawn in the item window, in device pixels.
#define POWER_LEFT_PX 170
#define POWER_TOP_PX 422

typedef HBITMAP (*PFN_LOADIMAGE)(LPCWSTR pszPath);

extern PFN_LOADIMAGE g_pfnLoadImage;
extern const LPCWSTR g_szImagePath[IMAGE_PATH_COUNT];
extern HBITMAP g_hBmpRes[IMAGE_FIXED_COUNT];
extern HDC g_hDCRes[IMAGE_FIXED_COUNT];
extern BITMAP g_bmRes[IMAGE_FIXED_COUNT];
extern HBITMAP g_hBmpLevel[IMAGE_FRAME_COUNT];
extern HDC g_hDCLevel[IMAGE_FRAME_COUNT];
extern BITMAP g_bmLevel[IMAGE_FRAME_COUNT];
extern RECT g_rcPower;

HBITMAP LoadImageFile(LPCWSTR pszPath);
BOOL LoadResource();
BOOL ReleaseResource();
