// Shared by the shell's windows: their class, fonts, gradients, text.
#include "shell.h"

HFONT CreateShellFont(int nHeight, bool bBold) {
    LOGFONTW lf = {};
    lf.lfHeight = -nHeight;
    lf.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
    lf.lfQuality = ANTIALIASED_QUALITY;
    lstrcpyW(lf.lfFaceName, L"Tahoma");
    return CreateFontIndirectW(&lf);
}

void FillVerticalGradient(HDC hdc, const RECT& rc, COLORREF top, COLORREF bottom) {
    TRIVERTEX v[2] = {};
    v[0].x = rc.left;
    v[0].y = rc.top;
    v[0].Red = (COLOR16)(GetRValue(top) << 8);
    v[0].Green = (COLOR16)(GetGValue(top) << 8);
    v[0].Blue = (COLOR16)(GetBValue(top) << 8);
    v[1].x = rc.right;
    v[1].y = rc.bottom;
    v[1].Red = (COLOR16)(GetRValue(bottom) << 8);
    v[1].Green = (COLOR16)(GetGValue(bottom) << 8);
    v[1].Blue = (COLOR16)(GetBValue(bottom) << 8);
    GRADIENT_RECT r = {0, 1};
    GradientFill(hdc, v, 2, &r, 1, GRADIENT_FILL_RECT_V);
}

void DrawShellText(HDC hdc, const wchar_t* psz, RECT rc, COLORREF color, HFONT hFont,
                   UINT uFormat) {
    HGDIOBJ hOld = SelectObject(hdc, hFont);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, color);
    DrawTextW(hdc, psz, -1, &rc, uFormat | DT_NOPREFIX);
    SelectObject(hdc, hOld);
}

BOOL RegisterShellClass(HINSTANCE hInst, WNDPROC pfnWndProc, LPCWSTR pszClass) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = pfnWndProc;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    wc.lpszClassName = pszClass;
    return RegisterClassW(&wc) != 0;
}
