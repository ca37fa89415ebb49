// The program's windows and message dispatch: the three tables, the one dispatch rule, the
// main window's handlers, the close path and the activation forward, as message sequences.
#include "program_fixture.h"

#include "entry.h"
#include "gestures.h"
#include "itempaint.h"
#include "resource.h"
#include "title.h"

using Sequence = std::vector<std::string>;

// Each table is compared with its expected rows position by position, message and handler both, so
// a reordered, missing or extra row fails. Row numbers in the failure text count from 1.
TEST(MessageTables, EachTableListsItsRowsInOrder) {
    struct Row {
        UINT message;
        PFN_MSGHANDLER handler;
    };
    // Pairs a real table and its element count with the rows it should hold. Order matters because
    // dispatch takes the first matching row, as the Dispatch test shows.
    struct Table {
        const char* name;
        const MSGMAPENTRY* rows;
        size_t count;
        std::vector<Row> expected;
    } tables[] = {
        {"main",
         g_MainMsgMap,
         ARRAYSIZE(g_MainMsgMap),
         {{WM_COMMAND, OnMainCommand},
          {WM_PAINT, OnMainPaint},
          {WM_CREATE, OnMainCreate},
          {WM_DESTROY, OnMainDestroy},
          {WM_SIZE, OnNothing},
          {WM_ERASEBKGND, OnNothing},
          {WM_ACTIVATE, OnMainActivate},
          {WM_SETTINGCHANGE, OnMainSettingChange}}},
        {"item",
         g_ItemMsgMap,
         ARRAYSIZE(g_ItemMsgMap),
         {{WM_CREATE, OnNothing},
          {WM_PAINT, OnItemPaint},
          {WM_COMMAND, OnCommandOk},
          {WM_DESTROY, OnItemDestroy},
          {WM_SIZE, OnNothing},
          {WM_ERASEBKGND, OnNothing},
          {WM_ACTIVATE, OnItemActivate},
          {WM_SETTINGCHANGE, OnItemSettingChange},
          {WM_LBUTTONDOWN, OnItemLButtonDown},
          {WM_LBUTTONUP, OnItemLButtonUp},
          {WM_MOUSEMOVE, OnNothing},
          {WM_TIMER, OnItemTimer}}},
        {"title",
         g_TitleMsgMap,
         ARRAYSIZE(g_TitleMsgMap),
         {{WM_CREATE, OnNothing},
          {WM_PAINT, OnTitlePaint},
          {WM_COMMAND, OnCommandOk},
          {WM_DESTROY, OnNothing},
          {WM_SIZE, OnNothing},
          {WM_ERASEBKGND, OnNothing},
          {WM_ACTIVATE, OnNothing},
          {WM_SETTINGCHANGE, OnTitleSettingChange},
          {WM_LBUTTONDOWN, OnNothing}}},
    };
    for (const Table& t : tables) {
        // ASSERT_EQ returns from the whole test on a count mismatch, so the row loop never reads
        // past the shorter of the two arrays.
        ASSERT_EQ(t.count, t.expected.size()) << t.name;
        for (size_t i = 0; i < t.count; i++) {
            EXPECT_EQ(t.rows[i].message, t.expected[i].message) << t.name << " row " << i + 1;
            EXPECT_EQ(t.rows[i].handler, t.expected[i].handler) << t.name << " row " << i + 1;
        }
    }
}

// Logs all four arguments, so the test can check they arrive unchanged. The returns 41, 42 and 43
// are distinct, so the dispatch result alone names the handler that ran.
static LRESULT LogFirst(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    char text[96];
    snprintf(text, sizeof text, "first %p 0x%x 0x%x 0x%x", (void*)hwnd, msg, (unsigned)wParam,
             (unsigned)lParam);
    Log(text);
    return 41;
}

static LRESULT LogSecond(HWND, UINT, WPARAM, LPARAM) {
    Log("second");
    return 42;
}

static LRESULT LogOther(HWND, UINT, WPARAM, LPARAM) {
    Log("other");
    return 43;
}

