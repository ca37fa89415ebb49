// The program's pictures in the handset's \Windows, replaced by broken ones for a run and put
// back afterwards, also when a case fails half-way or an earlier run died before it could.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "png_fixture.h"

enum PictureFault {
    PICTURE_MISSING,
    PICTURE_EMPTY,
    PICTURE_TRUNCATED,
    PICTURE_CORRUPT,    // signature and header kept, every later byte inverted
    PICTURE_SMALL,      // a good picture of 7 x 5
    PICTURE_LARGE,      // a good picture of 1200 x 2000, more than the screen
    PICTURE_HUGE,       // a header that claims 8000 x 8000
    PICTURE_FAULT_COUNT // how many kinds there are
};

inline const char* PictureFaultName(PictureFault f) {
    static const char* const names[] = {"missing", "empty",       "truncated",  "corrupt",
                                        "7 x 5",   "1200 x 2000", "8000 x 8000"};
    return names[f];
}

inline std::wstring PicturePath(const std::wstring& name) {
    wchar_t dir[MAX_PATH];
    GetWindowsDirectoryW(dir, MAX_PATH);
    return std::wstring(dir) + L"\\" + name;
}

inline std::wstring BackupPath(const std::wstring& name) {
    return PicturePath(name) + L".faults-backup";
}

// Every picture that a run before this one left replaced goes back.
inline void RestoreLeftPictures() {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(PicturePath(L"FL_*.png.faults-backup").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring backup = fd.cFileName;
        std::wstring name = backup.substr(0, backup.size() - wcslen(L".faults-backup"));
        MoveFileExW(BackupPath(name).c_str(), PicturePath(name).c_str(), MOVEFILE_REPLACE_EXISTING);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = bytes.empty() || WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, NULL);
    CloseHandle(h);
    return ok && written == bytes.size();
}

inline uint32_t Crc32(const unsigned char* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void PutBigEndian(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        bytes[at + i] = (char)(v >> (24 - 8 * i));
}

// The PNG signature is 8 bytes; the header chunk's length, type, width and height follow.
constexpr size_t PNG_IHDR_TYPE_AT = 12;
constexpr size_t PNG_IHDR_DATA_BYTES = 13;
constexpr size_t PNG_HEADER_END = 33;

// One picture replaced for as long as this lives.
class BrokenPicture {
  public:
    BrokenPicture(const std::wstring& name, PictureFault fault) : name_(name) {
        std::string good = ReadFileBytes(PicturePath(name));
        ok_ = good.size() > PNG_HEADER_END &&
              MoveFileExW(PicturePath(name).c_str(), BackupPath(name).c_str(),
                          MOVEFILE_REPLACE_EXISTING);
        if (ok_)
            ok_ = Write(fault, good);
    }
    ~BrokenPicture() {
        MoveFileExW(BackupPath(name_).c_str(), PicturePath(name_).c_str(),
                    MOVEFILE_REPLACE_EXISTING);
    }
    BrokenPicture(const BrokenPicture&) = delete;
    BrokenPicture& operator=(const BrokenPicture&) = delete;
    bool ok() const { return ok_; }

  private:
    bool Write(PictureFault fault, std::string bytes) {
        std::wstring path = PicturePath(name_);
        switch (fault) {
        case PICTURE_MISSING:
            return true;
        case PICTURE_EMPTY:
            return WriteBytes(path, "");
        case PICTURE_TRUNCATED:
            return WriteBytes(path, bytes.substr(0, bytes.size() / 2));
        case PICTURE_CORRUPT:
            for (size_t i = PNG_HEADER_END; i < bytes.size(); i++)
                bytes[i] = (char)~bytes[i];
            return WriteBytes(path, bytes);
        case PICTURE_SMALL:
            return png_fixture::WriteSolid(path, 7, 5, 0xFF40C040u);
        case PICTURE_LARGE:
            return png_fixture::WriteSolid(path, 1200, 2000, 0x80C04040u);
        case PICTURE_HUGE:
            PutBigEndian(bytes, PNG_IHDR_TYPE_AT + 4, 8000);
            PutBigEndian(bytes, PNG_IHDR_TYPE_AT + 8, 8000);
            PutBigEndian(bytes, PNG_IHDR_TYPE_AT + 4 + PNG_IHDR_DATA_BYTES,
                         Crc32((const unsigned char*)bytes.data() + PNG_IHDR_TYPE_AT,
                               4 + PNG_IHDR_DATA_BYTES));
            return WriteBytes(path, bytes);
        default:
            return false;
        }
    }

    std::wstring name_;
    bool ok_ = false;
};

inline std::vector<std::wstring> AllPictureNames() {
    std::vector<std::wstring> names = {L"FL_title.png",        L"FL_flashlight_background.png",
                                       L"FL_power.png",        L"FL_light_level1.png",
                                       L"FL_light_level2.png", L"FL_light_level3.png"};
    for (int n = 0; n <= 20; n++) {
        wchar_t name[32];
        swprintf(name, 32, L"FL_level_%03d.png", n);
        names.push_back(name);
    }
    return names;
}
