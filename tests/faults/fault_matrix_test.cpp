// The real Zorvik.exe on the handset under faults: broken pictures, missing or failing
// libraries and driver, odd display settings, creation calls that fail, quitting at any moment,
// a crash with the light on. Every run ends gone in time, cleanly, with the LED off.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <memory>
#include <random>

#include "broken_picture.h"
#include "cecore_backend.h"
#include "clk_backend.h"
#include "host_retry.h"
#include "hsshell.h"
#include "program_run.h"

// On the item window: the middle of the power button, and a swipe that turns the dial from the
// middle level to the top one.
static const POINT POWER_BUTTON = {244, 496};
static const POINT SWIPE_FROM = {360, 150};
static const POINT SWIPE_TO = {200, 150};
static const int TOP_LEVEL_CODE = 239;
static const DWORD EXCEPTION_CODE_ACCESS_VIOLATION = 0xC0000005;

class Faults : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RestoreLeftPictures(); }
    void SetUp() override { GpioBackend_Reset(); }
    void TearDown() override { GpioBackend_SetFaults(GPIO_FAULT_NONE); }
};

// Working: the demonstration runs to its end and leaves the LED lit at the middle level, a swipe
// turns the dial and the LED follows, and "Back" closes the program.
static void ExpectWorkingAndQuitsOnBack(ProgramRun& run) {
    HWND hwnd = run.WaitUntilBuilt();
    ASSERT_NE(hwnd, nullptr) << "not built, or ended at start";
    ASSERT_TRUE(WaitFor([] { return LedLitAt(MIDDLE_LEVEL_CODE); }, DEMONSTRATION_TIMEOUT_MS))
        << "the demonstration did not end lit at the middle level";
    // The thread's last step is the LED; the dial takes touches once it has ended.
    Sleep(200);
    SwipeItem(run.Item(), SWIPE_FROM, SWIPE_TO);
    EXPECT_TRUE(WaitFor([] { return LedLitAt(TOP_LEVEL_CODE); }, START_TIMEOUT_MS))
        << "a swipe did not turn the dial to the top level";
    PostMessageW(hwnd, WM_COMMAND, IDM_BACK, 0);
    ExpectEndedCleanly(run);
}

// Runs on, without ever lighting the LED, and closes on "Back".
static void ExpectDarkAndQuitsOnBack(ProgramRun& run) {
    HWND hwnd = run.WaitUntilBuilt();
    ASSERT_NE(hwnd, nullptr) << "not built, or ended at start";
    // Well past the demonstration's end.
    bool lit = WaitFor([] { return Chip().ledOn != 0; }, 7000);
    EXPECT_FALSE(lit) << "the LED lit";
    EXPECT_TRUE(run.Running());
    PostMessageW(hwnd, WM_COMMAND, IDM_BACK, 0);
    ExpectEndedCleanly(run);
}

TEST_F(Faults, EachPictureMissingInTurnStartsDrawsAndQuits) {
    for (const std::wstring& name : AllPictureNames()) {
        SCOPED_TRACE(Narrow(name));
        BrokenPicture broken(name, PICTURE_MISSING);
        ASSERT_TRUE(broken.ok());
        ProgramRun run;
        ASSERT_TRUE(run.Start());
        HWND hwnd = run.WaitUntilBuilt();
        ASSERT_NE(hwnd, nullptr);
        // The first frames of the demonstration are drawn with the picture missing.
        EXPECT_TRUE(
            WaitFor([&] { return run.Traced("SwitchLevelButton: dwStartIdx"); }, START_TIMEOUT_MS));
        PostMessageW(hwnd, WM_COMMAND, IDM_BACK, 0);
        ExpectEndedCleanly(run);
    }
}

TEST_F(Faults, EveryKindOfBrokenPictureLeavesTheProgramWorking) {
    // Background, power button, the middle glow, the middle level's resting frame and the title;
    // each run breaks all five, each in another way, so every picture meets every fault.
    const std::wstring pictures[] = {L"FL_flashlight_background.png", L"FL_power.png",
                                     L"FL_light_level2.png", L"FL_level_009.png", L"FL_title.png"};
    const int TITLE = 4;
    for (int r = 0; r < PICTURE_FAULT_COUNT; r++) {
        std::vector<std::unique_ptr<BrokenPicture>> broken;
        std::string what;
        PictureFault titleFault = PICTURE_MISSING;
        for (int p = 0; p < 5; p++) {
            PictureFault fault = (PictureFault)((p + r) % PICTURE_FAULT_COUNT);
            broken.emplace_back(new BrokenPicture(pictures[p], fault));
            ASSERT_TRUE(broken.back()->ok());
            what += Narrow(pictures[p]) + " " + PictureFaultName(fault) + "; ";
            if (p == TITLE)
                titleFault = fault;
        }
        SCOPED_TRACE(what);
        ProgramRun run;
        ASSERT_TRUE(run.Start());
        // The title bar is as tall as its picture: one taller than the screen leaves the dial
        // no room, so it is never painted and the demonstration never starts.
        if (titleFault == PICTURE_LARGE)
            ExpectDarkAndQuitsOnBack(run);
        else
            ExpectWorkingAndQuitsOnBack(run);
    }
}

