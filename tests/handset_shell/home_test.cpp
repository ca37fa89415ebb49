// The shell program beside the one under test: the home screen takes the foreground and gives
// it back as on the device, the task bar names the program in front, the LED panel shows the
// chip on GPIO 159.
#include <gtest/gtest.h>

#include <string>

#include "gpio_backend.h"
#include "shell_test.h"

static constexpr DWORD SHELL_WAIT_MS = 20000;
static const POINT HOME_SOFT_KEY = {120, 774};
static const POINT PANEL_HOME_BUTTON = {560, 764};
static const POINT PANEL_LED = {560, 130};

static std::wstring TextOf(const wchar_t* shellClass) {
    WCHAR sz[128] = {};
    GetWindowTextW(FindWindowW(shellClass, NULL), sz, 128);
    return sz;
}

static void PressEndKey() {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = VK_F4;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof in[0]);
}

// A finger's time between seeing a window come forward and pressing a key.
static constexpr DWORD FINGER_REACTION_MS = 150;

// Its thread has the window active and has answered a message.
static bool SettledInFront(HWND hwnd) {
    GUITHREADINFO gti = {};
    gti.cbSize = sizeof gti;
    DWORD_PTR result;
    return GetForegroundWindow() == hwnd &&
           GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, NULL), &gti) && gti.hwndActive == hwnd &&
           SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result);
}

// In front as a finger sees it, and still there a finger's reaction later. Wine moves the
// foreground at once, but the window's thread asks X for the focus only when it handles the
// activation, and the request leaves when that thread next waits. A key pressed before then
// brings the home screen, X gives the focus to the late request after it, and Wine, seeing a
// window of its own lose the X focus to another process's, gives the foreground to the desktop.
static bool InFront(HWND hwnd) {
    if (!PumpUntil([&] { return SettledInFront(hwnd); }))
        return false;
    PumpFor(FINGER_REACTION_MS);
    return SettledInFront(hwnd);
}

// A started program that is ended however the test ends: a failed assertion must not leave it
// running, or the test's run waits for it.
struct StartedProgram {
    HANDLE hProcess;
    explicit StartedProgram(const wchar_t* program) : hProcess(Start(program)) {}
    ~StartedProgram() {
        if (!hProcess)
            return;
        EnumWindows(
            [](HWND hwnd, LPARAM lParam) {
                DWORD pid = 0;
                GetWindowThreadProcessId(hwnd, &pid);
                if (pid == (DWORD)lParam && !GetWindow(hwnd, GW_OWNER) && IsWindowVisible(hwnd))
                    PostMessageW(hwnd, WM_CLOSE, 0, 0);
                return TRUE;
            },
            (LPARAM)GetProcessId(hProcess));
        if (ExitCodeAfter(hProcess, 5000) == STILL_ACTIVE)
            TerminateProcess(hProcess, 1);
        CloseHandle(hProcess);
    }
};

class Shell : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(
            PumpUntil([] { return FindWindowW(HS_CLASS_LEDPANEL, NULL) != NULL; }, SHELL_WAIT_MS))
            << "the shell program is not running";
    }
};

TEST_F(Shell, HomeScreenMakesTheProgramInactiveAndGoingBackActiveAgain) {
    struct Way {
        const char* what;
        void (*go)();
        void (*back)();
    };
    const Way ways[] = {
        {"driver commands", [] { HsShell_ShowHome(0); }, [] { HsShell_ReturnFromHome(0); }},
        {"LED panel button, then the home screen's soft key", [] { Tap(PANEL_HOME_BUTTON); },
         [] { Tap(HOME_SOFT_KEY); }},
        {"End key both ways", PressEndKey, PressEndKey},
    };
    HWND hwnd = CreateProgramWindow(L"Torch under test");
    ASSERT_TRUE(hwnd);
    SetForegroundWindow(hwnd);
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        ASSERT_TRUE(PumpUntil([&] { return TextOf(HS_CLASS_TASKBAR) == L"Torch under test"; }));
        RecordLog().clear();

        w.go();
        ASSERT_TRUE(PumpUntil([] { return CountActivations(WA_INACTIVE) > 0; }));
        HWND hwndHome = FindWindowW(HS_CLASS_HOME, NULL);
        EXPECT_EQ(GetForegroundWindow(), hwndHome);
        EXPECT_TRUE(IsAbove(hwndHome, hwnd));
        EXPECT_EQ(RecordLog()[0].lParam, 0) << "the home screen is another process";
        EXPECT_TRUE(PumpUntil([] { return TextOf(HS_CLASS_TASKBAR) == L"Start"; }));

        w.back();
        ASSERT_TRUE(PumpUntil([] { return CountActivations(WA_ACTIVE) > 0; }));
        PumpFor(100);
        ASSERT_EQ(RecordLog().size(), 2u);
        EXPECT_EQ(LOWORD(RecordLog()[0].wParam), WA_INACTIVE);
        EXPECT_EQ(LOWORD(RecordLog()[1].wParam), WA_ACTIVE);
        EXPECT_EQ(GetForegroundWindow(), hwnd);
        EXPECT_FALSE(IsWindowVisible(hwndHome));
    }
    DestroyWindow(hwnd);
}

