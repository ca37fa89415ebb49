// Loading ZorvikLib.dll fails as a whole when a vendor library is missing. Each load runs in a
// child process of its own: a module that a failed load brought in could satisfy the next one.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "bin_dir.h"

// Child, started from its own copy in the folder: load ZorvikLib.dll by name.
static int LoadInChild() {
    HMODULE m = LoadLibraryW(L"ZorvikLib.dll");
    return m && GetProcAddress(m, "EnableFlashLight") ? 0 : 1;
}

// The child's environment: ours, with a PATH that reaches only the system folders.
static std::wstring SystemOnlyEnvironment() {
    std::wstring env;
    wchar_t* block = GetEnvironmentStringsW();
    for (wchar_t* p = block; *p; p += wcslen(p) + 1) {
        if (!_wcsnicmp(p, L"PATH=", 5) || !_wcsnicmp(p, L"WINEPATH=", 9))
            continue;
        env += p;
        env += L'\0';
    }
    FreeEnvironmentStringsW(block);
    env += L"PATH=C:\\windows\\system32;C:\\windows";
    env += L'\0';
    return env;
}

// A folder holding ZorvikLib.dll and the given companions; the exit code of a child that loads it.
static DWORD LoadFrom(const wchar_t* folder, std::initializer_list<const wchar_t*> companions) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring dir = std::wstring(temp) + folder + L"\\";
    CreateDirectoryW(dir.c_str(), NULL);
    CopyFileW((BinDir() + L"ZorvikLib.dll").c_str(), (dir + L"ZorvikLib.dll").c_str(), FALSE);
    for (const wchar_t* name : companions)
        CopyFileW((BinDir() + name).c_str(), (dir + name).c_str(), FALSE);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);
    std::wstring child = dir + L"library_load_test.exe";
    CopyFileW(self, child.c_str(), FALSE);
    std::wstring cmd = L"\"" + child + L"\" --load";
    std::wstring env = SystemOnlyEnvironment();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(NULL, &cmd[0], NULL, NULL, FALSE, CREATE_UNICODE_ENVIRONMENT, &env[0],
                        dir.c_str(), &si, &pi))
        return 99;
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 98;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

TEST(LibraryLoad, FailsWithoutMsmClk) {
    EXPECT_EQ(LoadFrom(L"zorvik-no-clk", {L"wce_rex.dll", L"cecore.dll"}), 1u);
}

TEST(LibraryLoad, FailsWithoutWceRex) {
    EXPECT_EQ(LoadFrom(L"zorvik-no-rex", {L"MSM_CLK.dll", L"cecore.dll"}), 1u);
}

TEST(LibraryLoad, LoadsWithBoth) {
    EXPECT_EQ(LoadFrom(L"zorvik-both", {L"MSM_CLK.dll", L"wce_rex.dll", L"cecore.dll"}), 0u);
}

int main(int argc, char** argv) {
    if (argc == 2 && !strcmp(argv[1], "--load"))
        return LoadInChild();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
