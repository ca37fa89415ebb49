// SHCreateMenuBar: the soft-key bar from the owner's template, real taps on its keys, the
// activation it passes to its owner, and the calls that must fail without leaving a bar behind.
#include <gtest/gtest.h>

#include "shell_resources.h"
#include "shell_test.h"

// Zoom 2 on the 480 x 800 screen: the bar is the bottom 52 pixels, one slot per half.
static const RECT SOFT_KEY_BAR = {0, 748, 480, 800};
// Middle of each half of SOFT_KEY_BAR: x 120 halves 0..240, x 360 halves 240..480, and y 774
// halves 748..800.
static const POINT LEFT_KEY = {120, 774};
static const POINT RIGHT_KEY = {360, 774};

// Each test gets a fresh owner from CreateProgramWindow, a recording window, so the WM_COMMAND and
// WM_ACTIVATE it receives land in RecordLog.
class MenuBar : public ::testing::Test {
  protected:
    HWND hwndOwner = NULL;
    void SetUp() override {
        // The log and the command hook are process-wide statics, so clearing them keeps one test's
        // records and hook (such as the one that destroys its owner) out of the next.
        RecordLog().clear();
        OnRecordedCommand() = nullptr;
        hwndOwner = CreateProgramWindow();
        ASSERT_TRUE(hwndOwner);
        // The owner starts in the foreground, and 50 ms of pumping lets its creation and
        // activation messages be handled before the test runs.
        SetForegroundWindow(hwndOwner);
        PumpFor(50);
    }
    void TearDown() override {
        // A test may already have destroyed the owner, and its bar with it.
        if (IsWindow(hwndOwner))
            DestroyWindow(hwndOwner);
        PumpMessages();
    }
    // Builds a valid request for this fixture's owner, which a case can then spoil one field at a
    // time; size 36 is accepted here, while 12 is refused.
    SHMENUBARINFO Info(UINT nToolBarId, DWORD dwFlags = SHCMBF_HIDESIPBUTTON) {
        SHMENUBARINFO mbi = {};
        mbi.cbSize = 36;
        mbi.hwndParent = hwndOwner;
        mbi.dwFlags = dwFlags;
        mbi.nToolBarId = nToolBarId;
        mbi.hInstRes = GetModuleHandleW(NULL);
        return mbi;
    }
    // Returns the new bar, or NULL after a failed call already reported by EXPECT_TRUE; the 50 ms
    // pump lets the bar be shown and placed before it is measured.
    HWND Create(UINT nToolBarId) {
        SHMENUBARINFO mbi = Info(nToolBarId);
        EXPECT_TRUE(SHCreateMenuBar(&mbi));
        PumpFor(50);
        return mbi.hwndMB;
    }
    // Returns the low word of the first WM_COMMAND recorded within 300 ms of the swipe, or 0 when
    // none arrives; 0 lies below every IDM_ id, so it can mean nothing sent.
    WORD CommandAfter(POINT down, POINT up) {
        RecordLog().clear();
        Swipe(down, up);
        PumpUntil([] { return Received(WM_COMMAND); }, 300);
        for (const Recorded& r : RecordLog())
            if (r.message == WM_COMMAND)
                return LOWORD(r.wParam);
        return 0;
    }
};

TEST_F(MenuBar, BackKeyTapSendsItsCommandAndLeavesTheOwnerActive) {
    HWND hwndBar = Create(IDR_ONE_KEY);
    ASSERT_TRUE(hwndBar);
    RECT rc;
    GetWindowRect(hwndBar, &rc);
    EXPECT_TRUE(EqualRect(&rc, &SOFT_KEY_BAR));
    EXPECT_TRUE(IsWindowVisible(hwndBar));
    // The bar is owned by the program window rather than being its child.
    EXPECT_EQ(GetWindow(hwndBar, GW_OWNER), hwndOwner);
    WCHAR szText[32] = {};
    GetWindowTextW(hwndBar, szText, 32);
    EXPECT_STREQ(szText, L"Back");

    EXPECT_EQ(CommandAfter(LEFT_KEY, LEFT_KEY), IDM_PROBE_BACK);
    // CommandAfter cleared the log first, so any WA_INACTIVE here would come from the tap moving
    // the activation away from the owner.
    EXPECT_EQ(CountActivations(WA_INACTIVE), 0);
    EXPECT_EQ(GetForegroundWindow(), hwndOwner);
}

