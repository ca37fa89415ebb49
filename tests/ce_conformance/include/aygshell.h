/* The conformance build's aygshell.h: the Windows Mobile 6 shell calls the product's areas use
   (the soft-key menu bar, PNG pictures), written from the WM6 shell reference. Their exports
   are in lib/aygshell.def. */
#ifndef ZORVIK_CE_AYGSHELL_H
#define ZORVIK_CE_AYGSHELL_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SHCMBF_EMPTYBAR 0x0001
#define SHCMBF_HIDDEN 0x0002
#define SHCMBF_HIDESIPBUTTON 0x0004
#define SHCMBF_COLORBK 0x0008
#define SHCMBF_HMENU 0x0010

/* 36 bytes on the 32-bit device. */
typedef struct tagSHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;
    COLORREF clrBk;
} SHMENUBARINFO, *PSHMENUBARINFO;

BOOL SHCreateMenuBar(SHMENUBARINFO* pmbi);
HWND SHFindMenuBar(HWND hwnd);
HBITMAP SHLoadImageFile(LPCTSTR pszFileName);
HBITMAP SHLoadImageResource(HINSTANCE hinst, UINT uIdGif);

#define SHFS_SHOWTASKBAR 0x0001
#define SHFS_HIDETASKBAR 0x0002
#define SHFS_SHOWSIPBUTTON 0x0004
#define SHFS_HIDESIPBUTTON 0x0008
#define SHFS_SHOWSTARTICON 0x0010
#define SHFS_HIDESTARTICON 0x0020
BOOL SHFullScreen(HWND hwndRequester, DWORD dwState);

#ifdef __cplusplus
}
#endif

#endif
