// Window geometry from the zoom factor and the title picture, and the title bar's paint, font
// and return to its place after a settings change.
#include "program_fixture.h"

#include "gdi_watch.h"

static RECT RectInMain(HWND hwnd) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    MapWindowPoints(NULL, g_hWndMain, (POINT*)&rc, 2);
    return rc;
}

static std::string Text(const RECT& rc) {
    char text[80];
    snprintf(text, sizeof text, "(%ld, %ld) %ld x %ld", rc.left, rc.top, rc.right - rc.left,
             rc.bottom - rc.top);
    return text;
}

static HBITMAP g_hbmLoaderResult;
static std::vector<std::wstring> g_loaderPaths;

static HBITMAP LoaderStandIn(LPCWSTR path) {
    g_loaderPaths.push_back(path);
    return g_hbmLoaderResult;
}

enum TitlePicture { LOADED_WITH_THE_OTHERS, LOADED_AT_SECOND_TRY, MISSING };

TEST_F(ProgramWindows, TitleAndItemWindowsAreLaidOutByZoomAndTitlePicture) {
    struct Case {
        const char* name;
        int zoom;
        int pictureHeight;
        TitlePicture picture;
        bool titleClassTaken;
        int titleHeight;
        RECT title;
        RECT item;
    } cases[] = {
        {"zoom 2, 60 high",
         2,
         60,
         LOADED_WITH_THE_OTHERS,
         false,
         30,
         {0, 0, 480, 60},
         {0, 60, 480, 696}},
        {"zoom 2, 61 high",
         2,
         61,
         LOADED_WITH_THE_OTHERS,
         false,
         30,
         {0, 0, 480, 60},
         {0, 60, 480, 696}},
        {"zoom 1, 30 high",
         1,
         30,
         LOADED_WITH_THE_OTHERS,
         false,
         30,
         {0, 0, 240, 30},
         {0, 30, 240, 748}},
        {"zoom 2, 61 high at the second try",
         2,
         61,
         LOADED_AT_SECOND_TRY,
         false,
         30,
         {0, 0, 480, 60},
         {0, 60, 480, 696}},
        {"zoom 2, no title picture", 2, 0, MISSING, false, 0, {0, 0, 480, 0}, {0, 0, 480, 696}},
        // No title window at all: the item still leaves the starting height free.
        {"zoom 2, title class taken",
         2,
         90,
         LOADED_WITH_THE_OTHERS,
         true,
         30,
         {},
         {0, 60, 480, 696}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProgramState();
        g_nZoomFactor = c.zoom;
        ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(NULL)));
        g_loaderPaths.clear();
        g_hbmLoaderResult = NULL;
        if (c.picture == LOADED_WITH_THE_OTHERS) {
            ReplaceTitlePicture(SolidPicture(240 * c.zoom, c.pictureHeight, RGB(0, 0, 96)));
        } else {
            EmptyTitleSlot();
            if (c.picture == LOADED_AT_SECOND_TRY)
                g_hbmLoaderResult = SolidPicture(240 * c.zoom, c.pictureHeight, RGB(0, 0, 96));
            g_pfnLoadImage = LoaderStandIn;
        }
        if (c.titleClassTaken) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(NULL);
            wc.lpszClassName = L"ZorvikTitleClass";
            ASSERT_NE(RegisterClassW(&wc), 0);
        }

        EXPECT_EQ(CreateTitleWindow(GetModuleHandleW(NULL)), !c.titleClassTaken);
        ASSERT_TRUE(CreateItemWindow(GetModuleHandleW(NULL)));

        EXPECT_EQ(g_nTitleHeight, c.titleHeight);
        if (!c.titleClassTaken) {
            EXPECT_EQ(Text(RectInMain(g_hWndTitle)), Text(c.title));
        }
        EXPECT_EQ(Text(RectInMain(g_hWndItem)), Text(c.item));
        if (c.picture == LOADED_WITH_THE_OTHERS) {
            EXPECT_TRUE(g_loaderPaths.empty());
        } else {
            ASSERT_EQ(g_loaderPaths.size(), 1u);
            EXPECT_EQ(g_loaderPaths[0], L"\\Windows\\FL_title.png");
            EXPECT_EQ(g_hBmpRes[IMG_TITLE], g_hbmLoaderResult);
            EXPECT_EQ(g_bmRes[IMG_TITLE].bmHeight, c.pictureHeight);
        }
        CloseProgramWindows();
    }
}