// A notification-like window: takes the foreground on the thread that makes it, then goes away,
// hidden first or destroyed at once, when hGo is set.
struct FocusTaker {
    bool bHide;
    // A manual-reset event. When it is created already set, TakeFocusThenGo can run on the
    // caller's own thread without blocking, because that thread could not set the event while
    // inside the call.
    HANDLE hGo;
};

// Pumps its own thread's messages while it waits, so the popup it made can take and lose the
// activation.
static DWORD WINAPI TakeFocusThenGo(void* p) {
    const FocusTaker* t = static_cast<const FocusTaker*>(p);
    HWND hwnd = CreateWindowExW(0, L"STATIC", L"Notification", WS_POPUP | WS_VISIBLE, 40, 300, 400,
                                200, NULL, NULL, NULL, NULL);
    SetForegroundWindow(hwnd);
    // INFINITE never times out here: GetTickCount() - start can't exceed 0xFFFFFFFF, so only hGo
    // ends the wait.
    PumpUntil([&] { return WaitForSingleObject(t->hGo, 0) == WAIT_OBJECT_0; }, INFINITE);
    if (t->bHide)
        ShowWindow(hwnd, SW_HIDE);
    DestroyWindow(hwnd);
    return 0;
}

TEST_F(MenuBar, WindowThatHadTheFocusGoingAwayReactivatesTheOwnerNotTheBar) {
    struct Case {
        const char* what;
        bool bOtherThread; // its own thread, as another program's window would be
        bool bHide;
    };
    const Case cases[] = {
        {"destroyed, made by the owner's thread", false, false},
        {"hidden, made by the owner's thread", false, true},
        {"destroyed, made by another thread", true, false},
        {"hidden, made by another thread", true, true},
    };
    HWND hwndBar = Create(IDR_ONE_KEY);
    ASSERT_TRUE(hwndBar);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetForegroundWindow(hwndOwner);
        PumpFor(50);
        RecordLog().clear();
        FocusTaker taker = {c.bHide, CreateEventW(NULL, TRUE, !c.bOtherThread, NULL)};
        if (c.bOtherThread) {
            HANDLE hThread = CreateThread(NULL, 0, TakeFocusThenGo, &taker, 0, NULL);
            ASSERT_TRUE(hThread);
            // The owner's WA_INACTIVE proves the other thread's window really took the foreground
            // before it is told to go.
            EXPECT_TRUE(PumpUntil([] { return CountActivations(WA_INACTIVE) > 0; }));
            SetEvent(taker.hGo);
            // Keeps pumping while the thread ends, so activation messages caused by its window
            // leaving are handled on this thread meanwhile.
            while (MsgWaitForMultipleObjects(1, &hThread, FALSE, INFINITE, QS_ALLINPUT) !=
                   WAIT_OBJECT_0)
                PumpMessages();
            CloseHandle(hThread);
        } else {
            TakeFocusThenGo(&taker);
        }
        CloseHandle(taker.hGo);
        // Exactly one, because a second WA_INACTIVE would mean the owner lost the activation again
        // after the notification left.
        EXPECT_EQ(CountActivations(WA_INACTIVE), 1) << "the notification never had the focus";
        EXPECT_TRUE(PumpUntil([] { return CountActivations(WA_ACTIVE) > 0; }, 2000))
            << "the owner never got WA_ACTIVE back";
        // The extra 100 ms lets a late deactivation arrive, for example one that hands the
        // activation to the bar; it would then be the last record instead of WA_ACTIVE.
        PumpFor(100);
        EXPECT_EQ(LOWORD(RecordLog().back().wParam), WA_ACTIVE) << "the owner's last activation";
        EXPECT_NE(GetActiveWindow(), hwndBar) << "the soft-key bar kept the activation";
        EXPECT_EQ(GetForegroundWindow(), hwndOwner);
        EXPECT_EQ(GetActiveWindow(), hwndOwner);
        EXPECT_EQ(GetFocus(), hwndOwner);
    }
}

