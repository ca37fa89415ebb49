// The resources built into Zorvik.exe, read back from the file as the platform reads them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

static HMODULE OpenProgram() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring s = path;
    s = s.substr(0, s.find_last_of(L"\\/") + 1) + L"Zorvik.exe";
    return LoadLibraryExW(s.c_str(), NULL,
                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

static std::vector<BYTE> Resource(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found)
        return {};
    const BYTE* data = (const BYTE*)LockResource(LoadResource(module, found));
    return std::vector<BYTE>(data, data + SizeofResource(module, found));
}

static std::vector<WORD> Words(const std::vector<BYTE>& bytes) {
    std::vector<WORD> words(bytes.size() / 2);
    memcpy(words.data(), bytes.data(), words.size() * 2);
    return words;
}

class ProgramResources : public ::testing::Test {
  protected:
    HMODULE module = NULL;
    void SetUp() override {
        module = OpenProgram();
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override { FreeLibrary(module); }
};

TEST_F(ProgramResources, MenuBarTemplateIsTheNineWordsOfTheBackButton) {
    EXPECT_EQ(Words(Resource(module, MAKEINTRESOURCEW(102), RT_RCDATA)),
              (std::vector<WORD>{102, 1, 0xFFFE, 40000, 0x0004, 0x0010, 4, 0, 0xFFFF}));
}

TEST_F(ProgramResources, MenuHoldsTheSingleDoneItem) {
    // Header: version 0, header size 0; then the item: flags MF_END, id, text.
    std::vector<WORD> expected = {0, 0, 0x0080, 40000, 'D', 'o', 'n', 'e', 0};
    EXPECT_EQ(Words(Resource(module, MAKEINTRESOURCEW(102), RT_MENU)), expected);
}

TEST_F(ProgramResources, StringsAreTheTitleAndTheSoftKeyLabel) {
    struct Case {
        UINT id;
        const wchar_t* text;
    } cases[] = {{3, L"Flashlight"}, {4, L"Back"}};
    for (const Case& c : cases) {
        wchar_t text[64] = L"";
        EXPECT_EQ(LoadStringW(module, c.id, text, 64), lstrlenW(c.text)) << c.id;
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(ProgramResources, MarkedAsDrawingForHighResolutionItself) {
    EXPECT_EQ(Words(Resource(module, L"HI_RES_AWARE", L"CEUX")), (std::vector<WORD>{1}));
}

#pragma pack(push, 2)
struct IconGroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST_F(ProgramResources, IconGroupHasEightSquare32BitImagesFrom120Down) {
    std::vector<BYTE> group = Resource(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    ASSERT_GE(group.size(), 6u);
    std::vector<WORD> header = Words(std::vector<BYTE>(group.begin(), group.begin() + 6));
    EXPECT_EQ(header, (std::vector<WORD>{0, 1, 8}));
    const int sizes[] = {120, 90, 64, 48, 44, 32, 24, 16};
    ASSERT_EQ(group.size(), 6 + 8 * sizeof(IconGroupEntry));
    for (int i = 0; i < 8; i++) {
        IconGroupEntry e;
        memcpy(&e, group.data() + 6 + i * sizeof e, sizeof e);
        EXPECT_EQ(e.width, sizes[i]) << "image " << i + 1;
        EXPECT_EQ(e.height, sizes[i]) << "image " << i + 1;
        EXPECT_EQ(e.bitCount, 32) << "image " << i + 1;
        EXPECT_EQ(e.id, i + 1);
        std::vector<BYTE> image = Resource(module, MAKEINTRESOURCEW(e.id), RT_ICON);
        ASSERT_EQ(image.size(), e.bytes) << "image " << i + 1;
        BITMAPINFOHEADER bih;
        ASSERT_GE(image.size(), sizeof bih);
        memcpy(&bih, image.data(), sizeof bih);
        EXPECT_EQ(bih.biWidth, sizes[i]) << "image " << i + 1;
        EXPECT_EQ(bih.biHeight, 2 * sizes[i]) << "image " << i + 1 << " (colour and mask)";
        EXPECT_EQ(bih.biBitCount, 32) << "image " << i + 1;
    }
}

TEST_F(ProgramResources, VersionIs1_0_1_0) {
    std::vector<BYTE> version = Resource(module, MAKEINTRESOURCEW(1), RT_VERSION);
    const DWORD signature = 0xFEEF04BD;
    const VS_FIXEDFILEINFO* info = nullptr;
    for (size_t i = 0; i + sizeof(VS_FIXEDFILEINFO) <= version.size(); i += 4)
        if (!memcmp(&version[i], &signature, 4)) {
            info = (const VS_FIXEDFILEINFO*)&version[i];
            break;
        }
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(info->dwFileVersionLS, 0x00010000u);
    EXPECT_EQ(info->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(info->dwProductVersionLS, 0x00010000u);
}