// The title bar over a picture of one colour, as the zoom factor and title text say.
class TitleBar : public ProgramWindows {
  protected:
    static constexpr COLORREF PICTURE = RGB(0, 0, 96);
    void Build(int zoom) {
        g_nZoomFactor = zoom;
        ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(NULL)));
        ReplaceTitlePicture(SolidPicture(240 * zoom, 30 * zoom, PICTURE));
        ASSERT_TRUE(CreateTitleWindow(GetModuleHandleW(NULL)));
        ASSERT_TRUE(CreateItemWindow(GetModuleHandleW(NULL)));
        Settle();
    }
    Pixels Repaint() {
        InvalidateRect(g_hWndTitle, NULL, FALSE);
        UpdateWindow(g_hWndTitle);
        return ReadWindow(g_hWndTitle);
    }
};

struct Ink {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    int count = 0;
};

// The text's pixels: the bright ones, as the text is white over a dark picture.
static bool IsInk(DWORD px) {
    return ((px >> 16) & 0xFF) > 160 && ((px >> 8) & 0xFF) > 160;
}

static Ink FindInk(const Pixels& p) {
    Ink ink;
    for (int y = 0; y < p.cy; y++)
        for (int x = 0; x < p.cx; x++)
            if (IsInk(p.At(x, y))) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ink.count++;
            }
    return ink;
}

TEST_F(TitleBar, ShowsThePictureWithTheTitleCentredInWhite) {
    Build(2);
    Pixels p = Repaint();
    ASSERT_EQ(p.cx, 480);
    ASSERT_EQ(p.cy, 60);
    EXPECT_EQ(p.At(0, 0), Rgb(0, 0, 96));
    EXPECT_EQ(p.At(479, 59), Rgb(0, 0, 96));
    EXPECT_EQ(p.At(240, 2), Rgb(0, 0, 96));
    Ink ink = FindInk(p);
    ASSERT_GT(ink.count, 100) << "no title text";
    int white = 0;
    for (DWORD px : p.bgr)
        white += (px & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(white, 50) << "the text is not white";
    // "Flashlight" at 34 pixels: a word of a few hundred pixels, centred on the bar.
    EXPECT_GT(ink.right - ink.left, 80);
    EXPECT_LT(ink.right - ink.left, 400);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 240, 4);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30, 6);
    EXPECT_GT(ink.bottom - ink.top, 20);
}

static std::vector<LOGFONTW> g_fonts;
static void* g_pfnCreateFontIndirectW;

static HFONT WINAPI RecordCreateFont(const LOGFONTW* lf) {
    g_fonts.push_back(*lf);
    return ((HFONT(WINAPI*)(const LOGFONTW*))g_pfnCreateFontIndirectW)(lf);
}

TEST_F(TitleBar, FontIs17LogicalPixelsHighInTheTitleFace) {
    for (int zoom : {2, 1}) {
        SCOPED_TRACE(zoom);
        ResetProgramState();
        Build(zoom);
        g_fonts.clear();
        g_pfnCreateFontIndirectW =
            HookImport("gdi32.dll", "CreateFontIndirectW", (void*)RecordCreateFont);
        ASSERT_NE(g_pfnCreateFontIndirectW, nullptr);
        Repaint();
        HookImport("gdi32.dll", "CreateFontIndirectW", g_pfnCreateFontIndirectW);

        ASSERT_EQ(g_fonts.size(), 1u);
        HDC hdc = GetDC(g_hWndTitle);
        ASSERT_EQ(GetDeviceCaps(hdc, LOGPIXELSX), GetDeviceCaps(hdc, LOGPIXELSY));
        ReleaseDC(g_hWndTitle, hdc);
        LOGFONTW want{};
        want.lfHeight = -17 * zoom;
        want.lfWeight = 400;
        want.lfQuality = 5;
        lstrcpyW(want.lfFaceName, L"HelveticaNeue LT 35 Thin");
        const LOGFONTW& got = g_fonts[0];
        EXPECT_EQ(got.lfHeight, want.lfHeight);
        EXPECT_EQ(got.lfWeight, want.lfWeight);
        EXPECT_EQ(got.lfQuality, want.lfQuality);
        EXPECT_STREQ(got.lfFaceName, want.lfFaceName);
        // Everything else as a zeroed record leaves it.
        EXPECT_EQ(memcmp(&got, &want, sizeof want), 0);
        CloseProgramWindows();
    }
}

static const wchar_t* g_pszTitleText;
static void* g_pfnLoadStringW;

static int WINAPI SubstituteTitle(HINSTANCE hInstance, UINT id, LPWSTR buffer, int size) {
    if (id == 3 && g_pszTitleText) {
        lstrcpynW(buffer, g_pszTitleText, size);
        return lstrlenW(buffer);
    }
    return ((int(WINAPI*)(HINSTANCE, UINT, LPWSTR, int))g_pfnLoadStringW)(hInstance, id, buffer,
                                                                          size);
}

