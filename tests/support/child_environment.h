// The environment block for a child program: this process's, with the given NAME=value entries
// in place of inherited ones and, when named, one folder taken off PATH.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

inline std::wstring ChildEnvironment(const std::vector<std::wstring>& set,
                                     const std::wstring& dropFromPath) {
    std::wstring block;
    wchar_t* env = GetEnvironmentStringsW();
    for (wchar_t* p = env; *p; p += wcslen(p) + 1) {
        std::wstring var = p, upper = p;
        CharUpperW(&upper[0]);
        bool replaced = false;
        for (const std::wstring& e : set) {
            std::wstring name = e.substr(0, e.find(L'=') + 1);
            CharUpperW(&name[0]);
            replaced |= upper.rfind(name, 0) == 0;
        }
        if (replaced)
            continue;
        if (!dropFromPath.empty() && upper.rfind(L"PATH=", 0) == 0) {
            std::wstring kept, rest = var.substr(5);
            size_t from = 0;
            for (;;) {
                size_t to = rest.find(L';', from);
                std::wstring entry = rest.substr(from, to == std::wstring::npos ? to : to - from);
                if (!entry.empty() && lstrcmpiW(entry.c_str(), dropFromPath.c_str()) != 0)
                    kept += (kept.empty() ? L"" : L";") + entry;
                if (to == std::wstring::npos)
                    break;
                from = to + 1;
            }
            var = L"PATH=" + kept;
        }
        block += var + L'\0';
    }
    FreeEnvironmentStringsW(env);
    for (const std::wstring& e : set)
        block += e + L'\0';
    return block + L'\0';
}
