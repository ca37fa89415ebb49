// Binding the optional image library: one present without its loader entry leaves every picture
// to the platform's loader.
#include <gtest/gtest.h>

#include <string>

#include "entry.h"
#include "imageset.h"

static std::wstring ExeFolder() {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(NULL, exe, MAX_PATH);
    std::wstring path = exe;
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

static SIZE SizeOf(HBITMAP hbm) {
    BITMAP bm = {};
    GetObjectW(hbm, sizeof bm, &bm);
    return SIZE{bm.bmWidth, bm.bmHeight};
}

TEST(ImageLibrary, PresentWithoutItsLoaderEntryEveryPictureComesFromThePlatformLoader) {
    // Loaded first from its own folder, so the program's load by name finds this one.
    HMODULE hLib = LoadLibraryW((ExeFolder() + L"standin_noloader\\ovraImage.dll").c_str());
    ASSERT_NE(hLib, nullptr);
    ASSERT_EQ((void*)GetProcAddress(hLib, "ovraLoadImageFromFile"), nullptr);

    BindLibraries();
    EXPECT_EQ(g_hImageLib, hLib);
    EXPECT_EQ((void*)g_pfnLoadImage, nullptr);
    LoadResource();

    for (int i = 0; i < IMAGE_PATH_COUNT; i++) {
        SCOPED_TRACE(testing::Message() << "picture " << i);
        HBITMAP hPlatform = SHLoadImageFile(g_szImagePath[i]);
        ASSERT_NE(hPlatform, nullptr) << "artwork not installed";
        SIZE want = SizeOf(hPlatform);
        DeleteObject(hPlatform);
        HBITMAP hSlot = i < IMAGE_FIXED_COUNT ? g_hBmpRes[i] : g_hBmpLevel[i - IMAGE_FIXED_COUNT];
        ASSERT_NE(hSlot, nullptr);
        SIZE got = SizeOf(hSlot);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
    }
    ReleaseResource();
    ReleaseLibraries();
    FreeLibrary(hLib);
}
