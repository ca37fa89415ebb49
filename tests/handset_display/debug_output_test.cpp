// NKDbgPrintfW as the trace file shows it: bytes kept exactly, lines from threads kept whole.
// Runs with --trace, so ZORVIK_TRACE names the file.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "cecore.h"

// Reads the trace file named by ZORVIK_TRACE from the given byte offset to its end. An unset
// variable or a file that cannot be opened gives an empty string.
static std::string ReadTraceFrom(long offset) {
    std::string text;
    const wchar_t* path = _wgetenv(L"ZORVIK_TRACE");
    FILE* f = path ? _wfopen(path, L"rb") : NULL;
    if (!f)
        return text;
    fseek(f, offset, SEEK_SET);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    fclose(f);
    return text;
}

// The trace file's size in bytes. It is 0 when the variable is unset or the file does not exist
// yet, so a first write is then read from its start.
static long TraceSize() {
    const wchar_t* path = _wgetenv(L"ZORVIK_TRACE");
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return 0;
    return (long)data.nFileSizeLow;
}

class DebugOutput : public ::testing::Test {
  protected:
    // Byte offset where the current check's output begins; the bytes before it belong to earlier
    // tests or cases.
    long start = 0;
    void SetUp() override {
        ASSERT_NE(_wgetenv(L"ZORVIK_TRACE"), nullptr) << "run with zorvik.sh exec --trace FILE";
        start = TraceSize();
    }
    std::string Written() { return ReadTraceFrom(start); }
};

TEST_F(DebugOutput, EachCallReachesTheFileByteForByte) {
    struct Case {
        const char* what;
        void (*write)();
        std::string bytes;
    } cases[] = {
        {"message line",
         [] { NKDbgPrintfW(L"\r\n[Zorvik] %s", L"09:05:03 SwitchLevelButton: i = 5\r\n"); },
         "\r\n[Zorvik] 09:05:03 SwitchLevelButton: i = 5\r\n"},
        {"step line with a negative count",
         [] {
             // Casting 0x80000000u to int gives the most negative int, so this case checks that %d
             // prints -2147483648 with its sign.
             NKDbgPrintfW(L"[Zorvik] [TRACE_TICKCOUNT] : [%s] TickCount = %d\n\r", L"GetSettings",
                          (int)0x80000000u);
         },
         "[Zorvik] [TRACE_TICKCOUNT] : [GetSettings] TickCount = -2147483648\n\r"},
        {"bare line ends", [] { NKDbgPrintfW(L"\r\r\n\n\r"); }, "\r\r\n\n\r"},
        {"text beyond ASCII as UTF-8", [] { NKDbgPrintfW(L"%s", L"2 \u00b5s \u2192 \U0001F526"); },
         "2 \xC2\xB5s \xE2\x86\x92 \xF0\x9F\x94\xA6"},
        {"percent sign", [] { NKDbgPrintfW(L"100%% = %u", 7u); }, "100% = 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Moved forward before each case so that Written() returns only the bytes this one call
        // added.
        start = TraceSize();
        c.write();
        EXPECT_EQ(Written(), c.bytes);
    }
}

TEST_F(DebugOutput, OverlongTextIsCutNotOverrun) {
    std::wstring longText(20000, L'x');
    NKDbgPrintfW(L"[%s]", longText.c_str());
    NKDbgPrintfW(L"after");
    std::string out = Written();
    // The 20000-character argument must come out cut. The output holds at least 1040 bytes plus
    // the five of "after", and fewer than 20000. It has the opening bracket, then only x's and no
    // closing bracket, because the cut falls inside the argument.
    ASSERT_GE(out.size(), 1040u + 5u) << "at least a whole trace line's worth is kept";
    EXPECT_LT(out.size(), 20000u);
    EXPECT_EQ(out.substr(0, 1), "[");
    EXPECT_EQ(out.find_first_not_of('x', 1), out.size() - 5) << "only the cut text, then the next";
    EXPECT_EQ(out.substr(out.size() - 5), "after");
}

struct Writer {
    char tag;
    int lines;
};

// Thread body that writes w->lines calls, each numbered from 00000 and padded with 300 copies of
// the writer's tag, so bytes from the other thread inside a line show up as a wrong byte.
static DWORD WINAPI WriteLines(LPVOID pv) {
    const Writer* w = (const Writer*)pv;
    std::wstring filler(300, (wchar_t)w->tag);
    for (int i = 0; i < w->lines; i++)
        NKDbgPrintfW(L"\r\n[Zorvik] %c %05d %s\r\n", w->tag, i, filler.c_str());
    return 0;
}

TEST_F(DebugOutput, LinesFromTwoThreadsNeverMix) {
    static constexpr int LINES_PER_THREAD = 2000;
    Writer writers[2] = {{'A', LINES_PER_THREAD}, {'B', LINES_PER_THREAD}};
    HANDLE threads[2];
    for (int i = 0; i < 2; i++)
        threads[i] = CreateThread(NULL, 0, WriteLines, &writers[i], 0, NULL);
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    for (HANDLE h : threads)
        CloseHandle(h);

    std::string out = Written();
    int next[2] = {0, 0};
    size_t at = 0;
    const std::string lineEnd = "\r\n";
    // Walks the output call by call. The tag says which thread wrote the call, and next[w] holds
    // that thread's expected number, so every line must be whole and each thread's lines in order,
    // while the two threads may alternate freely.
    while (at < out.size()) {
        // Each call is "\r\n[Zorvik] T nnnnn TTT...T\r\n", 321 bytes.
        ASSERT_EQ(out.compare(at, 11, "\r\n[Zorvik] "), 0) << "at byte " << at;
        char tag = out[at + 11];
        ASSERT_TRUE(tag == 'A' || tag == 'B') << "at byte " << at;
        int w = tag - 'A';
        char number[6];
        snprintf(number, sizeof number, "%05d", next[w]);
        std::string expected = "\r\n[Zorvik] " + std::string(1, tag) + " " + number + " " +
                               std::string(300, tag) + lineEnd;
        ASSERT_EQ(out.compare(at, expected.size(), expected), 0) << "at byte " << at;
        next[w]++;
        at += expected.size();
    }
    // Both counts at LINES_PER_THREAD show that no line was lost or repeated.
    EXPECT_EQ(next[0], LINES_PER_THREAD);
    EXPECT_EQ(next[1], LINES_PER_THREAD);
}
