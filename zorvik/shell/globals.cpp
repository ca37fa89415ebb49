// The instance, the title text and the handles of the main window, the item window and the
// menu bar: process-wide, none until start-up sets them.
#include "appwindows.h"

HINSTANCE g_hInst = NULL;
WCHAR g_szTitle[260];
HWND g_hWndMain = NULL;
HWND g_hWndItem = NULL;
HWND g_hWndMenuBar = NULL;
