// SHLoadImageFile: pixels and sizes of decoded pictures, files that must give NULL, drawing.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "cecore.h"

using Bytes = std::string;

// Widens each byte to one wide character, so only ASCII text comes through unchanged.
static std::wstring Widen(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// The fixtures' Unix folder as Wine's Z: drive sees it.
static std::wstring Fixture(const char* name) {
    // Prefixes Z: and turns every slash into a backslash, so a fixture folder /src/fx with
    // alpha.png becomes Z:\src\fx\alpha.png.
    std::wstring path = L"Z:" + Widen(FIXTURE_DIR) + L"/" + Widen(name);
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

// The whole file as bytes, or an empty string when it cannot be opened; callers check for empty.
static Bytes ReadBytes(const std::wstring& path) {
    Bytes bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f)
        return bytes;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    fclose(f);
    return bytes;
}

// ASSERT_NE in a void helper returns only from this helper, so the calling test carries on after a
// failed open.
static void WriteBytes(const std::wstring& path, const Bytes& bytes) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// The process id in the name keeps test processes running at once from sharing a file.
static std::wstring TempPath(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + L"hs_display_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           name;
}

// A decoded picture: size, depth and its pixels as BGRA words, top row first.
struct Picture {
    LONG cx = 0, cy = 0;
    WORD bitsPixel = 0;
    std::vector<DWORD> pixels;
};

// Reads the DIB section back through GetObjectW; a bitmap that is not a DIB section gives a
// different size and an empty Picture. Rows are stepped by bmWidthBytes, the padded stride, and
// read as 32-bit words in memory order, which is top row first only for a top-down DIB.
static Picture Inspect(HBITMAP hbm) {
    Picture p;
    DIBSECTION ds;
    if (GetObjectW(hbm, sizeof ds, &ds) != sizeof ds)
        return p;
    p.cx = ds.dsBm.bmWidth;
    p.cy = ds.dsBm.bmHeight;
    p.bitsPixel = ds.dsBm.bmBitsPixel;
    const BYTE* row = (const BYTE*)ds.dsBm.bmBits;
    for (LONG y = 0; y < p.cy; y++, row += ds.dsBm.bmWidthBytes)
        for (LONG x = 0; x < p.cx; x++)
            p.pixels.push_back(((const DWORD*)row)[x]);
    return p;
}

// Packs channels in the order a 32-bit DIB keeps them, blue in the low byte; Bgra(0, 0, 127, 127)
// is 0x7F7F0000.
static DWORD Bgra(BYTE b, BYTE g, BYTE r, BYTE a) {
    return (DWORD)b | (DWORD)g << 8 | (DWORD)r << 16 | (DWORD)a << 24;
}

TEST(PictureLoad, AlphaComesBackPremultipliedInATopDownDib) {
    HBITMAP hbm = SHLoadImageFile(Fixture("alpha.png").c_str());
    ASSERT_NE(hbm, nullptr);
    Picture p = Inspect(hbm);
    EXPECT_EQ(p.cx, 3);
    EXPECT_EQ(p.cy, 2);
    EXPECT_EQ(p.bitsPixel, 32);
    // rgba 255,0,0,127 | 255,255,255,0 | 0,0,255,255 / 0,255,0,64 | white | black
    std::vector<DWORD> expected = {
        Bgra(0, 0, 127, 127), Bgra(0, 0, 0, 0),         Bgra(255, 0, 0, 255),
        Bgra(0, 64, 0, 64),   Bgra(255, 255, 255, 255), Bgra(0, 0, 0, 255),
    };
    // Premultiplied means each colour channel is scaled by alpha / 255. Red 255 at alpha 127
    // becomes 127, and fully transparent white becomes all zero.
    EXPECT_EQ(p.pixels, expected);
    DeleteObject(hbm);
}

TEST(PictureLoad, OpaquePictureKeepsItsSizeAndPixels) {
    HBITMAP hbm = SHLoadImageFile(Fixture("opaque.png").c_str());
    ASSERT_NE(hbm, nullptr);
    Picture p = Inspect(hbm);
    ASSERT_EQ(p.cx, 5);
    ASSERT_EQ(p.cy, 3);
    EXPECT_EQ(p.bitsPixel, 32);
    // Red 50 * x, green 100 * y, blue a fixed 200; the largest value is 200, which fits in a byte.
    std::vector<DWORD> expected;
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++)
            expected.push_back(Bgra(200, (BYTE)(100 * y), (BYTE)(50 * x), 255));
    EXPECT_EQ(p.pixels, expected);
    DeleteObject(hbm);
}

