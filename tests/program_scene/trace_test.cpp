// The program's trace: message lines and step-timing lines, byte for byte as they reach the
// debug output, with the clocks set by the test.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "trace_capture.h"
#include "trace.h"

// The fixed time that FakeLocalTime hands out; set through At.
static SYSTEMTIME g_stFake;
// Has the same signature as GetLocalTime, so it can be stored in g_pfnGetLocalTime in place of the
// real clock.
static void WINAPI FakeLocalTime(LPSYSTEMTIME pst) {
    *pst = g_stFake;
}

// Three tick counts handed out in turn. g_nTickReads counts the calls and is taken modulo 3, so a
// fourth read would return the first value again.
static DWORD g_dwTicks[3];
static int g_nTickReads;
static DWORD WINAPI FakeTickCount() {
    return g_dwTicks[g_nTickReads++ % 3];
}

// mark is the position in the captured debug output where the test's own text begins.
class Trace : public testing::Test {
  protected:
    size_t mark = 0;
    void SetUp() override { mark = trace_capture::Mark(); }
    // The clock pointers are globals, so they are put back after each test; otherwise later tests
    // would see the fixed time or the fixed ticks.
    void TearDown() override {
        g_pfnGetLocalTime = GetLocalTime;
        g_pfnGetTickCount = GetTickCount;
    }
    // Returns the output written since the last call and moves mark past it, so each check sees
    // only the newest lines.
    std::string Written() {
        std::string text = trace_capture::Since(mark);
        mark += text.size();
        return text;
    }
    // Only the hour, minute and second vary, since those are all the stamp prints. It also
    // installs the fake clock, which stays in place until TearDown.
    static void At(WORD wHour, WORD wMinute, WORD wSecond) {
        g_stFake = SYSTEMTIME{2026, 12, 5, 11, wHour, wMinute, wSecond, 0};
        g_pfnGetLocalTime = FakeLocalTime;
    }
};

