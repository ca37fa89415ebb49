// The three windows, their message tables and the one dispatch rule.
#pragma once

#include "ceplatform.h"

typedef LRESULT (*PFN_MSGHANDLER)(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

struct MSGMAPENTRY {
    UINT message;
    PFN_MSGHANDLER handler;
};

extern HINSTANCE g_hInst;
extern WCHAR g_szTitle[260];
extern HWND g_hWndMain;
extern HWND g_hWndItem;
extern HWND g_hWndMenuBar;

// Every window is this many logical pixels wide; the zoom factor makes them device pixels.
const int WINDOW_WIDTH_LOGICAL = 240;

extern const MSGMAPENTRY g_MainMsgMap[8];
extern const MSGMAPENTRY g_ItemMsgMap[12];

// First row whose message matches, else DefWindowProcW.
LRESULT DispatchMessageTable(const MSGMAPENTRY* pTable, int nRows, HWND hwnd, UINT uMsg,
                             WPARAM wParam, LPARAM lParam);

// The class fields all three windows share; only the procedure and the name differ.
ATOM RegisterWindowClass(HINSTANCE hInstance, WNDPROC pfnWndProc, LPCWSTR pszClassName);
BOOL CreateMainWindow(HINSTANCE hInstance);
BOOL CreateItemWindow(HINSTANCE hInstance);
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ItemWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

LRESULT OnNothing(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT OnCommandOk(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT OnMainCreate(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT OnMainDestroy(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT OnMainCommand(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT OnMainPaint(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT OnMainActivate(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
