// hsshell.exe: the handset's own shell process, beside the programs it runs: the task bar, the
// home screen and the LED panel.
#pragma once

#include "hsshell.h"

HWND CreateTaskBar(HINSTANCE hInst);
HWND CreateHomeScreen(HINSTANCE hInst);
HWND CreateLedPanel(HINSTANCE hInst);

// Each window puts itself where the simulated screen's current size says.
void PlaceTaskBar(HWND hwnd);
void PlaceHomeScreen(HWND hwnd);
void PlaceLedPanel(HWND hwnd);

// Home screen commands, also reached from the LED panel's button and the End key (F4).
void ToggleHome();

// The class of one of the shell's windows: its procedure, an arrow cursor, no background.
BOOL RegisterShellClass(HINSTANCE hInst, WNDPROC pfnWndProc, LPCWSTR pszClass);

// Drawing shared by the shell's windows.
HFONT CreateShellFont(int nHeight, bool bBold);
void FillVerticalGradient(HDC hdc, const RECT& rc, COLORREF top, COLORREF bottom);
void DrawShellText(HDC hdc, const wchar_t* psz, RECT rc, COLORREF color, HFONT hFont, UINT uFormat);
