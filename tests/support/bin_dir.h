// The folder of the running test program, where the build puts every program and DLL.
#pragma once

#include <windows.h>

#include <string>

inline std::wstring BinDir() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring s = path;
    return s.substr(0, s.find_last_of(L"\\/") + 1);
}