TEST_F(Faults, ImageLibraryFailingLeavesThePicturesOutAndTheProgramWorking) {
    std::wstring every;
    for (const std::wstring& name : AllPictureNames())
        every += name + L";";
    struct Case {
        const char* what;
        std::wstring fail;
    } cases[] = {
        {"failing on the power button", L"FL_power.png"},
        {"failing on every picture", every},
    };
    std::wstring dir = RunFolder(L"image-failing", {}, {BinDir() + L"standin\\ovraImage.dll"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        ASSERT_TRUE(run.Start({dir, {L"OVRAIMAGE_FAIL=" + c.fail}, true}));
        ExpectWorkingAndQuitsOnBack(run);
    }
}

TEST_F(Faults, WithoutTheFlashLibraryOrItsVendorLibrariesItRunsDark) {
    struct Case {
        const char* what;
        std::vector<std::wstring> without;
    } cases[] = {
        {"ZorvikLib.dll missing", {L"ZorvikLib.dll"}},
        {"MSM_CLK.dll missing", {L"MSM_CLK.dll"}},
        {"wce_rex.dll missing", {L"wce_rex.dll"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring dir = RunFolder(L"no-" + c.without[0], c.without);
        ProgramRun run;
        ASSERT_TRUE(run.Start({dir, {}, true}));
        ExpectDarkAndQuitsOnBack(run);
    }
}

// The GPIO driver's registration, changed for a run and put back as the handset has it.
struct DriverRegistration {
    HKEY hKey = NULL;
    wchar_t dll[MAX_PATH] = {};
    DriverRegistration() {
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Drivers\\BuiltIn\\GPIO", 0, KEY_ALL_ACCESS, &hKey);
        DWORD cb = sizeof dll;
        RegQueryValueExW(hKey, L"Dll", NULL, NULL, (BYTE*)dll, &cb);
    }
    void SetDll(const wchar_t* name) {
        RegSetValueExW(hKey, L"Dll", 0, REG_SZ, (const BYTE*)name,
                       (DWORD)(wcslen(name) + 1) * sizeof(wchar_t));
    }
    void RemoveDll() { RegDeleteValueW(hKey, L"Dll"); }
    ~DriverRegistration() {
        SetDll(dll);
        RegCloseKey(hKey);
    }
};

TEST_F(Faults, WithoutAWorkingGpioDriverTheLedNeverLightsAndTheProgramRunsOn) {
    struct Case {
        const char* what;
        void (*apply)(DriverRegistration&);
    } cases[] = {
        {"driver not registered", [](DriverRegistration& r) { r.RemoveDll(); }},
        {"driver's library missing",
         [](DriverRegistration& r) { r.SetDll(L"gpio_not_there.dll"); }},
        {"driver refusing every request",
         [](DriverRegistration&) { GpioBackend_SetFaults(GPIO_FAULT_REFUSE_ALL); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        {
            DriverRegistration registration;
            ASSERT_TRUE(registration.hKey);
            ASSERT_TRUE(registration.dll[0]);
            c.apply(registration);
            ASSERT_TRUE(run.Start());
            // The driver is looked up at the first open, at the end of the demonstration.
            ExpectDarkAndQuitsOnBack(run);
        }
        GpioBackend_SetFaults(GPIO_FAULT_NONE);
    }
}

typedef int(WINAPI* PFN_ENABLE)(int);
typedef int(WINAPI* PFN_DEGREE)(unsigned);

TEST_F(Faults, RefusedRequestsKeepEveryWaitOfTheCall) {
    HMODULE hLib = LoadLibraryW(L"ZorvikLib.dll");
    ASSERT_TRUE(hLib);
    PFN_ENABLE enable = (PFN_ENABLE)(void*)GetProcAddress(hLib, "EnableFlashLight");
    PFN_DEGREE degree = (PFN_DEGREE)(void*)GetProcAddress(hLib, "SetFlashLightDegree");
    ASSERT_TRUE(enable && degree);
    GpioBackend_SetFaults(GPIO_FAULT_REFUSE_ALL);
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    long long firstPause = ClkBackend_Calls();
    QueryPerformanceCounter(&t0);
    enable(3);
    degree(MIDDLE_LEVEL_CODE);
    QueryPerformanceCounter(&t1);
    double us = (t1.QuadPart - t0.QuadPart) * 1e6 / f.QuadPart;
    // Ten trains, each with its 500 us hold, and 2 us before each level change of 134 pulses: 90
    // of the switch-on and 44 of code 159 (20, 6, 17, 1).
    const int PULSES = 90 + 44, HOLDS = 6 + 4;
    std::map<long long, int> pauses;
    for (long long i = firstPause; i < ClkBackend_Calls(); i++)
        pauses[ClkBackend_Argument(i)]++;
    EXPECT_EQ(pauses, (std::map<long long, int>{{2, 2 * PULSES}, {500, HOLDS}}));
    EXPECT_GE(us, HOLDS * 500.0 + PULSES * 4.0);
    EXPECT_EQ(GpioBackend_EventCount(), 0) << "a refused request reached the wire";
    EXPECT_EQ(Chip().ledOn, 0);
    FreeLibrary(hLib);
}

// HKLM\Drivers\Display\GPE "LogicalPixelsX", changed for a run and put back as 192.
struct DisplaySetting {
    HKEY hKey = NULL;
    DisplaySetting() {
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Drivers\\Display\\GPE", 0, NULL, 0, KEY_ALL_ACCESS,
                        NULL, &hKey, NULL);
    }
    ~DisplaySetting() {
        DWORD dpi = 192;
        RegSetValueExW(hKey, L"LogicalPixelsX", 0, REG_DWORD, (const BYTE*)&dpi, sizeof dpi);
        RegCloseKey(hKey);
    }
};

TEST_F(Faults, OddDisplaySettingsLeaveTheProgramWorking) {
    struct Case {
        const char* what;
        void (*apply)(HKEY);
        std::vector<std::wstring> env;
    } cases[] = {
        {"LogicalPixelsX absent", [](HKEY k) { RegDeleteValueW(k, L"LogicalPixelsX"); }, {}},
        {"LogicalPixelsX a string",
         [](HKEY k) {
             RegSetValueExW(k, L"LogicalPixelsX", 0, REG_SZ, (const BYTE*)L"192",
                            4 * sizeof(wchar_t));
         },
         {}},
        {"landscape display", [](HKEY) {}, {L"ZORVIK_SCREEN=800x480"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplaySetting setting;
        ASSERT_TRUE(setting.hKey);
        c.apply(setting.hKey);
        ProgramRun run;
        ASSERT_TRUE(run.Start({L"", c.env, false}));
        // At zoom 1 the dial is laid out for another screen: only the light and the close.
        HWND hwnd = run.WaitUntilBuilt();
        ASSERT_NE(hwnd, nullptr);
        EXPECT_TRUE(WaitFor([] { return LedLitAt(MIDDLE_LEVEL_CODE); }, DEMONSTRATION_TIMEOUT_MS))
            << "the demonstration did not end lit";
        PostMessageW(hwnd, WM_COMMAND, IDM_BACK, 0);
        ExpectEndedCleanly(run);
    }
}

TEST_F(Faults, WithoutTheSoftKeyBarItStillClosesOnClose) {
    ProgramRun run;
    ASSERT_TRUE(run.Start({L"", {L"ZORVIK_FAULTS=menubar"}, false}));
    HWND hwnd = run.WaitUntilBuilt();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(run.Window(HS_CLASS_MENUBAR), nullptr);
    EXPECT_TRUE(WaitFor([] { return LedLitAt(MIDDLE_LEVEL_CODE); }, DEMONSTRATION_TIMEOUT_MS));
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    ExpectEndedCleanly(run);
}

TEST_F(Faults, WithoutTheStartUpThreadTheDialStandsDarkAndTakesTouches) {
    ProgramRun run;
    ASSERT_TRUE(run.Start({L"", {L"ZORVIK_FAULTS=thread"}, false}));
    HWND hwnd = run.WaitUntilBuilt();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(WaitFor([] { return Chip().ledOn != 0; }, 6000)) << "lit without the thread";
    TapItem(run.Item(), POWER_BUTTON);
    EXPECT_TRUE(WaitFor([] { return LedLitAt(MIDDLE_LEVEL_CODE); }, START_TIMEOUT_MS))
        << "the power button did not switch the light on";
    PostMessageW(hwnd, WM_COMMAND, IDM_BACK, 0);
    ExpectEndedCleanly(run);
}

TEST_F(Faults, WithoutABackBufferTheProgramClosesItselfDark) {
    ProgramRun run;
    ASSERT_TRUE(run.Start({L"", {L"ZORVIK_FAULTS=bitmap"}, false}));
    ExpectEndedCleanly(run);
    EXPECT_TRUE(run.Traced("OnItemPaint : g_hBmpScreen == NULL"));
    EXPECT_FALSE(run.Traced("SwitchLevelButton")) << "the demonstration started";
}

// How many runs the quitting cases make; ZORVIK_FAULT_QUITS=100 for the full count.
static int QuitRuns() {
    char text[16];
    DWORD n = GetEnvironmentVariableA("ZORVIK_FAULT_QUITS", text, sizeof text);
    int runs = n > 0 && n < sizeof text ? atoi(text) : 0;
    return runs > 0 ? runs : 8;
}

TEST_F(Faults, QuittingAtRandomMomentsOfTheDemonstrationAndOfTurnsEndsClean) {
    std::mt19937 random(0x2A0F);
    const int runs = QuitRuns();
    for (int i = 0; i < runs; i++) {
        // Half of the runs quit during the demonstration, half during a turn; the way out
        // alternates between a close and the soft key's command. (A real tap on "Back" can land
        // on the shell's home screen once the program is gone, which then covers the next run.)
        bool duringTurn = i % 2 == 1;
        bool byBack = (i / 2) % 2 == 1;
        DWORD delayMs = duringTurn ? random() % 450 : random() % 4800;
        SCOPED_TRACE(std::string(duringTurn ? "turn" : "demonstration") +
                     (byBack ? ", Back" : ", close") + " after " + std::to_string(delayMs) +
                     " ms, run " + std::to_string(i));
        GpioBackend_Reset();
        ProgramRun run;
        ASSERT_TRUE(run.Start());
        HWND hwnd = run.WaitUntilBuilt();
        ASSERT_NE(hwnd, nullptr);
        if (duringTurn) {
            ASSERT_TRUE(
                WaitFor([] { return LedLitAt(MIDDLE_LEVEL_CODE); }, DEMONSTRATION_TIMEOUT_MS));
            Sleep(200);
            SwipeItem(run.Item(), SWIPE_FROM, SWIPE_TO);
        } else {
            ASSERT_TRUE(WaitFor([&] { return run.Traced("SwitchLevelButton"); }, START_TIMEOUT_MS));
        }
        Sleep(delayMs);
        if (byBack)
            PostMessageW(hwnd, WM_COMMAND, IDM_BACK, 0);
        else
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        ExpectEndedCleanly(run);
    }
}

TEST_F(Faults, ACrashWithTheLightOnLeavesTheLedOff) {
    HANDLE hCrash = CreateEventW(NULL, TRUE, FALSE, HS_CRASH_EVENT);
    ASSERT_TRUE(hCrash);
    ResetEvent(hCrash);
    ProgramRun run;
    ASSERT_TRUE(run.Start({L"", {L"ZORVIK_FAULTS=crash"}, false}));
    ASSERT_NE(run.WaitUntilBuilt(), nullptr);
    ASSERT_TRUE(WaitFor([] { return LedLitAt(MIDDLE_LEVEL_CODE); }, DEMONSTRATION_TIMEOUT_MS));
    SetEvent(hCrash);
    ExpectEndedCleanly(run, EXCEPTION_CODE_ACCESS_VIOLATION);
    ResetEvent(hCrash);
    CloseHandle(hCrash);
}

// Run by the handset's own check: a program that ends with the LED lit, or switched off.
int main(int argc, char** argv) {
    if (argc == 2 && (!strcmp(argv[1], "--leave-lit") || !strcmp(argv[1], "--leave-off"))) {
        HMODULE hLib = LoadLibraryW(L"ZorvikLib.dll");
        PFN_ENABLE enable =
            hLib ? (PFN_ENABLE)(void*)GetProcAddress(hLib, "EnableFlashLight") : NULL;
        if (!enable)
            return 1;
        enable(3);
        if (!strcmp(argv[1], "--leave-off"))
            enable(0);
        return 0;
    }
    return RunTestsRetryingHostStalls(argc, argv);
}