// The table lists WM_APP + 1 twice. The result 41 with only the "first" line logged shows the
// earlier row wins and the later duplicate never runs. The WM_APP + 2 row in front is skipped
// because its message differs.
TEST(Dispatch, TakesTheFirstMatchingRowWithTheArgumentsUnchanged) {
    const MSGMAPENTRY table[] = {
        {WM_APP + 2, LogOther}, {WM_APP + 1, LogFirst}, {WM_APP + 1, LogSecond}};
    HWND hwnd =
        CreateWindowExW(0, L"STATIC", L"dispatch", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_NE(hwnd, nullptr);
    g_log.clear();
    EXPECT_EQ(DispatchMessageTable(table, 3, hwnd, WM_APP + 1, 0x1234, 0x5678), 41);
    char want[96];
    // The expected line is built with the same format as LogFirst, so the handle prints
    // identically on both sides.
    snprintf(want, sizeof want, "first %p 0x%x 0x1234 0x5678", (void*)hwnd, WM_APP + 1);
    EXPECT_TRUE(SequenceIs({want}));

    // Unlisted: the default processing gets the same arguments, here the buffer and its size.
    g_log.clear();
    // The buffer is prefilled, so a copy that did not happen would leave question marks behind.
    wchar_t text[5] = L"????";
    // WM_GETTEXT has no row here, so it goes to default processing with wParam 4. That copies at
    // most 3 characters of "dispatch" plus a terminator and returns 3. The empty log shows no
    // table handler ran.
    EXPECT_EQ(DispatchMessageTable(table, 3, hwnd, WM_GETTEXT, 4, (LPARAM)text), 3);
    EXPECT_STREQ(text, L"dis");
    EXPECT_TRUE(SequenceIs({}));
    DestroyWindow(hwnd);
}

// With wParam 9, default processing copies at most 8 characters plus a terminator and returns 8.
// The first 8 characters matching each window's expected start shows WM_GETTEXT reached it
// unchanged for all three windows.
TEST_F(ProgramWindows, UnlistedMessageReachesDefWindowProcWithTheSameArguments) {
    BuildWindows();
    struct Case {
        const char* window;
        HWND hwnd;
        const wchar_t* start;
    } cases[] = {
        {"main", g_hWndMain, L"ZorvikUn"},
        {"title", g_hWndTitle, L"ZorvikTi"},
        {"item", g_hWndItem, L"ZorvikIt"},
    };
    for (const Case& c : cases) {
        wchar_t text[16];
        lstrcpyW(text, L"unchanged");
        EXPECT_EQ(SendMessageW(c.hwnd, WM_GETTEXT, 9, (LPARAM)text), 8) << c.window;
        EXPECT_STREQ(text, c.start) << c.window;
    }
}

// Installed as g_pfnAnnotate: it is called for each logged message, before the send (returned
// false) and after it. A non-empty result appears in brackets on that log line. On entry to the
// item's WM_DESTROY it reports the background image and the back buffer. After the main window's
// WM_DESTROY it reports the bar, and after its WM_COMMAND or WM_CLOSE whether it still exists.
static std::string CloseState(HWND hwnd, UINT msg, bool returned) {
    if (msg == WM_DESTROY && hwnd == g_hWndItem && !returned)
        return std::string("images ") + (g_hBmpRes[IMG_BACKGROUND] ? "loaded" : "released") +
               ", back buffer " + (g_hBmpScreen ? "kept" : "released");
    if (msg == WM_DESTROY && hwnd == g_hWndMain && returned)
        return std::string("bar ") + (IsWindow(g_hWndMenuBar) ? "shown" : "destroyed");
    if (returned && (msg == WM_COMMAND || msg == WM_CLOSE) && hwnd == g_hWndMain)
        return IsWindow(hwnd) ? "main alive" : "main gone";
    return "";
}

// All three cases expect the same nesting: the command sends WM_CLOSE. Inside it, main, then
// title, then item get WM_DESTROY, and only after all of them do WM_CLOSE and the command return.
// A high word of 1 (wParam 0x19c40) still counts as the back key.
TEST_F(ProgramWindows, BackKeyAndCloseDestroyTheMainWindowFirstThenItsChildren) {
    // The soft key's command, with and without a notification code, and a plain close.
    struct Case {
        UINT msg;
        WPARAM wParam;
        Sequence before;
        Sequence after;
    } cases[] = {
        {WM_COMMAND,
         IDM_BACK,
         {"main WM_COMMAND sent wParam=0x9c40 lParam=0x0", "main WM_CLOSE sent"},
         {"main WM_CLOSE returned 0 [main gone]", "main WM_COMMAND returned 0 [main gone]"}},
        {WM_COMMAND,
         MAKEWPARAM(IDM_BACK, 1),
         {"main WM_COMMAND sent wParam=0x19c40 lParam=0x0", "main WM_CLOSE sent"},
         {"main WM_CLOSE returned 0 [main gone]", "main WM_COMMAND returned 0 [main gone]"}},
        {WM_CLOSE, 0, {"main WM_CLOSE sent"}, {"main WM_CLOSE returned 0 [main gone]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MessageName(c.msg) + " " + std::to_string(c.wParam));
        // The previous case destroyed every window, so the state and the windows are rebuilt each
        // time.
        ResetProgramState();
        BuildWindows();
        ASSERT_TRUE(IsWindow(g_hWndMenuBar));
        Watch(g_hWndMain, "main");
        Watch(g_hWndTitle, "title");
        Watch(g_hWndItem, "item");
        // Only these three messages are logged, so the expected sequence holds nothing else.
        g_watchedMessages = {WM_COMMAND, WM_CLOSE, WM_DESTROY};
        g_pfnAnnotate = CloseState;

        EXPECT_EQ(SendMessageW(g_hWndMain, c.msg, c.wParam, 0), 0);

        Sequence expected = c.before;
        for (const char* line :
             {"main WM_DESTROY sent", "main WM_DESTROY returned 0 [bar destroyed]",
              "title WM_DESTROY sent", "title WM_DESTROY returned 0",
              "item WM_DESTROY sent [images released, back buffer kept]",
              "item WM_DESTROY returned 0"})
            expected.push_back(line);
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_TRUE(SequenceIs(expected));
        EXPECT_EQ(g_hBmpScreen, nullptr);
        EXPECT_EQ(g_hDCScreen, nullptr);
        // The quit message is posted, so it is seen only once the queue is pumped. Its code must
        // be 0.
        PumpMessages();
        EXPECT_TRUE(g_bSawQuit);
        EXPECT_EQ(g_quitCode, 0u);
        CloseProgramWindows();
    }
}

// Names a handle for log lines; any handle other than the three windows prints as "?".
static std::string WindowName(HWND hwnd) {
    return hwnd == g_hWndMain    ? "main"
           : hwnd == g_hWndTitle ? "title"
           : hwnd == g_hWndItem  ? "item"
                                 : "?";
}

// The original import addresses that HookImport returns. The hooks call through them, and the test
// puts them back at its end.
static void* g_pfnEndDialog;
static void* g_pfnDefWindowProcW;

// Logs the call and returns TRUE without calling the saved EndDialog, so the windows stay up for
// the checks that follow.
static BOOL WINAPI LogEndDialog(HWND hwnd, INT_PTR nResult) {
    Log("EndDialog(" + WindowName(hwnd) + ", " + std::to_string(nResult) + ")");
    return TRUE;
}

// Only WM_COMMAND is logged, but every message is forwarded to the saved DefWindowProcW, so
// default processing still happens.
static LRESULT WINAPI LogDefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        char text[96];
        snprintf(text, sizeof text, "DefWindowProcW(%s, WM_COMMAND, 0x%x, 0x%x)",
                 WindowName(hwnd).c_str(), (unsigned)wParam, (unsigned)lParam);
        Log(text);
    }
    return ((LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM))g_pfnDefWindowProcW)(hwnd, msg, wParam,
                                                                               lParam);
}

