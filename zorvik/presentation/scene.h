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

LRESULT OnItemPaint(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL DrawItemScene(HDC hdc);
LRESULT OnItemDestroy(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT OnItemSettingChange(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Hook for the first completed paint: starts the start-up demonstration.
void OnFirstPaint();