// Each line is CR LF, the tag, the time as zero-padded HH:MM:SS, a space, the formatted message,
// then CR LF. For example, 9, 5, 3 prints as 09:05:03.
TEST_F(Trace, MessageLineIsTaggedAndStampedBetweenTwoLineBreaks) {
    struct Case {
        WORD h, m, s;
        std::function<void()> trace;
        const char* line;
    } cases[] = {
        {9, 5, 3, [] { TraceLog(L"SwitchLevelButton: i = %d", 5); },
         "\r\n[Zorvik] 09:05:03 SwitchLevelButton: i = 5\r\n"},
        {23, 59, 59, [] { TraceLog(L"OnItemPaint : g_hBmpScreen == NULL"); },
         "\r\n[Zorvik] 23:59:59 OnItemPaint : g_hBmpScreen == NULL\r\n"},
        {0, 0, 0,
         [] { TraceLog(L"SwitchLevelButton: dwStartIdx = %d, dwEndIdx = %d, i = %d", 20, 9, 14); },
         "\r\n[Zorvik] 00:00:00 SwitchLevelButton: dwStartIdx = 20, dwEndIdx = 9, i = 14\r\n"},
        {12, 30, 7, [] { TraceLog(L"OnItemPaint : g_nZoomFactor = [%d]", 2); },
         "\r\n[Zorvik] 12:30:07 OnItemPaint : g_nZoomFactor = [2]\r\n"},
        // Wide formats follow the device's conventions: %s takes a wide string.
        {1, 2, 3, [] { TraceLog(L"%s = %d", L"Flashlight", -1); },
         "\r\n[Zorvik] 01:02:03 Flashlight = -1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        At(c.h, c.m, c.s);
        c.trace();
        EXPECT_EQ(Written(), c.line);
    }
}

// Runs on the real clock. If the second changes between the readings taken before and after the
// call, either stamp could be correct, so the attempt is skipped rather than judged.
TEST_F(Trace, StampIsTheLocalTimeOfTheCall) {
    // A second can pass between the readings; then the line is not conclusive and is retried.
    for (int attempt = 0; attempt < 5; attempt++) {
        SYSTEMTIME before, after;
        GetLocalTime(&before);
        TraceLog(L"now");
        GetLocalTime(&after);
        std::string line = Written();
        if (before.wSecond != after.wSecond)
            continue;
        char expected[64];
        snprintf(expected, sizeof expected, "\r\n[Zorvik] %02d:%02d:%02d now\r\n", before.wHour,
                 before.wMinute, before.wSecond);
        EXPECT_EQ(line, expected);
        return;
    }
    // Reached only if all five attempts straddled a change of second.
    FAIL() << "the clock never held still for one trace line";
}

// Messages are kept whole up to 1028 characters and cut to exactly 1028 beyond that. The boundary
// cases 1027, 1028 and 1029 pin the limit.
TEST_F(Trace, MessageOfMoreThan1028CharactersIsCutToFitTheLine) {
    At(9, 5, 3);
    const std::string head = "\r\n[Zorvik] 09:05:03 ";
    struct Case {
        size_t length;
        size_t kept;
    } cases[] = {{1027, 1027}, {1028, 1028}, {1029, 1028}, {1040, 1028}, {5000, 1028}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::wstring message;
        for (size_t i = 0; i < c.length; i++)
            message += (wchar_t)(L'a' + i % 26);
        std::string kept(message.begin(), message.begin() + c.kept);

        TraceLog(L"%s", message.c_str());
        EXPECT_EQ(Written(), head + kept + "\r\n");
        // The message as the format itself, not only as an argument.
        TraceLog(message.c_str());
        EXPECT_EQ(Written(), head + kept + "\r\n");
    }
}

TEST_F(Trace, CutFallsInsideAnArgumentWhereTheLineIsFull) {
    At(9, 5, 3);
    // 1020 characters plus the 10 digits of 1234567890 make 1030. Cutting to 1028 leaves 8 digits,
    // "12345678".
    std::wstring format(1020, L'x');
    format += L"%d";
    TraceLog(format.c_str(), 1234567890);
    EXPECT_EQ(Written(), "\r\n[Zorvik] 09:05:03 " + std::string(1020, 'x') + "12345678\r\n");
}

// The three lines are the start count, the end count and the duration, each ending in LF CR.
// Counts print as signed numbers, so 0x80000000 shows as -2147483648 and 0xFFFFFFFF as -1. The
// duration is the third reading minus the start, taken unsigned: 1262 - 1000 = 262, and across the
// wrap 0x20 - 0xFFFFFFF0 = 48.
TEST_F(Trace, StepIsTimedByThreeLinesEndingInLineFeedThenCarriageReturn) {
    struct Case {
        DWORD start, end, third;
        const char* startText;
        const char* endText;
        const char* durationText;
    } cases[] = {
        {1000, 1250, 1262, "1000", "1250", "262"},
        {0x80000000, 0x80000005, 0x80000007, "-2147483648", "-2147483643", "7"},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, "-1", "-1", "0"},
        // The count wraps during the step; the duration is still the time it took.
        {0xFFFFFFF0, 0x10, 0x20, "-16", "16", "48"},
    };
    g_pfnGetTickCount = FakeTickCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startText);
        g_dwTicks[0] = c.start;
        g_dwTicks[1] = c.end;
        g_dwTicks[2] = c.third;
        g_nTickReads = 0;
        int nReadsDuringStep = -1;
        // The second argument runs inside the step. One read before it means only the start count
        // was taken first, and three reads in total means the duration takes a fresh reading.
        TRACE_TICKCOUNT(L"CreateMainWindow", nReadsDuringStep = g_nTickReads);
        EXPECT_EQ(nReadsDuringStep, 1);
        EXPECT_EQ(g_nTickReads, 3);
        const std::string tag = "[Zorvik] [TRACE_TICKCOUNT] : [CreateMainWindow] ";
        EXPECT_EQ(Written(), tag + "TickCount = " + c.startText + "\n\r" + tag + "TickCount = " +
                                 c.endText + "\n\r" + tag + "= " + c.durationText + "\n\r");
    }
}

