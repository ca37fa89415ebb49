// The title bar: the title picture with "Flashlight" centred on it.
#pragma once

#include "ceplatform.h"
#include "appwindows.h"

extern int g_nTitleHeight;
extern HWND g_hWndTitle;
extern const MSGMAPENTRY g_TitleMsgMap[9];

BOOL CreateTitleWindow(HINSTANCE hInstance);
LRESULT CALLBACK TitleWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT OnTitlePaint(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT OnTitleSettingChange(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
