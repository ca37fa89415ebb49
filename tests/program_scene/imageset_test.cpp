// The image set: which loader reads each of the 27 pictures, what every slot holds afterwards,
// the power button's touch rectangle, and the release, which frees no picture still selected.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "imageset.h"
#include "gdi_watch.h"
#include "ovraimage_standin.h"
#include "png_fixture.h"

static std::wstring ExpectedPath(int i) {
    static const wchar_t* fixed[IMAGE_FIXED_COUNT] = {
        L"FL_title.png",        L"FL_flashlight_background.png", L"FL_power.png",
        L"FL_light_level1.png", L"FL_light_level2.png",          L"FL_light_level3.png"};
    if (i < IMAGE_FIXED_COUNT)
        return std::wstring(L"\\Windows\\") + fixed[i];
    wchar_t name[64];
    swprintf(name, 64, L"\\Windows\\FL_level_%03d.png", i - IMAGE_FIXED_COUNT);
    return name;
}

static std::wstring FileName(int i) {
    return ExpectedPath(i).substr(9);
}

// Each fixture picture has its own size and colour, so a picture in the wrong slot shows.
static SIZE FixtureSize(int i) {
    if (i == IMG_POWER)
        return SIZE{140, 60};
    return SIZE{10 + i, 5 + i};
}
static COLORREF FixtureColour(int i) {
    return RGB(i * 9, 255 - i * 9, 100);
}

// Slot i of the path table: fixed slots first, then the dial frames.
struct Slot {
    HBITMAP hBmp;
    HDC hDC;
    BITMAP bm;
};
static Slot SlotOf(int i) {
    if (i < IMAGE_FIXED_COUNT)
        return Slot{g_hBmpRes[i], g_hDCRes[i], g_bmRes[i]};
    int n = i - IMAGE_FIXED_COUNT;
    return Slot{g_hBmpLevel[n], g_hDCLevel[n], g_bmLevel[n]};
}

static bool IsZero(const BITMAP& bm) {
    static const BITMAP zero = {};
    return memcmp(&bm, &zero, sizeof bm) == 0;
}

static std::wstring ExeFolder() {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(NULL, exe, MAX_PATH);
    std::wstring path = exe;
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

class ImageSet : public testing::Test {
  protected:
    static inline HMODULE hStandIn;
    static inline PFN_LOADIMAGE pfnLoad;
    static inline PFN_OVRA_RESET pfnReset;
    static inline PFN_OVRA_SETFOLDER pfnSetFolder;
    static inline PFN_OVRA_FAILON pfnFailOn;
    static inline PFN_OVRA_CALLCOUNT pfnCallCount;
    static inline PFN_OVRA_CALLPATH pfnCallPath;
    static inline std::wstring folder;

    template <typename PFN> static PFN Entry(const char* name) {
        return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(GetProcAddress(hStandIn, name)));
    }

    static void SetUpTestSuite() {
        hStandIn = LoadLibraryW((ExeFolder() + L"standin\\ovraImage.dll").c_str());
        ASSERT_NE(hStandIn, nullptr);
        pfnLoad = Entry<PFN_LOADIMAGE>("ovraLoadImageFromFile");
        pfnReset = Entry<PFN_OVRA_RESET>("OvraStandIn_Reset");
        pfnSetFolder = Entry<PFN_OVRA_SETFOLDER>("OvraStandIn_SetFolder");
        pfnFailOn = Entry<PFN_OVRA_FAILON>("OvraStandIn_FailOn");
        pfnCallCount = Entry<PFN_OVRA_CALLCOUNT>("OvraStandIn_CallCount");
        pfnCallPath = Entry<PFN_OVRA_CALLPATH>("OvraStandIn_CallPath");

        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"zorvik-imageset-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder.c_str(), NULL);
        for (int i = 0; i < IMAGE_PATH_COUNT; i++) {
            SIZE size = FixtureSize(i);
            COLORREF c = FixtureColour(i);
            uint32_t argb = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            ASSERT_TRUE(
                png_fixture::WriteSolid(folder + L"\\" + FileName(i), size.cx, size.cy, argb));
        }
    }

    static void TearDownTestSuite() {
        for (int i = 0; i < IMAGE_PATH_COUNT; i++)
            DeleteFileW((folder + L"\\" + FileName(i)).c_str());
        RemoveDirectoryW(folder.c_str());
        FreeLibrary(hStandIn);
    }

    void SetUp() override {
        pfnReset();
        pfnSetFolder(folder.c_str());
        g_pfnLoadImage = pfnLoad;
    }

    void TearDown() override {
        ReleaseResource();
        g_pfnLoadImage = NULL;
    }

    std::vector<std::wstring> StandInCalls() {
        std::vector<std::wstring> calls;
        for (int i = 0; i < pfnCallCount(); i++)
            calls.push_back(pfnCallPath(i));
        return calls;
    }

    static void ExpectLoaded(int i, SIZE size) {
        SCOPED_TRACE(testing::Message() << "slot of " << FileName(i).c_str());
        Slot s = SlotOf(i);
        ASSERT_NE(s.hBmp, nullptr);
        ASSERT_NE(s.hDC, nullptr);
        EXPECT_EQ(GetCurrentObject(s.hDC, OBJ_BITMAP), s.hBmp);
        EXPECT_EQ(s.bm.bmWidth, size.cx);
        EXPECT_EQ(s.bm.bmHeight, size.cy);
    }

    static void ExpectEmptyWithDc(int i) {
        SCOPED_TRACE(testing::Message() << "slot of " << FileName(i).c_str());
        Slot s = SlotOf(i);
        EXPECT_EQ(s.hBmp, nullptr);
        EXPECT_NE(s.hDC, nullptr);
        EXPECT_TRUE(IsZero(s.bm));
    }
};