TEST_F(TitleBar, TextTooLongForTheBarEndsInAnEllipsisOnOneLine) {
    Build(2);
    g_pszTitleText = L"Flashlight with a title far too long\nfor the bar it is drawn on";
    g_pfnLoadStringW = HookImport("user32.dll", "LoadStringW", (void*)SubstituteTitle);
    ASSERT_NE(g_pfnLoadStringW, nullptr);
    Pixels p = Repaint();
    HookImport("user32.dll", "LoadStringW", g_pfnLoadStringW);
    g_pszTitleText = nullptr;

    Ink ink = FindInk(p);
    ASSERT_GT(ink.count, 100);
    // Cut to the bar's width from its left edge on, one line high.
    EXPECT_LT(ink.left, 20);
    EXPECT_LT(ink.bottom - ink.top, 45);
    // The last three marks are dots: small, equally spaced, on the baseline.
    std::vector<std::pair<int, int>> marks; // column ranges with ink, right to left
    for (int x = p.cx - 1; x >= 0 && marks.size() < 4; x--) {
        bool any = false;
        for (int y = 0; y < p.cy; y++)
            any = any || IsInk(p.At(x, y));
        if (any && (marks.empty() || marks.back().first != x + 1))
            marks.push_back({x, x});
        else if (any)
            marks.back().first = x;
    }
    ASSERT_EQ(marks.size(), 4u);
    for (int i = 0; i < 3; i++) {
        int width = marks[i].second - marks[i].first + 1;
        EXPECT_LE(width, 7) << "mark " << i;
        int top = p.cy, bottom = -1;
        for (int x = marks[i].first; x <= marks[i].second; x++)
            for (int y = 0; y < p.cy; y++)
                if (IsInk(p.At(x, y))) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_LE(bottom - top, 7) << "mark " << i;
        EXPECT_NEAR(bottom, ink.bottom, 12) << "mark " << i;
    }
}

TEST_F(TitleBar, PaintFreesEverythingItMakesAndNothingWhileSelected) {
    Build(2);
    std::vector<Pixels> shown;
    for (int paint = 0; paint < 2; paint++) {
        SCOPED_TRACE(testing::Message() << "paint " << paint);
        InvalidateRect(g_hWndTitle, NULL, FALSE);
        {
            GdiWatch watch;
            for (const char* function : {"CreateCompatibleDC", "HsCreateCompatibleBitmap",
                                         "CreateFontIndirectW", "DeleteObject", "DeleteDC"})
                ASSERT_TRUE(watch.Watches(function)) << function;
            UpdateWindow(g_hWndTitle);
            // A DC, a bitmap and a font of its own, all gone when it ends.
            EXPECT_EQ(watch.made, 3);
            EXPECT_TRUE(watch.live.empty()) << watch.live.size() << " objects outlived the paint";
            EXPECT_EQ(watch.deletedWhileSelected, 0);
        }
        shown.push_back(ReadWindow(g_hWndTitle));
    }
    EXPECT_EQ(shown[0].bgr, shown[1].bgr);
}

TEST_F(TitleBar, SettingChangePutsTheBarBackAndRepaintsIt) {
    Build(2);
    Watch(g_hWndTitle, "title");
    g_watchedMessages = {WM_SETTINGCHANGE, WM_PAINT, WM_ERASEBKGND};
    struct Case {
        const char* name;
        RECT moveTo; // empty: left where it is
    } cases[] = {
        {"moved and resized", {10, 20, 110, 30}},
        {"in place", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!IsRectEmpty(&c.moveTo))
            SetWindowPos(g_hWndTitle, NULL, c.moveTo.left, c.moveTo.top,
                         c.moveTo.right - c.moveTo.left, c.moveTo.bottom - c.moveTo.top,
                         SWP_NOZORDER);
        PumpMessages();
        g_log.clear();
        EXPECT_EQ(SendMessageW(g_hWndTitle, WM_SETTINGCHANGE, 0, 0), 0);
        PumpMessages();
        EXPECT_EQ(Text(RectInMain(g_hWndTitle)), "(0, 0) 480 x 60");
        EXPECT_TRUE(SequenceIs({"title WM_SETTINGCHANGE sent", "title WM_SETTINGCHANGE returned 0",
                                "title WM_PAINT queued", "title WM_ERASEBKGND sent",
                                "title WM_ERASEBKGND returned 0", "title WM_PAINT returned 0"}));
    }
}