// Item and title answer IDOK with EndDialog(window, 1) and result 1, ignoring a high word of 5.
// Other commands on them, IDM_BACK included, return 0 and call nothing. The main window passes any
// command but back to DefWindowProcW with wParam and lParam 0x77 unchanged.
TEST_F(ProgramWindows, CommandsOtherThanBackLeaveTheWindowsUp) {
    BuildWindows();
    g_pfnEndDialog = HookImport("user32.dll", "EndDialog", (void*)LogEndDialog);
    g_pfnDefWindowProcW = HookImport("user32.dll", "DefWindowProcW", (void*)LogDefWindowProc);
    // Both hooks must be in place before any case runs.
    ASSERT_TRUE(g_pfnEndDialog && g_pfnDefWindowProcW);
    struct Case {
        HWND hwnd;
        WPARAM wParam;
        LRESULT result;
        Sequence calls;
    } cases[] = {
        {g_hWndItem, IDOK, 1, {"EndDialog(item, 1)"}},
        {g_hWndItem, MAKEWPARAM(IDOK, 5), 1, {"EndDialog(item, 1)"}},
        {g_hWndItem, IDM_BACK, 0, {}},
        {g_hWndItem, 2, 0, {}},
        {g_hWndTitle, IDOK, 1, {"EndDialog(title, 1)"}},
        {g_hWndTitle, IDM_BACK, 0, {}},
        {g_hWndMain, IDOK, 0, {"DefWindowProcW(main, WM_COMMAND, 0x1, 0x77)"}},
        {g_hWndMain, IDM_BACK + 1, 0, {"DefWindowProcW(main, WM_COMMAND, 0x9c41, 0x77)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WindowName(c.hwnd) + " " + std::to_string(c.wParam));
        g_log.clear();
        EXPECT_EQ(SendMessageW(c.hwnd, WM_COMMAND, c.wParam, 0x77), c.result);
        EXPECT_TRUE(SequenceIs(c.calls));
        // Pumping would bring out a posted quit message; none may appear, and all three windows
        // must still exist.
        PumpMessages();
        EXPECT_TRUE(IsWindow(g_hWndMain) && IsWindow(g_hWndTitle) && IsWindow(g_hWndItem));
        EXPECT_FALSE(g_bSawQuit);
    }
    HookImport("user32.dll", "EndDialog", g_pfnEndDialog);
    HookImport("user32.dll", "DefWindowProcW", g_pfnDefWindowProcW);
}

// The value At is expected to report for the pixels PaintRed fills with RGB(255, 0, 0).
static const DWORD RED = 0xFF0000;

// Draws straight through GetDC, so no WM_PAINT or erase is involved and whatever is red afterwards
// came from here.
static void PaintRed(HWND hwnd) {
    HDC hdc = GetDC(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(hdc, &rc, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, hdc);
}

// Every window answers WM_ERASEBKGND with 0 and leaves the red in place at a corner and at the
// centre. The window is at least 11 pixels high, so the point 5,5 lies inside it.
TEST_F(ProgramWindows, EraseBackgroundErasesNothing) {
    BuildWindows();
    for (HWND hwnd : {g_hWndMain, g_hWndTitle, g_hWndItem}) {
        PaintRed(hwnd);
        HDC hdc = GetDC(hwnd);
        EXPECT_EQ(SendMessageW(hwnd, WM_ERASEBKGND, (WPARAM)hdc, 0), 0);
        ReleaseDC(hwnd, hdc);
        Pixels p = ReadWindow(hwnd);
        ASSERT_GT(p.cy, 10);
        EXPECT_EQ(p.At(5, 5), RED);
        EXPECT_EQ(p.At(p.cx / 2, p.cy / 2), RED);
    }
}

TEST_F(ProgramWindows, MainPaintFillsItsClientAreaWhite) {
    BuildWindows();
    // The children are hidden so the samples read the main window's own client area, not theirs.
    ShowWindow(g_hWndTitle, SW_HIDE);
    ShowWindow(g_hWndItem, SW_HIDE);
    PumpMessages();
    PaintRed(g_hWndMain);
    // bErase is FALSE, and UpdateWindow sends WM_PAINT at once, so white at three points comes
    // from the paint handler alone.
    InvalidateRect(g_hWndMain, NULL, FALSE);
    UpdateWindow(g_hWndMain);
    Pixels p = ReadWindow(g_hWndMain);
    ASSERT_GT(p.cy, 10);
    EXPECT_EQ(p.At(5, 5), 0xFFFFFFu);
    EXPECT_EQ(p.At(p.cx / 2, p.cy / 2), 0xFFFFFFu);
    EXPECT_EQ(p.At(p.cx - 5, p.cy - 5), 0xFFFFFFu);
}

// Cases from the rows: inactive gives EnableFlashLight(0). Active with the light on gives
// EnableFlashLight(3) and a degree set by the level: 239 at level 2, 119 at level 0. Active with
// the light off gives 0. A high word of 1 beside WA_CLICKACTIVE still counts as active.
TEST_F(ProgramWindows, ActivationReachesTheItemWindowPostedAfterTheMainHandlerReturned) {
    struct Case {
        WPARAM wParam;
        LPARAM lParam;
        LONG lightOn;
        LONG level;
        Sequence flash;
    } cases[] = {
        {WA_INACTIVE, 0x1234, 1, 1, {"flash EnableFlashLight(0)"}},
        {WA_ACTIVE, 0, 1, 2, {"flash EnableFlashLight(3)", "flash SetFlashLightDegree(239)"}},
        {MAKEWPARAM(WA_CLICKACTIVE, 1),
         0x42,
         1,
         0,
         {"flash EnableFlashLight(3)", "flash SetFlashLightDegree(119)"}},
        {WA_ACTIVE, 0, 0, 1, {"flash EnableFlashLight(0)"}},
    };
    BuildWindows();
    Watch(g_hWndMain, "main");
    Watch(g_hWndItem, "item");
    g_watchedMessages = {WM_ACTIVATE};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wParam) + " light " + std::to_string(c.lightOn));
        // Light and level are set before each send. The check afterwards shows activation leaves
        // g_bLightOn as it was.
        g_bLightOn = c.lightOn;
        g_dwLevel = c.level;
        g_log.clear();
        EXPECT_EQ(SendMessageW(g_hWndMain, WM_ACTIVATE, c.wParam, c.lParam), 0);
        // The item's copy is queued, not sent: it shows up only when the queue is pumped, after
        // the main handler's return is logged.
        PumpMessages();
        char args[64];
        snprintf(args, sizeof args, " wParam=0x%x lParam=0x%x", (unsigned)c.wParam,
                 (unsigned)c.lParam);
        Sequence expected = {std::string("main WM_ACTIVATE sent") + args,
                             "main WM_ACTIVATE returned 0",
                             std::string("item WM_ACTIVATE queued") + args};
        expected.insert(expected.end(), c.flash.begin(), c.flash.end());
        expected.push_back("item WM_ACTIVATE returned 0");
        EXPECT_TRUE(SequenceIs(expected));
        EXPECT_EQ(g_bLightOn, c.lightOn);
    }
}

