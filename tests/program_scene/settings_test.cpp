// Display metrics: the zoom factor from the registry value, and the portrait lock as the
// simulated screen records and grants it.
#include <gtest/gtest.h>

#include "cecore_backend.h"
#include "settings.h"

// Registry key and value that GetSettings reads for the zoom factor; every case below writes this
// one value and nothing else.
static const wchar_t* const DISPLAY_KEY = L"Drivers\\Display\\GPE";
static const wchar_t* const DPI_VALUE = L"LogicalPixelsX";

// The handset's display value, put back as it was found whatever a case wrote.
class DisplayValue {
  public:
    // Opens the key, creating it if needed, and keeps a copy of the value's type and bytes when
    // the value exists, so the destructor can put back exactly what was there.
    DisplayValue() {
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, DISPLAY_KEY, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey_,
                        NULL);
        // The size is an in-out argument: it must hold the buffer's capacity before the query,
        // which then replaces it with the number of bytes actually read.
        cbSaved_ = sizeof saved_;
        bSaved_ = RegQueryValueExW(hKey_, DPI_VALUE, NULL, &typeSaved_, saved_, &cbSaved_) ==
                  ERROR_SUCCESS;
    }
    // Runs at the end of the test, however many cases wrote to the value. It restores the saved
    // bytes with their original type, or deletes the value when none existed at the start.
    ~DisplayValue() {
        if (bSaved_)
            RegSetValueExW(hKey_, DPI_VALUE, 0, typeSaved_, saved_, cbSaved_);
        else
            RegDeleteValueW(hKey_, DPI_VALUE);
        RegCloseKey(hKey_);
    }
    void SetDword(DWORD dw) {
        RegSetValueExW(hKey_, DPI_VALUE, 0, REG_DWORD, (const BYTE*)&dw, sizeof dw);
    }
    // The byte count includes the terminating null: "192" is 4 wide characters, so 8 bytes.
    void SetText(const wchar_t* text) {
        RegSetValueExW(hKey_, DPI_VALUE, 0, REG_SZ, (const BYTE*)text,
                       (DWORD)((wcslen(text) + 1) * sizeof(wchar_t)));
    }
    void Remove() { RegDeleteValueW(hKey_, DPI_VALUE); }

  private:
    HKEY hKey_ = NULL;
    BYTE saved_[64];
    DWORD cbSaved_ = 0;
    DWORD typeSaved_ = 0;
    // True only when the constructor's query succeeded; it decides between restoring and deleting.
    bool bSaved_ = false;
};

// Each case starts and ends on a reset screen. TearDown also sets g_nZoomFactor back to 1, because
// GetSettings writes that global and the next test would otherwise inherit it.
class Settings : public testing::Test {
  protected:
    void SetUp() override { HsBackend_ResetScreen(); }
    void TearDown() override {
        HsBackend_ResetScreen();
        g_nZoomFactor = 1;
    }
};

// Only a DWORD of exactly 192 gives zoom 2. Neighbours such as 191 and 193, the multiple 288, a
// missing value and the text "192" stored as REG_SZ all give 1. The final 192 shows that the
// earlier 1 results do not stick.
TEST_F(Settings, ZoomIsTwoOnlyForExactly192LogicalPixels) {
    struct Case {
        const char* name;
        int value; // -1 absent, -2 the text "192"
        int zoom;
    } cases[] = {
        {"192", 192, 2},   {"96", 96, 1},           {"128", 128, 1},
        {"191", 191, 1},   {"193", 193, 1},         {"288", 288, 1},
        {"absent", -1, 1}, {"text \"192\"", -2, 1}, {"192 again", 192, 2},
    };
    // One guard for the whole loop, so the original value is restored once, after the last case.
    DisplayValue dpi;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value == -1)
            dpi.Remove();
        else if (c.value == -2)
            dpi.SetText(L"192");
        else
            dpi.SetDword((DWORD)c.value);
        // Zeroed before each call, so the expected zoom must come from GetSettings writing it, not
        // from what the previous case left behind.
        g_nZoomFactor = 0;
        EXPECT_TRUE(GetSettings());
        EXPECT_EQ(g_nZoomFactor, c.zoom);
    }
}

// The zoom is read once by GetSettings. After the value drops to 96 and a setting change arrives
// on a landscape screen, the zoom is still 2, so OnMainSettingChange does not read the registry
// again.
TEST_F(Settings, ZoomStaysAtItsStartValueThroughLaterSettingChanges) {
    DisplayValue dpi;
    dpi.SetDword(192);
    GetSettings();
    dpi.SetDword(96);
    HsBackend_SetScreen(800, 480);
    EXPECT_EQ(OnMainSettingChange(NULL, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0), 0);
    EXPECT_EQ(g_nZoomFactor, 2);
}

// Only a width strictly greater than the height causes a request: 481 x 480 asks, 480 x 480 does
// not. A granted request swaps the two metrics, so 800 x 480 becomes 480 x 800.
TEST_F(Settings, ScreenWiderThanTallAtStartIsAskedOnceBackToRotation0) {
    struct Case {
        int cx, cy;
        LONG requests;
    } cases[] = {{800, 480, 1}, {481, 480, 1}, {480, 800, 0}, {480, 480, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << " x " << c.cy);
        HsBackend_ResetScreen();
        HsBackend_SetScreen(c.cx, c.cy);
        EXPECT_TRUE(GetSettings());
        EXPECT_EQ(HsBackend_OrientationRequests(), c.requests);
        if (c.requests == 0)
            continue;
        EXPECT_EQ(HsBackend_LastOrientation(), 0u);
        // Granted, so the record asked for nothing but the orientation: the screen turned.
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.cy);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.cx);
    }
}

// Starts in portrait, where a setting change asks for nothing.
TEST_F(Settings, SettingChangeAsksAgainOnlyWhileTheScreenIsLandscape) {
    HsBackend_SetScreen(480, 800);
    EXPECT_EQ(OnMainSettingChange(NULL, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0), 0);
    EXPECT_EQ(HsBackend_OrientationRequests(), 0);

    // Turned by the user: asked back whatever the message carries.
    HsBackend_SetScreen(800, 480);
    EXPECT_EQ(OnMainSettingChange(NULL, WM_SETTINGCHANGE, 0x1234, 0x5678), 0);
    EXPECT_EQ(HsBackend_OrientationRequests(), 1);
    EXPECT_EQ(HsBackend_LastOrientation(), 0u);

    // The change that the lock's own turn brings ends there.
    EXPECT_EQ(OnMainSettingChange(NULL, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0), 0);
    // Still one request: the granted turn left the screen 480 wide and 800 tall, so this change
    // finds it in portrait.
    EXPECT_EQ(HsBackend_OrientationRequests(), 1);
}
