// Trace lines reach the pipe whole: each printf of the library and each NKDbgPrintfW call is one
// write, and a program that crashes while formatting a line keeps every line before it. The
// child's standard output and error are a message-mode pipe, so each read returns one write.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "bin_dir.h"
#include "child_environment.h"

static constexpr DWORD CHILD_TIMEOUT_MS = 60000;
static constexpr DWORD PIPE_BYTES = 65536;

struct ChildRun {
    DWORD exitCode = ~0u;
    std::vector<std::string> writes;
};

// Runs trace_writer.exe MODE with both its output handles on one message-mode pipe and the
// debug output on standard error; returns each write it made, in order.
static ChildRun RunWriter(const std::wstring& mode) {
    ChildRun run;
    static int s_pipes;
    std::wstring name = L"\\\\.\\pipe\\zorvik-trace-lines-" +
                        std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(s_pipes++);
    HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                     PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0,
                                     PIPE_BYTES, 0, NULL);
    if (server == INVALID_HANDLE_VALUE)
        return run;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE client = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, NULL);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = client;
    si.hStdError = client;
    std::wstring cmd = L"\"" + BinDir() + L"trace_writer.exe\" " + mode;
    std::wstring env = ChildEnvironment({L"ZORVIK_TRACE="}, L"");
    PROCESS_INFORMATION pi = {};
    BOOL started = CreateProcessW(NULL, &cmd[0], NULL, NULL, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                  &env[0], NULL, &si, &pi);
    CloseHandle(client);
    if (started) {
        std::vector<char> buf(PIPE_BYTES);
        DWORD got;
        while (ReadFile(server, buf.data(), PIPE_BYTES, &got, NULL) ||
               GetLastError() == ERROR_MORE_DATA)
            run.writes.emplace_back(buf.data(), got);
        WaitForSingleObject(pi.hProcess, CHILD_TIMEOUT_MS);
        GetExitCodeProcess(pi.hProcess, &run.exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(server);
    return run;
}

static std::string Shown(const std::vector<std::string>& writes) {
    std::string s;
    for (const std::string& w : writes) {
        s += "[";
        for (char c : w)
            s += c == '\r'   ? std::string("\\r")
                 : c == '\n' ? std::string("\\n")
                             : std::string(1, c);
        s += "] ";
    }
    return s;
}

TEST(TraceLines, EachLineIsOneWriteAndACrashKeepsEveryFinishedLine) {
    struct Case {
        const wchar_t* mode;
        std::vector<const char*> lines; // one pattern per write, in order
        DWORD exitCode;
    } cases[] = {
        {L"library",
         {"\\+EnableFlashLight = \\d+\r\n", "-EnableFlashLight = \\d+\r\n",
          "\\+EnableFlashLight = \\d+\r\n", "-EnableFlashLight = \\d+\r\n"},
         0},
        {L"printf-crash", {"first 1\r\n", "second line\r\n"}, EXCEPTION_ACCESS_VIOLATION},
        {L"debug-crash", {"first 1\r\n", "second line\r\n"}, EXCEPTION_ACCESS_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode, c.mode + wcslen(c.mode)));
        ChildRun run = RunWriter(c.mode);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.writes.size(), c.lines.size()) << "writes: " << Shown(run.writes);
        for (size_t i = 0; i < std::min(c.lines.size(), run.writes.size()); i++)
            EXPECT_TRUE(std::regex_match(run.writes[i], std::regex(c.lines[i])))
                << "write " << i << " of " << Shown(run.writes);
    }
}