// Runs on the real clock. TraceStepStart's return value is what TraceStepEnd measures from.
TEST_F(Trace, StepWithNothingInsideEndsAtTheCountAfterItsStartLine) {
    DWORD dwBefore = GetTickCount();
    TraceStepEnd(L"LoadSetting", TraceStepStart(L"LoadSetting"));
    DWORD dwAfter = GetTickCount();
    std::string text = Written();
    unsigned start, end;
    int duration;
    ASSERT_EQ(sscanf(text.c_str(),
                     "[Zorvik] [TRACE_TICKCOUNT] : [LoadSetting] TickCount = %u\n\r"
                     "[Zorvik] [TRACE_TICKCOUNT] : [LoadSetting] TickCount = %u\n\r"
                     "[Zorvik] [TRACE_TICKCOUNT] : [LoadSetting] = %d\n\r",
                     &start, &end, &duration),
              3)
        << text;
    EXPECT_LE(dwBefore, start);
    EXPECT_LE(start, end);
    // The duration comes from a reading taken after the end count, so it is at least end minus
    // start and at most the time measured around the whole call.
    EXPECT_LE(end - start, (unsigned)duration);
    EXPECT_LE((unsigned)duration, dwAfter - dwBefore);
}

// 4 threads times 4000 lines gives 16000 lines, each carrying 1000 filler characters.
static const int TRACING_THREADS = 4;
static const int LINES_PER_THREAD = 4000;
static const size_t FILLER_CHARS = 1000;

// Thread 0 fills with 'a', thread 1 with 'b', and so on, so every line shows which thread wrote
// it.
static std::wstring Filler(int nThread) {
    return std::wstring(FILLER_CHARS, (wchar_t)(L'a' + nThread));
}

// A manual-reset event: one SetEvent releases every waiting thread at once, so their tracing
// overlaps as much as possible.
static HANDLE g_hGo;

// Long lines, so that a buffer shared between calls would be overwritten mid-line.
static DWORD WINAPI TraceManyLines(LPVOID lpParameter) {
    int nThread = (int)(INT_PTR)lpParameter;
    std::wstring filler = Filler(nThread);
    WaitForSingleObject(g_hGo, INFINITE);
    for (int i = 0; i < LINES_PER_THREAD; i++)
        TraceLog(L"%d %s %d", nThread, filler.c_str(), i);
    return 0;
}

TEST_F(Trace, ThreadsTracingAtOnceKeepEveryLineWhole) {
    At(9, 5, 3);
    g_hGo = CreateEventW(NULL, TRUE, FALSE, NULL);
    HANDLE threads[TRACING_THREADS];
    for (int t = 0; t < TRACING_THREADS; t++)
        threads[t] = CreateThread(NULL, 0, TraceManyLines, (LPVOID)(INT_PTR)t, 0, NULL);
    SetEvent(g_hGo);
    WaitForMultipleObjects(TRACING_THREADS, threads, TRUE, INFINITE);
    for (HANDLE h : threads)
        CloseHandle(h);
    CloseHandle(g_hGo);

    std::multiset<std::string> lines;
    const std::string start = "\r\n[Zorvik] ";
    std::string text = Written();
    // Each piece runs from one line start up to the next, and the last piece runs to the end of
    // the text. A line broken into by another thread would then match no expected string.
    for (size_t at = text.find(start); at != std::string::npos;) {
        size_t next = text.find(start, at + start.size());
        lines.insert(text.substr(at, next == std::string::npos ? next : next - at));
        at = next;
    }
    EXPECT_EQ(lines.size(), (size_t)(TRACING_THREADS * LINES_PER_THREAD));
    for (int t = 0; t < TRACING_THREADS; t++) {
        std::wstring wide = Filler(t);
        std::string filler(wide.begin(), wide.end());
        for (int i = 0; i < LINES_PER_THREAD; i++) {
            std::string line = start + "09:05:03 " + std::to_string(t) + " " + filler + " " +
                               std::to_string(i) + "\r\n";
            // ASSERT stops at the first missing line instead of reporting thousands of them.
            ASSERT_EQ(lines.count(line), 1u) << "thread " << t << " line " << i;
        }
    }
}
