// The simulated screen: its size, the turn back to portrait and the setting change after it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "cecore_backend.h"

// What one window heard of setting changes.
struct Heard {
    // Incremented with InterlockedIncrement because OtherThread's window counts on its own thread
    // while the test thread polls this field.
    LONG count = 0;
    WPARAM wParam = 0;
    int cxSeen = 0, cySeen = 0; // the screen as the window saw it while handling the message
};

static LRESULT CALLBACK ListeningProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The pointer is null until CreateListener sets it after creation, so messages sent while the
    // window is created are ignored.
    Heard* heard = (Heard*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    if (msg == WM_SETTINGCHANGE && heard) {
        InterlockedIncrement(&heard->count);
        heard->wParam = wParam;
        // Read during handling, so a test can tell whether the screen had already turned when the
        // message arrived.
        heard->cxSeen = HsGetSystemMetrics(SM_CXSCREEN);
        heard->cySeen = HsGetSystemMetrics(SM_CYSCREEN);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

static HWND CreateListener(Heard* heard, HWND parent) {
    // The class is registered once; later calls, including the one from OtherThread, create
    // windows of it by name.
    static ATOM s_class;
    if (!s_class) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ListeningProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = L"HsDisplayTestListener";
        s_class = RegisterClassW(&wc);
    }
    // With a parent the window is a child, otherwise a top-level popup; the broadcast test relies
    // on that difference.
    HWND hwnd = CreateWindowExW(0, L"HsDisplayTestListener", L"", parent ? WS_CHILD : WS_POPUP, 0,
                                0, 10, 10, parent, NULL, GetModuleHandleW(NULL), NULL);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)heard);
    return hwnd;
}

// Only size, fields and orientation are set. A smaller size lets a case claim a short record: 64
// bytes covers only dmDeviceName, not dmDisplayOrientation.
static DEVMODEW Request(DWORD fields, DWORD orientation, WORD size = sizeof(DEVMODEW)) {
    DEVMODEW dm;
    ZeroMemory(&dm, sizeof dm);
    dm.dmSize = size;
    dm.dmFields = fields;
    dm.dmDisplayOrientation = orientation;
    return dm;
}

static void ExpectScreen(int cx, int cy) {
    EXPECT_EQ(HsGetSystemMetrics(SM_CXSCREEN), cx);
    EXPECT_EQ(HsGetSystemMetrics(SM_CYSCREEN), cy);
}