TEST_F(Shell, EndKeyShowsTheHomeScreenAfterAProgramCameBackWithoutIt) {
    struct Way {
        const char* what;
        bool (*bringBack)(HWND hwndProgram);
    };
    const Way ways[] = {
        {"a second start of the program",
         [](HWND) {
             HANDLE hSecond = Start(L"shell_probe.exe");
             DWORD code = hSecond ? ExitCodeAfter(hSecond, 20000) : STILL_ACTIVE;
             if (hSecond)
                 CloseHandle(hSecond);
             return code == 0;
         }},
        {"another program giving it the foreground",
         [](HWND hwndProgram) {
             return HsSetForegroundWindow((HWND)((ULONG_PTR)hwndProgram | 1)) != FALSE;
         }},
    };
    StartedProgram probe(L"shell_probe.exe");
    ASSERT_TRUE(probe.hProcess);
    HWND hwndProbe = NULL;
    ASSERT_TRUE(
        PumpUntil([&] { return (hwndProbe = FindWindowW(L"HsProbeClass", L"Probe")); }, 20000));
    ASSERT_TRUE(InFront(hwndProbe));
    HWND hwndHome = FindWindowW(HS_CLASS_HOME, NULL);
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        PressEndKey();
        ASSERT_TRUE(InFront(hwndHome));

        ASSERT_TRUE(w.bringBack(hwndProbe));
        ASSERT_TRUE(InFront(hwndProbe));

        PressEndKey();
        EXPECT_TRUE(InFront(hwndHome))
            << "the first End key after the program came back did nothing";
        PressEndKey();
        EXPECT_TRUE(InFront(hwndProbe));
        EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(hwndHome); }));
    }
}

typedef int(WINAPI* PFN_ENABLE)(int);
typedef int(WINAPI* PFN_DEGREE)(unsigned);

static int Brightness(POINT pt) {
    HDC hdcScreen = GetDC(NULL);
    HDC hdc = CreateCompatibleDC(hdcScreen);
    HBITMAP hbm = CreateCompatibleBitmap(hdcScreen, 1, 1);
    HGDIOBJ hOld = SelectObject(hdc, hbm);
    BitBlt(hdc, 0, 0, 1, 1, hdcScreen, pt.x, pt.y, SRCCOPY);
    COLORREF c = GetPixel(hdc, 0, 0);
    SelectObject(hdc, hOld);
    DeleteObject(hbm);
    DeleteDC(hdc);
    ReleaseDC(NULL, hdcScreen);
    return GetRValue(c) + GetGValue(c) + GetBValue(c);
}

TEST_F(Shell, LedPanelBesideTheScreenShowsWhatTheChipDecoded) {
    HWND hwndPanel = FindWindowW(HS_CLASS_LEDPANEL, NULL);
    RECT rc;
    GetWindowRect(hwndPanel, &rc);
    EXPECT_EQ(rc.left, HsGetSystemMetrics(SM_CXSCREEN)) << "outside the program's screen";
    EXPECT_EQ(rc.right - rc.left, HS_LEDPANEL_WIDTH);

    HMODULE hLib = LoadLibraryW(L"ZorvikLib.dll");
    ASSERT_TRUE(hLib);
    PFN_ENABLE enable = (PFN_ENABLE)(void*)GetProcAddress(hLib, "EnableFlashLight");
    PFN_DEGREE degree = (PFN_DEGREE)(void*)GetProcAddress(hLib, "SetFlashLightDegree");
    ASSERT_TRUE(enable && degree);
    const int dark = Brightness(PANEL_LED);

    // The panel is held to what the chip decoded: on a loaded machine a pulse train can be
    // stretched past the chip's shutdown time, and the LED then rightly stays dark.
    struct Step {
        const char* what;
        int mode;      // EnableFlashLight argument, or -1
        unsigned code; // SetFlashLightDegree argument, or 0
    };
    const Step steps[] = {
        {"lit at the middle level", 3, 159},
        {"brighter", -1, 239},
        {"switched off", 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.mode >= 0)
            enable(s.mode);
        if (s.code)
            degree(s.code);
        Sleep(5); // the last train's hold, after which the chip latches
        ChipModel chip;
        GpioBackend_Chip(&chip);
        WCHAR szExpected[64];
        if (chip.ledOn)
            wsprintfW(szExpected, L"LED on, code %d", chip.ledCode);
        else
            lstrcpyW(szExpected, L"LED off");
        EXPECT_TRUE(PumpUntil([&] { return TextOf(HS_CLASS_LEDPANEL) == szExpected; }));
        PumpFor(100);
        if (chip.ledOn)
            EXPECT_GT(Brightness(PANEL_LED), dark + 300);
        else
            EXPECT_LE(Brightness(PANEL_LED), dark + 30);
    }
    FreeLibrary(hLib);
}
