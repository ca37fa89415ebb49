// The program's life: binding the image and flash libraries, the single instance, the timed
// start-up steps, the message loop, and the teardown that leaves the LED off.
#include "entry.h"

#include "appwindows.h"
#include "crash.h"
#include "imageset.h"
#include "resource.h"
#include "settings.h"
#include "startup.h"
#include "title.h"
#include "torch.h"
#include "trace.h"

HMODULE g_hImageLib = NULL;
HMODULE g_hFlashLib = NULL;

static const WCHAR g_szMainClass[] = L"ZorvikMainClass";
static const int TITLE_CHARS = 260;
static const int FLASH_MODE_OFF = 0;

// GetProcAddressW hands back a generic entry; each export's real type is known by its name.
typedef void (*PFN_ENTRY)();
static PFN_ENTRY BindEntry(HMODULE hModule, LPCWSTR pszName) {
    return (PFN_ENTRY)GetProcAddressW(hModule, pszName);
}

void BindLibraries() {
    if (!g_hImageLib) {
        g_hImageLib = LoadLibraryW(L"ovraImage.dll");
        g_pfnLoadImage =
            g_hImageLib ? (PFN_LOADIMAGE)BindEntry(g_hImageLib, L"ovraLoadImageFromFile") : NULL;
    }
    if (!g_hFlashLib) {
        g_hFlashLib = LoadLibraryW(L"ZorvikLib.dll");
        if (!g_hFlashLib)
            return;
        PFN_ENABLEFLASHLIGHT pfnEnable =
            (PFN_ENABLEFLASHLIGHT)BindEntry(g_hFlashLib, L"EnableFlashLight");
        PFN_SETFLASHLIGHTDEGREE pfnDegree =
            (PFN_SETFLASHLIGHTDEGREE)BindEntry(g_hFlashLib, L"SetFlashLightDegree");
        // Half a library could switch the LED on at a brightness nobody chose: without both
        // entries the program runs without the light.
        if (!pfnEnable || !pfnDegree) {
            FreeLibrary(g_hFlashLib);
            g_hFlashLib = NULL;
            return;
        }
        g_pfnEnableFlashLight = pfnEnable;
        g_pfnSetFlashLightDegree = pfnDegree;
        pfnEnable(FLASH_MODE_OFF);
    }
}

void ReleaseLibraries() {
    // The message loop can end before the main window closed; the demonstration must not draw
    // or call the flash library past this point either way.
    StopStartupSequence();
    if (g_hImageLib) {
        g_pfnLoadImage = NULL;
        FreeLibrary(g_hImageLib);
        g_hImageLib = NULL;
    }
    if (g_hFlashLib) {
        PFN_ENABLEFLASHLIGHT pfnEnable = g_pfnEnableFlashLight;
        pfnEnable(FLASH_MODE_OFF);
        // Cleared before the release, so nothing can call into a library that is gone.
        g_pfnEnableFlashLight = NULL;
        g_pfnSetFlashLightDegree = NULL;
        FreeLibrary(g_hFlashLib);
        g_hFlashLib = NULL;
    }
}

BOOL InitInstance(HINSTANCE hInstance, int nCmdShow) {
    g_hInst = hInstance;
    LoadStringW(hInstance, IDS_TITLE, g_szTitle, TITLE_CHARS);

    HWND hWndRunning = FindWindowW(g_szMainClass, g_szTitle);
    if (hWndRunning) {
        SetForegroundWindow((HWND)((ULONG_PTR)hWndRunning | 1));
        return FALSE;
    }

    BOOL bMainWindow = FALSE;
    TRACE_TICKCOUNT(L"GetSettings", GetSettings());
    TRACE_TICKCOUNT(L"CreateMainWindow", bMainWindow = CreateMainWindow(g_hInst));
    // Without the main window nothing could ever end the message loop.
    if (!bMainWindow)
        return FALSE;
    TRACE_TICKCOUNT(L"CreateTitleWindow", CreateTitleWindow(g_hInst));
    TRACE_TICKCOUNT(L"CreateItemWindow", CreateItemWindow(g_hInst));

    HWND windows[] = {g_hWndMain, g_hWndTitle, g_hWndItem};
    for (DWORD i = 0; i < ARRAYSIZE(windows); i++) {
        HWND hwnd = windows[i];
        if (!hwnd)
            continue;
        ShowWindow(hwnd, nCmdShow);
        UpdateWindow(hwnd);
    }
    return TRUE;
}

static DWORD RunMessageLoop(LPVOID pvMsg) {
    MSG* pMsg = (MSG*)pvMsg;
    while (GetMessageW(pMsg, NULL, 0, 0) > 0) {
        TranslateMessage(pMsg);
        DispatchMessageW(pMsg);
    }
    return 0;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPCMDLINE, int nCmdShow) {
    BindLibraries();
    InstallCrashHandler();
    if (!InitInstance(hInstance, nCmdShow))
        return 0;
    MSG msg;
    msg.wParam = 0;
    RunCrashGuarded(RunMessageLoop, &msg);
    ReleaseLibraries();
    return (int)msg.wParam;
}
