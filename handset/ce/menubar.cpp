// SHCreateMenuBar: the soft-key bar across the bottom of the screen, built from the owner
// program's menu-bar template (RCDATA) and string resources. A tap on a key sends its command.
#define CECORE_BUILD
#include "cecore_backend.h"
#include "hsshell.h"

#include <string>
#include <vector>

extern "C" IMAGE_DOS_HEADER __ImageBase;

// The template: menu id, key count, then seven words per key.
static constexpr int TEMPLATE_HEAD_WORDS = 2;
static constexpr int TEMPLATE_KEY_WORDS = 7;
static constexpr WORD KEY_STATE_ENABLED = 0x0004; // TBSTATE_ENABLED
static constexpr DWORD DEVICE_MENUBARINFO_SIZE = 36;
static constexpr int SOFT_KEY_SLOTS = 2; // one key fills the left half, as on the device
static constexpr int LABEL_LOGICAL_HEIGHT = 12;

struct SoftKey {
    WORD wCommand;
    bool bEnabled;
    std::wstring label;
};

struct MenuBar {
    HWND hwndOwner;  // the top-level window the bar belongs to
    HWND hwndNotify; // the window that asked for it, which gets the commands
    int nZoom;
    int nPressed; // key held down, -1 when none
    std::vector<SoftKey> keys;
};

static bool ReadTemplate(HINSTANCE hInst, UINT nId, std::vector<SoftKey>* pKeys) {
    HRSRC hRes = FindResourceW(hInst, MAKEINTRESOURCEW(nId), MAKEINTRESOURCEW(10)); // RT_RCDATA
    if (!hRes)
        return false;
    DWORD cbSize = SizeofResource(hInst, hRes);
    HGLOBAL hData = LoadResource(hInst, hRes);
    const WORD* pw = hData ? static_cast<const WORD*>(LockResource(hData)) : NULL;
    if (!pw || cbSize < TEMPLATE_HEAD_WORDS * sizeof(WORD))
        return false;
    int nKeys = pw[1];
    if (cbSize < (TEMPLATE_HEAD_WORDS + TEMPLATE_KEY_WORDS * (DWORD)nKeys) * sizeof(WORD))
        return false;
    for (int i = 0; i < nKeys; i++) {
        const WORD* key = pw + TEMPLATE_HEAD_WORDS + TEMPLATE_KEY_WORDS * i;
        SoftKey k;
        k.wCommand = key[1];
        k.bEnabled = (key[2] & KEY_STATE_ENABLED) != 0;
        const WCHAR* psz = NULL;
        int cch = LoadStringW(hInst, key[4], (LPWSTR)&psz, 0);
        if (psz && cch > 0)
            k.label.assign(psz, cch);
        pKeys->push_back(k);
    }
    return true;
}

static int SlotWidth(HWND hwnd, const MenuBar* bar) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    int nSlots = (int)bar->keys.size() > SOFT_KEY_SLOTS ? (int)bar->keys.size() : SOFT_KEY_SLOTS;
    return rc.right / nSlots;
}

static int KeyAt(HWND hwnd, const MenuBar* bar, int x, int y) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    POINT pt = {x, y};
    int w = SlotWidth(hwnd, bar);
    if (!PtInRect(&rc, pt) || w <= 0)
        return -1;
    int i = x / w;
    return i < (int)bar->keys.size() ? i : -1;
}