TEST(PictureLoad, DevicePathResolvesOnTheCurrentDrive) {
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    // The device path \Windows\name has no drive letter and resolves on the current drive, so the
    // copy to C:\windows is found only when C: is current.
    ASSERT_EQ(towupper(cwd[0]), L'C') << "the handset runs programs with C: current";
    std::wstring name = L"hs_display_" + std::to_wstring(GetCurrentProcessId()) + L".png";
    std::wstring onDisk = L"C:\\windows\\" + name;
    ASSERT_TRUE(CopyFileW(Fixture("opaque.png").c_str(), onDisk.c_str(), FALSE));
    HBITMAP hbm = SHLoadImageFile((L"\\Windows\\" + name).c_str());
    // Removed before the result is checked so that a failed assertion does not leave the copy
    // behind.
    DeleteFileW(onDisk.c_str());
    ASSERT_NE(hbm, nullptr);
    EXPECT_EQ(Inspect(hbm).cx, 5);
    DeleteObject(hbm);
}

// Bitwise CRC-32 as PNG chunks use it: start from all ones, take each byte low bit first, and
// invert at the end.
static DWORD Crc32(const Bytes& data, size_t from, size_t count) {
    DWORD crc = 0xFFFFFFFF;
    for (size_t i = from; i < from + count; i++) {
        crc ^= (BYTE)data[i];
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// PNG stores chunk lengths and CRCs most significant byte first.
static DWORD BigEndian(const Bytes& b, size_t at) {
    return (DWORD)(BYTE)b[at] << 24 | (DWORD)(BYTE)b[at + 1] << 16 | (DWORD)(BYTE)b[at + 2] << 8 |
           (DWORD)(BYTE)b[at + 3];
}

// A chunk is a 4-byte length, a 4-byte type, length data bytes and a 4-byte CRC. So the data
// starts 8 bytes past start, and the CRC follows the data.
struct Chunk {
    size_t start = 0; // its length field
    size_t length = 0;
    size_t data() const { return start + 8; }
    size_t crc() const { return data() + length; }
};

static Chunk FindChunk(const Bytes& png, const char* type) {
    // Starts after the 8-byte signature and needs room for at least an empty chunk, 12 bytes. Each
    // step skips length, type, data and CRC, so an IHDR of length 13 at 8 puts the next chunk at 8
    // + 8 + 13 + 4 = 33.
    for (size_t at = 8; at + 12 <= png.size();) {
        Chunk c{at, BigEndian(png, at)};
        if (png.compare(at + 4, 4, type) == 0)
            return c;
        at = c.crc() + 4;
    }
    // A missing chunk records a failure and returns offset 0 and length 0, and the test goes on
    // with those.
    ADD_FAILURE() << "no " << type << " chunk";
    return Chunk{};
}

static void FixCrc(Bytes& png, const Chunk& c) {
    // The CRC covers the type and the data but not the length, hence start + 4 and length + 4. It
    // is written most significant byte first.
    DWORD crc = Crc32(png, c.start + 4, c.length + 4);
    for (int i = 0; i < 4; i++)
        png[c.crc() + i] = (char)(crc >> (24 - 8 * i));
}

// A 24-bit BMP of cx x cy: Wine's BMP decoder reads the pixels only when they are copied out, so a
// cut in them fails late, after the bitmap exists.
static Bytes Bmp(int cx, int cy) {
    // Each BMP row is padded to a multiple of 4 bytes: cx = 64 gives 192, already aligned, while
    // cx = 5 would give 15, rounded up to 16.
    const DWORD stride = (cx * 3 + 3) & ~3u;
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + stride * cy;
    ih.biSize = sizeof ih;
    ih.biWidth = cx;
    ih.biHeight = cy;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    Bytes b((const char*)&fh, sizeof fh);
    b.append((const char*)&ih, sizeof ih);
    // Every pixel byte has the same value, since only how many there are matters here.
    b.append(stride * cy, '\x7F');
    return b;
}

TEST(PictureLoad, UnreadableFilesGiveNull) {
    const Bytes good = ReadBytes(Fixture("opaque.png"));
    ASSERT_FALSE(good.empty());
    const Chunk ihdr = FindChunk(good, "IHDR");
    const Chunk idat = FindChunk(good, "IDAT");
    // Needs image data long enough that half of it is a real cut.
    ASSERT_GT(idat.length, 4u);

    Bytes badSignature = good;
    badSignature[1] = 'Q';
    Bytes badDataCrc = good;
    // Flips a byte in the middle of the image data but leaves the stored CRC, so the two no longer
    // match.
    badDataCrc[idat.data() + idat.length / 2] ^= 0x5A;
    Bytes badDepth = good; // a valid chunk that states a bit depth PNG does not have
    // In IHDR the bit depth follows the 4-byte width and the 4-byte height.
    badDepth[ihdr.data() + 8] = 7;
    // Recomputes the CRC so that only the bit depth is wrong, not the checksum.
    FixCrc(badDepth, ihdr);

    struct Case {
        const char* what;
        Bytes bytes;
    } files[] = {
        {"empty file", ""},
        {"signature only", good.substr(0, 8)},
        {"cut inside the header chunk", good.substr(0, ihdr.data() + 6)},
        {"cut inside the image data", good.substr(0, idat.data() + idat.length / 2)},
        {"image data without its checksum", good.substr(0, idat.crc())},
        {"text, not a picture", "this is not a picture\r\n"},
        {"damaged signature", badSignature},
        {"image data that fails its checksum", badDataCrc},
        {"impossible bit depth", badDepth},
    };
    for (const Case& c : files) {
        SCOPED_TRACE(c.what);
        std::wstring path = TempPath(L"broken.png");
        WriteBytes(path, c.bytes);
        HBITMAP hbm = SHLoadImageFile(path.c_str());
        DeleteFileW(path.c_str());
        EXPECT_EQ(hbm, nullptr);
        if (hbm)
            DeleteObject(hbm);
    }

    // Paths that name no readable file: null, empty, a missing file on the device path, a file in
    // a missing folder, and a folder itself.
    std::wstring missingFolder = TempPath(L"no_such_folder\\x.png");
    std::wstring folder = TempPath(L"folder");
    CreateDirectoryW(folder.c_str(), NULL);
    const wchar_t* paths[] = {NULL, L"", L"\\Windows\\hs_display_no_such_picture.png",
                              missingFolder.c_str(), folder.c_str()};
    for (const wchar_t* path : paths) {
        SCOPED_TRACE(path ? Bytes(path, path + wcslen(path)) : "NULL");
        EXPECT_EQ(SHLoadImageFile(path), nullptr);
    }
    RemoveDirectoryW(folder.c_str());
}

TEST(PictureLoad, PictureThatFailsWhileItsPixelsAreCopiedGivesNull) {
    // A 64x64 picture has 12288 pixel bytes. Half the file cuts inside them, well past the 54
    // header bytes, so the bitmap is made and the failure comes only when pixels are copied.
    const Bytes whole = Bmp(64, 64);
    struct Case {
        const char* what;
        Bytes bytes;
        bool loads;
    } cases[] = {
        {"whole", whole, true},
        {"cut inside its pixels", whole.substr(0, whole.size() / 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring path = TempPath(L"picture.bmp");
        WriteBytes(path, c.bytes);
        HBITMAP hbm = SHLoadImageFile(path.c_str());
        DeleteFileW(path.c_str());
        EXPECT_EQ(hbm != NULL, c.loads);
        DeleteObject(hbm);
    }
}

// Each limit is checked one pixel on either side.
TEST(PictureLoad, PicturesBeyond8192PixelsASideOr4096x4096InAllGiveNull) {
    struct Case {
        const char* file;
        LONG cx, cy; // 0: refused
    } cases[] = {
        {"plain_8192x1.png", 8192, 1},
        {"plain_8193x1.png", 0, 0},
        {"plain_4096x4096.png", 4096, 4096},
        {"plain_4097x4096.png", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        HBITMAP hbm = SHLoadImageFile(Fixture(c.file).c_str());
        if (c.cx == 0) {
            EXPECT_EQ(hbm, nullptr);
            continue;
        }
        ASSERT_NE(hbm, nullptr);
        BITMAP bm;
        GetObjectW(hbm, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, c.cx);
        EXPECT_EQ(bm.bmHeight, c.cy);
        DeleteObject(hbm);
    }
}

// The loader initialises COM for itself and must leave the caller's apartment as it was.
struct ComRun {
    bool comOn; // the thread is in an apartment before the load
    DWORD mode; // that apartment, or the one the check afterwards asks for
    std::wstring path;
    bool loaded = false;
    HRESULT reinit = E_FAIL; // S_FALSE: still in the apartment; S_OK: COM was off
};

// Runs on a new thread so the apartment state starts empty. After the load, a CoInitializeEx in
// the same mode adds one initialisation, undone by the CoUninitialize right after it. The second
// CoUninitialize undoes the test's own.
static DWORD WINAPI LoadOnThread(LPVOID pv) {
    ComRun* r = (ComRun*)pv;
    if (r->comOn)
        CoInitializeEx(NULL, r->mode);
    HBITMAP hbm = SHLoadImageFile(r->path.c_str());
    r->loaded = hbm != NULL;
    DeleteObject(hbm);
    r->reinit = CoInitializeEx(NULL, r->mode);
    CoUninitialize();
    if (r->comOn)
        CoUninitialize();
    return 0;
}

TEST(PictureLoad, LeavesTheCallersComStateAsItFoundIt) {
    struct Case {
        const char* what;
        bool comOn;
        DWORD mode;
    } cases[] = {
        {"no COM", false, COINIT_MULTITHREADED},
        {"single-threaded apartment", true, COINIT_APARTMENTTHREADED},
        {"multithreaded apartment", true, COINIT_MULTITHREADED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComRun run{c.comOn, c.mode, Fixture("alpha.png")};
        HANDLE h = CreateThread(NULL, 0, LoadOnThread, &run, 0, NULL);
        ASSERT_NE(h, nullptr);
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
        EXPECT_TRUE(run.loaded);
        EXPECT_EQ(run.reinit, c.comOn ? S_FALSE : S_OK);
    }
}

// A negative height makes the DIB top-down, so index i is row i / cx, column i % cx. Every pixel
// is set to fill only when creation succeeds.
static HBITMAP CreateDib32(HDC hdc, int cx, int cy, DWORD fill, DWORD** ppBits) {
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = cx;
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    HBITMAP hbm = CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, (void**)ppBits, NULL, 0);
    for (int i = 0; hbm && i < cx * cy; i++)
        (*ppBits)[i] = fill;
    return hbm;
}

// As the program uses its pictures: selected into memory DCs made from the screen's DC.
class PictureDraw : public ::testing::Test {
  protected:
    HDC hdcScreen = NULL, hdcPicture = NULL, hdcTarget = NULL;
    HBITMAP hbmPicture = NULL, hbmTarget = NULL;
    // Both memory DCs come from the screen DC, and SelectPicture then fails when the picture
    // cannot be selected into such a DC.
    void SetUp() override {
        hdcScreen = GetDC(NULL);
        hdcPicture = CreateCompatibleDC(hdcScreen);
        hdcTarget = CreateCompatibleDC(hdcScreen);
        ASSERT_NE(hdcPicture, nullptr);
        ASSERT_NE(hdcTarget, nullptr);
    }
    // The DCs go before the bitmaps, since a bitmap still selected into a DC cannot be deleted.
    void TearDown() override {
        DeleteDC(hdcPicture);
        DeleteDC(hdcTarget);
        DeleteObject(hbmPicture);
        DeleteObject(hbmTarget);
        ReleaseDC(NULL, hdcScreen);
    }
    void SelectPicture(const char* file) {
        hbmPicture = SHLoadImageFile(Fixture(file).c_str());
        ASSERT_NE(hbmPicture, nullptr);
        HGDIOBJ old = SelectObject(hdcPicture, hbmPicture);
        // SelectObject returns the DC's previous bitmap, so NULL or HGDI_ERROR means the loaded
        // picture was refused.
        ASSERT_TRUE(old != NULL && old != HGDI_ERROR);
    }
};

TEST_F(PictureDraw, AlphaBlendMixesThePictureWithWhatIsBelow) {
    ASSERT_NO_FATAL_FAILURE(SelectPicture("alpha.png"));
    DWORD* target = NULL;
    hbmTarget = CreateDib32(hdcScreen, 3, 2, Bgra(255, 255, 255, 255), &target);
    ASSERT_NE(hbmTarget, nullptr);
    SelectObject(hdcTarget, hbmTarget);

    // A constant alpha of 255 with AC_SRC_ALPHA blends by each pixel's own alpha, which AlphaBlend
    // takes as premultiplied.
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(hdcTarget, 0, 0, 3, 2, hdcPicture, 0, 0, 3, 2, bf));
    // Makes sure the blend has finished before the DIB bits are read directly.
    GdiFlush();
    // Over white: colour + 255 * (255 - alpha) / 255 in each channel, as B, G, R.
    const int expected[6][3] = {{128, 128, 255}, {255, 255, 255}, {255, 0, 0},
                                {191, 255, 191}, {255, 255, 255}, {0, 0, 0}};
    // For pixel 0, stored as B 0, G 0, R 127 at alpha 127: blue and green are 0 + 255 * 128 / 255
    // = 128, and red is 127 + 128 = 255. The tolerance of 1 allows for rounding.
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(testing::Message() << "pixel " << i);
        for (int ch = 0; ch < 3; ch++)
            EXPECT_NEAR((int)(target[i] >> (8 * ch) & 0xFF), expected[i][ch], 1);
    }
}

TEST_F(PictureDraw, OpaquePictureCopiesToADisplayBitmap) {
    ASSERT_NO_FATAL_FAILURE(SelectPicture("opaque.png"));
    hbmTarget = CreateCompatibleBitmap(hdcScreen, 5, 3);
    ASSERT_NE(hbmTarget, nullptr);
    SelectObject(hdcTarget, hbmTarget);
    // A display-compatible bitmap need not be 32-bit, so pixels are read back through GetPixel. It
    // returns a COLORREF in R, G, B order: red 50 * x, green 100 * y, blue 200.
    ASSERT_TRUE(BitBlt(hdcTarget, 0, 0, 5, 3, hdcPicture, 0, 0, SRCCOPY));
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(GetPixel(hdcTarget, x, y), RGB(50 * x, 100 * y, 200)) << x << "," << y;
}
