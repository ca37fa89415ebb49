// The image library stand-in: decodes through the handset's SHLoadImageFile, or fails on command.
#define OVRAIMAGE_STANDIN_BUILD
#include "ovraimage_standin.h"

#include "cecore.h"

#include <stdlib.h>

#include <mutex>
#include <string>
#include <vector>

static std::mutex g_lock;
static std::wstring g_folder;
static std::vector<std::wstring> g_failOn;
static std::vector<std::wstring> g_calls;

#ifndef OVRAIMAGE_WITHOUT_LOADER
static std::wstring FileName(const std::wstring& path) {
    size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

static bool FailsOn(const std::wstring& name) {
    for (const std::wstring& f : g_failOn)
        if (_wcsicmp(f.c_str(), name.c_str()) == 0)
            return true;
    const wchar_t* list = _wgetenv(L"OVRAIMAGE_FAIL");
    if (!list)
        return false;
    std::wstring names = std::wstring(L";") + list + L";";
    std::wstring key = L";" + name + L";";
    return names.find(key) != std::wstring::npos;
}

OVRAIMAGE_API HBITMAP ovraLoadImageFromFile(LPCWSTR pszPath) {
    std::wstring path = pszPath ? pszPath : L"";
    std::wstring name = FileName(path);
    std::wstring file;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_calls.push_back(path);
        if (FailsOn(name))
            return NULL;
        file = g_folder.empty() ? path : g_folder + L"\\" + name;
    }
    return SHLoadImageFile(file.c_str());
}
#endif

OVRAIMAGE_API void OvraStandIn_Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_folder.clear();
    g_failOn.clear();
    g_calls.clear();
}

OVRAIMAGE_API void OvraStandIn_SetFolder(LPCWSTR pszFolder) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_folder = pszFolder ? pszFolder : L"";
}

OVRAIMAGE_API void OvraStandIn_FailOn(LPCWSTR pszFileName) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_failOn.push_back(pszFileName);
}

OVRAIMAGE_API int OvraStandIn_CallCount() {
    std::lock_guard<std::mutex> hold(g_lock);
    return (int)g_calls.size();
}

OVRAIMAGE_API LPCWSTR OvraStandIn_CallPath(int nIndex) {
    std::lock_guard<std::mutex> hold(g_lock);
    return nIndex >= 0 && nIndex < (int)g_calls.size() ? g_calls[nIndex].c_str() : NULL;
}
