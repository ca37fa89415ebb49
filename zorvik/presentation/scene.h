// The dial scene, composed in a back buffer and copied out in one block.
#pragma once

#include "ceplatform.h"

extern HDC g_hDCScreen;
extern HBITMAP g_hBmpScreen;
extern volatile LONG g_bScreenReady;

// One lock for the back buffer and the item window's surface: a whole scene or a whole
// animation frame is composed and copied under it, never interleaved with another thread's.
void LockScene();
void UnlockScene();

// One paint of the item window, from BeginPaint to EndPaint. FALSE when no back buffer could be
// made: the program is then asked to close and nothing was drawn.
BOOL PaintItemScene(HWND hwnd);
BOOL DrawItemScene(HDC hdc);
LRESULT OnItemDestroy(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT OnItemSettingChange(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