TEST_F(ImageSet, WithTheImageLibraryEveryPictureComesThroughItIntoItsOwnSlot) {
    EXPECT_TRUE(LoadResource());

    std::vector<std::wstring> expected;
    for (int i = 0; i < IMAGE_PATH_COUNT; i++)
        expected.push_back(ExpectedPath(i));
    EXPECT_EQ(StandInCalls(), expected);

    for (int i = 0; i < IMAGE_PATH_COUNT; i++) {
        ExpectLoaded(i, FixtureSize(i));
        EXPECT_EQ(GetPixel(SlotOf(i).hDC, 0, 0), FixtureColour(i)) << FileName(i).c_str();
    }
    RECT expectedPower = {170, 422, 170 + 140, 472 + 60};
    EXPECT_TRUE(EqualRect(&g_rcPower, &expectedPower));
}

TEST_F(ImageSet, PictureTheLibraryFailsOnStaysEmptyWithoutASecondTry) {
    // The same files exist in \Windows, so a second try through the shell would fill the slots.
    for (int i : {IMG_POWER, IMAGE_FIXED_COUNT + 9})
        ASSERT_NE(GetFileAttributesW(ExpectedPath(i).c_str()), INVALID_FILE_ATTRIBUTES)
            << "artwork not installed in C:\\windows";
    pfnFailOn(L"FL_power.png");
    pfnFailOn(L"FL_level_009.png");

    EXPECT_TRUE(LoadResource());

    std::vector<std::wstring> calls = StandInCalls();
    EXPECT_EQ(calls.size(), (size_t)IMAGE_PATH_COUNT);
    for (int i = 0; i < IMAGE_PATH_COUNT; i++) {
        if (i == IMG_POWER || i == IMAGE_FIXED_COUNT + 9)
            ExpectEmptyWithDc(i);
        else
            ExpectLoaded(i, FixtureSize(i));
    }
    RECT untouchable = {170, 422, 170, 472};
    EXPECT_TRUE(EqualRect(&g_rcPower, &untouchable));
}

TEST_F(ImageSet, MissingFileLeavesItsSlotWithADcAndNoSizeAndTheRestLoads) {
    std::wstring glow = folder + L"\\" + FileName(IMG_GLOW_LEVEL0 + 1);
    std::wstring lastFrame = folder + L"\\" + FileName(IMAGE_PATH_COUNT - 1);
    std::wstring keptGlow = glow + L".kept", keptFrame = lastFrame + L".kept";
    ASSERT_TRUE(MoveFileW(glow.c_str(), keptGlow.c_str()));
    ASSERT_TRUE(MoveFileW(lastFrame.c_str(), keptFrame.c_str()));

    EXPECT_TRUE(LoadResource());

    MoveFileW(keptGlow.c_str(), glow.c_str());
    MoveFileW(keptFrame.c_str(), lastFrame.c_str());
    for (int i = 0; i < IMAGE_PATH_COUNT; i++) {
        if (i == IMG_GLOW_LEVEL0 + 1 || i == IMAGE_PATH_COUNT - 1)
            ExpectEmptyWithDc(i);
        else
            ExpectLoaded(i, FixtureSize(i));
    }
}