// Resetting the screen before and after each test keeps the size, the request count and the last
// orientation from leaking into the next test.
class Screen : public ::testing::Test {
  protected:
    Heard heard;
    HWND hwnd = NULL;
    void SetUp() override {
        HsBackend_ResetScreen();
        hwnd = CreateListener(&heard, NULL);
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override {
        DestroyWindow(hwnd);
        HsBackend_ResetScreen();
    }
};

// ctest runs this program both as the launcher starts it and with --landscape.
TEST_F(Screen, StartsAtTheSizeTheLauncherChose) {
    const char* env = getenv("ZORVIK_SCREEN");
    ASSERT_NE(env, nullptr);
    // The launcher sets ZORVIK_SCREEN; "800x480" means landscape, and any other value is expected
    // to start as 480x800.
    if (std::string(env) == "800x480")
        ExpectScreen(800, 480);
    else
        ExpectScreen(480, 800);
    HsBackend_SetScreen(600, 600);
    ExpectScreen(600, 600);
    // A size set by the test does not count as an orientation request, so after the reset both
    // counters are back to their empty values.
    HsBackend_ResetScreen();
    EXPECT_EQ(HsBackend_OrientationRequests(), 0);
    EXPECT_EQ(HsBackend_LastOrientation(), HS_NO_ORIENTATION);
}

// A request is counted even when the screen stays put, but the screen turns and the message is
// sent only when width exceeds height. For example, 801x800 becomes 800x801, while 480x800 and the
// square 480x480 are left unchanged with no message.
TEST_F(Screen, RotationZeroTurnsOnlyALandscapeScreen) {
    struct Case {
        int cx, cy;
        WORD dmSize;
        int cxAfter, cyAfter;
        LONG messages;
    } cases[] = {
        {800, 480, sizeof(DEVMODEW), 480, 800, 1},
        {800, 480, 192, 480, 800, 1}, // the record's size on the device
        {801, 800, sizeof(DEVMODEW), 800, 801, 1},
        {480, 800, sizeof(DEVMODEW), 480, 800, 0},
        {480, 480, sizeof(DEVMODEW), 480, 480, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "x" << c.cy << " dmSize " << c.dmSize);
        // Each case resets first, so the request count starts at zero and one call is expected to
        // make it 1.
        HsBackend_ResetScreen();
        HsBackend_SetScreen(c.cx, c.cy);
        heard = Heard{};
        DEVMODEW dm = Request(DM_DISPLAYORIENTATION, DMDO_DEFAULT, c.dmSize);
        EXPECT_EQ(HsChangeDisplaySettingsEx(NULL, &dm, NULL, 0, NULL), DISP_CHANGE_SUCCESSFUL);
        ExpectScreen(c.cxAfter, c.cyAfter);
        EXPECT_EQ(HsBackend_OrientationRequests(), 1);
        EXPECT_EQ(HsBackend_LastOrientation(), (DWORD)DMDO_DEFAULT);
        EXPECT_EQ(heard.count, c.messages);
    }
}

// A refused request still counts when it carries a readable orientation (a turn, a size change, a
// named display or CDS_TEST). It does not count when it has no DM_DISPLAYORIENTATION field, a
// record too short to hold one, or no record at all.
TEST_F(Screen, RefusedRequestsChangeNothing) {
    struct Case {
        const char* what;
        const wchar_t* device;
        bool devmode;
        DEVMODEW dm;
        DWORD flags;
        LONG result;
        LONG recorded;
    } cases[] = {
        {"quarter turn", NULL, true, Request(DM_DISPLAYORIENTATION, DMDO_90), 0,
         DISP_CHANGE_BADMODE, 1},
        {"half turn", NULL, true, Request(DM_DISPLAYORIENTATION, DMDO_180), 0, DISP_CHANGE_BADMODE,
         1},
        {"orientation with a new size", NULL, true,
         Request(DM_DISPLAYORIENTATION | DM_PELSWIDTH | DM_PELSHEIGHT, DMDO_DEFAULT), 0,
         DISP_CHANGE_BADMODE, 1},
        {"a named display", L"\\\\.\\DISPLAY1", true, Request(DM_DISPLAYORIENTATION, DMDO_DEFAULT),
         0, DISP_CHANGE_BADPARAM, 1},
        {"a test only", NULL, true, Request(DM_DISPLAYORIENTATION, DMDO_DEFAULT), CDS_TEST,
         DISP_CHANGE_BADFLAGS, 1},
        {"a size, no orientation", NULL, true, Request(DM_PELSWIDTH | DM_PELSHEIGHT, 0), 0,
         DISP_CHANGE_BADMODE, 0},
        {"a record too short to hold an orientation", NULL, true,
         Request(DM_DISPLAYORIENTATION, DMDO_DEFAULT, 64), 0, DISP_CHANGE_BADMODE, 0},
        {"no record", NULL, false, {}, 0, DISP_CHANGE_BADMODE, 0},
    };
    // Not const, because &c.dm is passed as a non-const DEVMODEW pointer.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        HsBackend_ResetScreen();
        HsBackend_SetScreen(800, 480);
        heard = Heard{};
        EXPECT_EQ(
            HsChangeDisplaySettingsEx(c.device, c.devmode ? &c.dm : NULL, NULL, c.flags, NULL),
            c.result);
        ExpectScreen(800, 480);
        EXPECT_EQ(HsBackend_OrientationRequests(), c.recorded);
        EXPECT_EQ(HsBackend_LastOrientation(),
                  c.recorded ? c.dm.dmDisplayOrientation : HS_NO_ORIENTATION);
        EXPECT_EQ(heard.count, 0);
    }
}