TEST_F(MenuBar, OnlyAPressAndReleaseOnOneEnabledKeySendsItsCommand) {
    struct Case {
        const char* what;
        UINT nTemplate;
        POINT down, up;
        WORD wCommand; // 0: nothing is sent
    };
    // The last case presses x 239, the left half's rightmost column, on y 799, the bar's bottom
    // row, since SOFT_KEY_BAR's right and bottom edges are exclusive.
    const Case cases[] = {
        {"one key: tap on the empty right half", IDR_ONE_KEY, RIGHT_KEY, RIGHT_KEY, 0},
        {"one key: press on it, slide off the bar", IDR_ONE_KEY, LEFT_KEY, {120, 600}, 0},
        {"one key: press on it, slide to the other half", IDR_ONE_KEY, LEFT_KEY, RIGHT_KEY, 0},
        {"one key: press beside it, slide onto it", IDR_ONE_KEY, RIGHT_KEY, LEFT_KEY, 0},
        {"two keys: tap on the left one", IDR_TWO_KEYS, LEFT_KEY, LEFT_KEY, IDM_LEFT},
        {"two keys: tap on the disabled right one", IDR_TWO_KEYS, RIGHT_KEY, RIGHT_KEY, 0},
        {"one key: tap on its edge pixel", IDR_ONE_KEY, {239, 799}, {239, 799}, IDM_PROBE_BACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh bar per case, destroyed at its end, so templates can differ and only one bar
        // exists at a time.
        HWND hwndBar = Create(c.nTemplate);
        ASSERT_TRUE(hwndBar);
        EXPECT_EQ(CommandAfter(c.down, c.up), c.wCommand);
        DestroyWindow(hwndBar);
    }
}

TEST_F(MenuBar, BackThatDestroysItsOwnerTakesTheBarWithIt) {
    HWND hwndBar = Create(IDR_ONE_KEY);
    ASSERT_TRUE(hwndBar);
    // The owner is destroyed from inside its own WM_COMMAND, and the owned bar must vanish with
    // it; SetUp of the next test resets this hook.
    OnRecordedCommand() = [](HWND hwnd, WPARAM) { DestroyWindow(hwnd); };
    EXPECT_EQ(CommandAfter(LEFT_KEY, LEFT_KEY), IDM_PROBE_BACK);
    EXPECT_FALSE(IsWindow(hwndOwner));
    EXPECT_FALSE(IsWindow(hwndBar));
}

TEST_F(MenuBar, BadRequestsFailWithoutABar) {
    struct Case {
        const char* what;
        void (*spoil)(SHMENUBARINFO*);
    };
    const Case cases[] = {
        {"no such template", [](SHMENUBARINFO* p) { p->nToolBarId = IDR_MISSING; }},
        {"template shorter than its key count",
         [](SHMENUBARINFO* p) { p->nToolBarId = IDR_TRUNCATED; }},
        {"template looked up in a module without it",
         [](SHMENUBARINFO* p) { p->hInstRes = GetModuleHandleW(L"kernel32.dll"); }},
        {"record size unknown", [](SHMENUBARINFO* p) { p->cbSize = 12; }},
        {"no owner", [](SHMENUBARINFO* p) { p->hwndParent = NULL; }},
        {"owner already gone",
         [](SHMENUBARINFO* p) {
             // Creating and destroying a window yields a handle that names no window.
             HWND hwnd =
                 CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
             DestroyWindow(hwnd);
             p->hwndParent = hwnd;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SHMENUBARINFO mbi = Info(IDR_ONE_KEY);
        // A non-null start value, so the check below proves a failed call writes NULL instead of
        // leaving the field alone.
        mbi.hwndMB = (HWND)(ULONG_PTR)1;
        c.spoil(&mbi);
        EXPECT_FALSE(SHCreateMenuBar(&mbi));
        EXPECT_EQ(mbi.hwndMB, (HWND)NULL);
        // No bar of the shell's class may be left behind, hidden or not; the fixture itself
        // creates none.
        EXPECT_FALSE(FindWindowW(HS_CLASS_MENUBAR, NULL));
    }
    EXPECT_FALSE(SHCreateMenuBar(NULL));
}

TEST_F(MenuBar, FlagsMakeAnEmptyOrAHiddenBar) {
    // With SHCMBF_EMPTYBAR even the missing template id gives a visible bar, and a tap on its left
    // half sends nothing.
    SHMENUBARINFO empty = Info(IDR_MISSING, SHCMBF_EMPTYBAR);
    ASSERT_TRUE(SHCreateMenuBar(&empty));
    EXPECT_TRUE(IsWindowVisible(empty.hwndMB));
    EXPECT_EQ(CommandAfter(LEFT_KEY, LEFT_KEY), 0);

    // SHCMBF_HIDDEN makes a bar that exists but is not shown.
    SHMENUBARINFO hidden = Info(IDR_ONE_KEY, SHCMBF_HIDDEN);
    ASSERT_TRUE(SHCreateMenuBar(&hidden));
    EXPECT_TRUE(IsWindow(hidden.hwndMB));
    EXPECT_FALSE(IsWindowVisible(hidden.hwndMB));
}