static void PaintBar(HWND hwnd, MenuBar* bar) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    TRIVERTEX v[2] = {{0, 0, 0x4000, 0x4000, 0x4400, 0},
                      {rc.right, rc.bottom, 0x1000, 0x1000, 0x1400, 0}};
    GRADIENT_RECT gr = {0, 1};
    GradientFill(hdc, v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
    RECT rcTop = {0, 0, rc.right, bar->nZoom};
    HBRUSH hbrTop = CreateSolidBrush(RGB(110, 110, 118));
    FillRect(hdc, &rcTop, hbrTop);
    DeleteObject(hbrTop);

    LOGFONTW lf = {};
    lf.lfHeight = -LABEL_LOGICAL_HEIGHT * bar->nZoom;
    lf.lfWeight = FW_BOLD;
    lf.lfQuality = ANTIALIASED_QUALITY;
    lstrcpyW(lf.lfFaceName, L"Tahoma");
    HFONT hFont = CreateFontIndirectW(&lf);
    HGDIOBJ hOld = SelectObject(hdc, hFont);
    SetBkMode(hdc, TRANSPARENT);
    int w = SlotWidth(hwnd, bar);
    for (int i = 0; i < (int)bar->keys.size(); i++) {
        RECT rcKey = {i * w, bar->nZoom, (i + 1) * w, rc.bottom};
        if (i == bar->nPressed) {
            HBRUSH hbr = CreateSolidBrush(RGB(90, 110, 150));
            FillRect(hdc, &rcKey, hbr);
            DeleteObject(hbr);
        }
        SetTextColor(hdc, bar->keys[i].bEnabled ? RGB(255, 255, 255) : RGB(120, 120, 120));
        DrawTextW(hdc, bar->keys[i].label.c_str(), (int)bar->keys[i].label.size(), &rcKey,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(hdc, hOld);
    DeleteObject(hFont);
    EndPaint(hwnd, &ps);
}

static void PlaceBar(HWND hwnd) {
    RECT rc;
    HsShell_SoftKeyRect(&rc);
    SetWindowPos(hwnd, NULL, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

static LRESULT CALLBACK MenuBarWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    MenuBar* bar = reinterpret_cast<MenuBar*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (uMsg == WM_NCCREATE) {
        const MenuBar* init =
            static_cast<const MenuBar*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR) new MenuBar(*init));
    }
    if (!bar)
        return DefWindowProcW(hwnd, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_NCDESTROY:
        delete bar;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
    case WM_MOUSEACTIVATE:
        // A tap on the bar must leave its program the active one.
        return MA_NOACTIVATE;
    case WM_ACTIVATE:
        // As on the device, the bar passes activation on to its owner. Wine 8 ignores
        // WS_EX_NOACTIVATE when the active window goes away and picks the next visible window
        // in the z-order, which is the bar above its owner; handed over here, the owner gets
        // WA_ACTIVE and the bar stops being the active window before this message returns.
        if (LOWORD(wParam) != WA_INACTIVE && IsWindow(bar->hwndOwner))
            SetActiveWindow(bar->hwndOwner);
        return 0;
    case WM_PAINT:
        PaintBar(hwnd, bar);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
        PlaceBar(hwnd);
        InvalidateRect(hwnd, NULL, FALSE);
        return 0;
    case WM_LBUTTONDOWN: {
        int i = KeyAt(hwnd, bar, (short)LOWORD(lParam), (short)HIWORD(lParam));
        if (i >= 0 && bar->keys[i].bEnabled) {
            bar->nPressed = i;
            SetCapture(hwnd);
            InvalidateRect(hwnd, NULL, FALSE);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        int nPressed = bar->nPressed;
        int i = KeyAt(hwnd, bar, (short)LOWORD(lParam), (short)HIWORD(lParam));
        ReleaseCapture();
        if (nPressed < 0 || i != nPressed)
            return 0;
        // The owner may destroy the bar while it handles the command: nothing of the bar is
        // touched after the send.
        SendMessageW(bar->hwndNotify, WM_COMMAND, MAKEWPARAM(bar->keys[i].wCommand, 0), 0);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (bar->nPressed >= 0) {
            bar->nPressed = -1;
            InvalidateRect(hwnd, NULL, FALSE);
        }
        return 0;
    }
    return DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

static bool RegisterMenuBarClass() {
    HINSTANCE hInst = reinterpret_cast<HINSTANCE>(&__ImageBase);
    WNDCLASSW wc = {};
    if (GetClassInfoW(hInst, HS_CLASS_MENUBAR, &wc))
        return true;
    wc.lpfnWndProc = MenuBarWndProc;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    wc.lpszClassName = HS_CLASS_MENUBAR;
    return RegisterClassW(&wc) != 0;
}

CECORE_API BOOL WINAPI SHCreateMenuBar(SHMENUBARINFO* pmbi) {
    if (!pmbi)
        return FALSE;
    pmbi->hwndMB = NULL;
    if (HsBackend_Faults() & HS_FAULT_MENUBAR)
        return FALSE;
    if ((pmbi->cbSize != DEVICE_MENUBARINFO_SIZE && pmbi->cbSize != sizeof(SHMENUBARINFO)) ||
        !IsWindow(pmbi->hwndParent))
        return FALSE;
    MenuBar bar{GetAncestor(pmbi->hwndParent, GA_ROOT), pmbi->hwndParent, HsShell_Zoom(), -1, {}};
    if (!(pmbi->dwFlags & SHCMBF_EMPTYBAR) &&
        !ReadTemplate(pmbi->hInstRes, pmbi->nToolBarId, &bar.keys))
        return FALSE;
    if (!RegisterMenuBarClass())
        return FALSE;
    std::wstring text;
    for (const SoftKey& k : bar.keys)
        text += (text.empty() ? L"" : L" | ") + k.label;
    RECT rc;
    HsShell_SoftKeyRect(&rc);
    HWND hwnd = CreateWindowExW(WS_EX_NOACTIVATE, HS_CLASS_MENUBAR, text.c_str(), WS_POPUP, rc.left,
                                rc.top, rc.right - rc.left, rc.bottom - rc.top, bar.hwndOwner, NULL,
                                reinterpret_cast<HINSTANCE>(&__ImageBase), &bar);
    if (!hwnd)
        return FALSE;
    if (!(pmbi->dwFlags & SHCMBF_HIDDEN))
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    pmbi->hwndMB = hwnd;
    return TRUE;
}