TEST_F(ProgramWindows, WithoutTheBarTemplateThereIsNoSoftKeyAndCloseStillEndsTheProgram) {
    // An instance without the program's resources: the bar cannot be made.
    g_hInst = GetModuleHandleW(L"cecore.dll");
    ASSERT_NE(g_hInst, nullptr);
    BuildWindows();
    EXPECT_EQ(g_hWndMenuBar, nullptr);
    // Close still destroys the main window, and pumping then finds a quit with code 0.
    SendMessageW(g_hWndMain, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(g_hWndMain));
    PumpMessages();
    EXPECT_TRUE(g_bSawQuit);
    EXPECT_EQ(g_quitCode, 0u);
}

TEST_F(ProgramWindows, MainWindowThatCannotBeCreatedMakesTheStartFail) {
    // A running instance would own that class and window already and spoil the precondition below.
    ASSERT_EQ(FindWindowW(L"ZorvikMainClass", L"Flashlight"), nullptr)
        << "another instance is running";
    // The class name is taken, so the main window's class cannot be registered.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"ZorvikMainClass";
    // Registering the main class first under this module makes InitInstance's own registration
    // fail.
    ASSERT_NE(RegisterClassW(&wc), 0);

    EXPECT_FALSE(InitInstance(GetModuleHandleW(NULL), SW_SHOW));
    // InitInstance sets the instance and loads the title before the failing step, and leaves all
    // three window handles null.
    EXPECT_EQ(g_hInst, GetModuleHandleW(NULL));
    EXPECT_STREQ(g_szTitle, L"Flashlight");
    EXPECT_EQ(g_hWndMain, nullptr);
    EXPECT_EQ(g_hWndTitle, nullptr);
    EXPECT_EQ(g_hWndItem, nullptr);
    // The later steps never ran: their classes were not even registered.
    WNDCLASSW info;
    EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(NULL), L"ZorvikTitleClass", &info));
    EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(NULL), L"ZorvikItemClass", &info));
}

