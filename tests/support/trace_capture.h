// The debug output of the test process, read back from the file NKDbgPrintfW writes. Without a
// trace file from the front end, the test names its own before anything is written.
#pragma once

#include <windows.h>

#include <stdlib.h>

#include <string>

#include "file_bytes.h"

namespace trace_capture {

inline std::wstring& Path() {
    static std::wstring path;
    return path;
}

inline bool Prepare() {
    const wchar_t* given = _wgetenv(L"ZORVIK_TRACE");
    if (given && *given) {
        Path() = given;
        return true;
    }
    // One file per test program, emptied at each start, so nothing piles up in the prefix.
    wchar_t dir[MAX_PATH], exe[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetModuleFileNameW(NULL, exe, MAX_PATH);
    std::wstring name = exe;
    name = name.substr(name.find_last_of(L"\\/") + 1);
    Path() = std::wstring(dir) + L"zorvik-trace-" + name + L".txt";
    HANDLE h = CreateFileW(Path().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, NULL);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    _wputenv_s(L"ZORVIK_TRACE", Path().c_str());
    return true;
}

inline const bool g_prepared = Prepare();

// Everything written so far, as the bytes in the file.
inline std::string All() {
    return ReadFileBytes(Path());
}

// A point in the output; Since(mark) is what was written after it.
inline size_t Mark() {
    return All().size();
}
inline std::string Since(size_t mark) {
    std::string all = All();
    return mark < all.size() ? all.substr(mark) : std::string();
}

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

} // namespace trace_capture