// Width and height from the PNG header, read without any decoder.
static bool PngSize(const std::wstring& path, SIZE* size) {
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f)
        return false;
    unsigned char h[24];
    bool ok = fread(h, 1, sizeof h, f) == sizeof h;
    fclose(f);
    if (!ok || memcmp(h + 12, "IHDR", 4) != 0)
        return false;
    size->cx = (h[16] << 24) | (h[17] << 16) | (h[18] << 8) | h[19];
    size->cy = (h[20] << 24) | (h[21] << 16) | (h[22] << 8) | h[23];
    return true;
}

TEST_F(ImageSet, WithoutTheImageLibraryEveryPictureIsReadFromTheWindowsFolder) {
    g_pfnLoadImage = NULL;
    SIZE sizes[IMAGE_PATH_COUNT];
    for (int i = 0; i < IMAGE_PATH_COUNT; i++)
        ASSERT_TRUE(PngSize(ExpectedPath(i), &sizes[i]))
            << "artwork not installed: " << FileName(i).c_str();

    EXPECT_TRUE(LoadResource());

    EXPECT_EQ(pfnCallCount(), 0);
    for (int i = 0; i < IMAGE_PATH_COUNT; i++)
        ExpectLoaded(i, sizes[i]);
    RECT expectedPower = {170, 422, 170 + sizes[IMG_POWER].cx, 472 + sizes[IMG_POWER].cy};
    EXPECT_TRUE(EqualRect(&g_rcPower, &expectedPower));
}

TEST_F(ImageSet, ReleaseDeletesEveryBitmapAndDcAndClearsEverySlot) {
    pfnFailOn(L"FL_title.png");
    ASSERT_TRUE(LoadResource());
    std::vector<Slot> before;
    for (int i = 0; i < IMAGE_PATH_COUNT; i++)
        before.push_back(SlotOf(i));

    EXPECT_TRUE(ReleaseResource());

    for (int i = 0; i < IMAGE_PATH_COUNT; i++) {
        SCOPED_TRACE(testing::Message() << "slot of " << FileName(i).c_str());
        EXPECT_EQ(SlotOf(i).hBmp, nullptr);
        EXPECT_EQ(SlotOf(i).hDC, nullptr);
        EXPECT_EQ(GetObjectType(before[i].hDC), 0u);
        if (before[i].hBmp) {
            EXPECT_EQ(GetObjectType(before[i].hBmp), 0u);
        }
    }
    // Nothing is left to free a second time.
    EXPECT_TRUE(ReleaseResource());
}

TEST_F(ImageSet, LoadingAgainFreesWhatItReplacesAndKeepsNoSizeOfAPictureNowMissing) {
    ASSERT_TRUE(LoadResource());
    std::vector<Slot> first;
    for (int i = 0; i < IMAGE_PATH_COUNT; i++)
        first.push_back(SlotOf(i));
    pfnFailOn(L"FL_power.png");

    EXPECT_TRUE(LoadResource());

    RECT untouchable = {170, 422, 170, 472};
    EXPECT_TRUE(EqualRect(&g_rcPower, &untouchable));
    for (int i = 0; i < IMAGE_PATH_COUNT; i++) {
        SCOPED_TRACE(testing::Message() << "slot of " << FileName(i).c_str());
        if (i == IMG_POWER)
            ExpectEmptyWithDc(i);
        else
            ExpectLoaded(i, FixtureSize(i));
        // A handle may come back under the same value only once the old object is gone.
        if (SlotOf(i).hBmp != first[i].hBmp) {
            EXPECT_EQ(GetObjectType(first[i].hBmp), 0u);
        }
        if (SlotOf(i).hDC != first[i].hDC) {
            EXPECT_EQ(GetObjectType(first[i].hDC), 0u);
        }
    }
}

TEST_F(ImageSet, ReloadAndReleaseDeleteEachPictureOnlyAfterItsDc) {
    GdiWatch watch;
    for (const char* function : {"CreateCompatibleDC", "DeleteObject", "DeleteDC"})
        ASSERT_TRUE(watch.Watches(function)) << function;
    ASSERT_TRUE(LoadResource());
    ASSERT_TRUE(LoadResource()); // frees every slot it fills again
    ASSERT_TRUE(ReleaseResource());
    EXPECT_EQ(watch.bitmapsDeleted, 2 * IMAGE_PATH_COUNT);
    EXPECT_EQ(watch.deletedWhileSelected, 0);
    EXPECT_TRUE(watch.live.empty()) << watch.live.size() << " objects outlived the release";
}