// What the handset shows of each window and what finds it again: class, name, style, parent,
// and the class fields all three share.
TEST_F(ProgramWindows, WindowsAndTheirClassesAreMadeAsTheDeviceShowsThem) {
    BuildWindows();
    HINSTANCE hInst = GetModuleHandleW(NULL);
    HICON hIcon = LoadIconW(hInst, MAKEINTRESOURCEW(IDI_APP));
    ASSERT_NE(hIcon, nullptr);
    struct Case {
        HWND hwnd;
        const wchar_t* cls;
        const wchar_t* name;
        WNDPROC proc;
        DWORD style; // of the bits the program chooses (the handset makes every top-level window a
                     // popup): child or not, visible, frame, disabled
        HWND parent; // the desktop for a top-level window
    } cases[] = {
        {g_hWndMain, L"ZorvikMainClass", TEST_TITLE, MainWndProc, WS_VISIBLE, GetDesktopWindow()},
        {g_hWndTitle, L"ZorvikTitleClass", L"ZorvikTitleWindow", TitleWndProc,
         WS_CHILD | WS_VISIBLE, g_hWndMain},
        {g_hWndItem, L"ZorvikItemClass", L"ZorvikItemWindow", ItemWndProc, WS_CHILD | WS_VISIBLE,
         g_hWndMain},
    };
    // Only these bits are compared, because the handset adds popup style to every top-level
    // window.
    const DWORD CHOSEN_BITS = WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_BORDER | WS_DLGFRAME |
                              WS_THICKFRAME | WS_VSCROLL | WS_HSCROLL | WS_SYSMENU;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cls);
        wchar_t text[64] = {};
        GetClassNameW(c.hwnd, text, 64);
        EXPECT_STREQ(text, c.cls);
        GetWindowTextW(c.hwnd, text, 64);
        EXPECT_STREQ(text, c.name);
        EXPECT_EQ((DWORD)GetWindowLongW(c.hwnd, GWL_STYLE) & CHOSEN_BITS, c.style);
        EXPECT_EQ(GetWindowLongW(c.hwnd, GWL_EXSTYLE) &
                      (WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT),
                  0);
        // GA_PARENT gives the desktop for the top-level main window and the main window for both
        // children.
        EXPECT_EQ(GetAncestor(c.hwnd, GA_PARENT), c.parent);

        WNDCLASSW wc{};
        ASSERT_TRUE(GetClassInfoW(hInst, c.cls, &wc));
        EXPECT_EQ(wc.style, (UINT)(CS_HREDRAW | CS_VREDRAW));
        EXPECT_EQ((void*)wc.lpfnWndProc, (void*)c.proc);
        EXPECT_EQ(wc.cbClsExtra, 0);
        EXPECT_EQ(wc.cbWndExtra, 0);
        EXPECT_EQ(wc.hInstance, hInst);
        EXPECT_EQ(wc.hIcon, hIcon) << "the program's own icon";
        EXPECT_EQ(wc.hCursor, nullptr);
        // Each class has the white stock brush as its background, although the erase handler does
        // nothing with it.
        EXPECT_EQ(wc.hbrBackground, (HBRUSH)GetStockObject(WHITE_BRUSH));
        EXPECT_EQ(wc.lpszMenuName, nullptr);
    }
}

// The bar across the bottom shows the one soft key "Back", owned by the main window.
TEST_F(ProgramWindows, SoftKeyBarShowsBackForTheMainWindow) {
    // The bar must exist and be visible, with text "Back" and the main window as owner.
    BuildWindows();
    ASSERT_TRUE(IsWindow(g_hWndMenuBar));
    EXPECT_TRUE(IsWindowVisible(g_hWndMenuBar));
    wchar_t text[64] = {};
    GetWindowTextW(g_hWndMenuBar, text, 64);
    EXPECT_STREQ(text, L"Back") << "one key, labelled from the string table";
    EXPECT_EQ(GetWindow(g_hWndMenuBar, GW_OWNER), g_hWndMain);
}