// There is no reset between turns, so the count and the messages heard add up to 1, 2 and 3.
// SetScreen restores landscape each time so that every call is a real turn.
TEST_F(Screen, EveryTurnIsCountedAndAnnounced) {
    DEVMODEW dm = Request(DM_DISPLAYORIENTATION, DMDO_DEFAULT);
    for (LONG turn = 1; turn <= 3; turn++) {
        HsBackend_SetScreen(800, 480);
        EXPECT_EQ(HsChangeDisplaySettingsEx(NULL, &dm, NULL, 0, NULL), DISP_CHANGE_SUCCESSFUL);
        EXPECT_EQ(HsBackend_OrientationRequests(), turn);
        EXPECT_EQ(heard.count, turn);
    }
    ExpectScreen(480, 800);
}

// A top-level window on another thread, pumping its own messages.
struct OtherThread {
    Heard heard;
    // Manual-reset and unsignaled; Start waits on it so the window exists before the turn is
    // broadcast.
    HANDLE hReady = CreateEventW(NULL, TRUE, FALSE, NULL);
    DWORD threadId = 0;
    HANDLE hThread = NULL;
    static DWORD WINAPI Run(LPVOID pv) {
        OtherThread* t = (OtherThread*)pv;
        HWND hwnd = CreateListener(&t->heard, NULL);
        SetEvent(t->hReady);
        MSG msg;
        // GetMessageW returns 0 on WM_QUIT and -1 on error; either ends the loop and destroys the
        // window.
        while (GetMessageW(&msg, NULL, 0, 0) > 0)
            DispatchMessageW(&msg);
        DestroyWindow(hwnd);
        return 0;
    }
    void Start() {
        hThread = CreateThread(NULL, 0, Run, this, 0, &threadId);
        WaitForSingleObject(hReady, 10000);
    }
    void Stop() {
        // WM_QUIT is posted to the thread, not to a window, because GetMessageW reads every
        // message of the thread. Nothing else closes these handles, so each Start needs a Stop.
        PostThreadMessageW(threadId, WM_QUIT, 0, 0);
        WaitForSingleObject(hThread, 10000);
        CloseHandle(hThread);
        CloseHandle(hReady);
    }
};

TEST_F(Screen, SettingChangeReachesTheTopLevelWindowsOfTheProgramAfterTheTurn) {
    Heard childHeard;
    HWND child = CreateListener(&childHeard, hwnd);
    ASSERT_NE(child, nullptr);
    OtherThread other;
    other.Start();

    HsBackend_SetScreen(800, 480);
    DEVMODEW dm = Request(DM_DISPLAYORIENTATION, DMDO_DEFAULT);
    ASSERT_EQ(HsChangeDisplaySettingsEx(NULL, &dm, NULL, 0, NULL), DISP_CHANGE_SUCCESSFUL);

    // This thread's window has handled it before the call returns, and already sees portrait.
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(heard.wParam, (WPARAM)SETTINGCHANGE_RESET);
    EXPECT_EQ(heard.cxSeen, 480);
    EXPECT_EQ(heard.cySeen, 800);
    // A child window hears nothing; only top-level windows are told.
    EXPECT_EQ(childHeard.count, 0);
    // The other thread's window handles the message on its own thread, possibly after the call
    // returns, so the test polls for up to ten seconds in 10 ms steps.
    for (int waited = 0; other.heard.count == 0 && waited < 10000; waited += 10)
        Sleep(10);
    EXPECT_EQ(other.heard.count, 1);
    // The other window also sees the portrait width, so the turn happens before the message is
    // sent to any window.
    EXPECT_EQ(other.heard.cxSeen, 480);
    other.Stop();
}
