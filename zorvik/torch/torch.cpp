// Torch state and light control. The LED shines at the level exactly while the program is the
// active one and the light is on. Every completed paint, every activation change and the end of
// the start-up demonstration bring it in line; nothing remembers what was last sent, so each of
// those sends the whole set-up again.
#include "oncelock.h"
#include "torch.h"

volatile LONG g_bLightOn = 0;
volatile LONG g_dwLevel = 1;
volatile LONG g_bBusy = 0;
volatile LONG g_bFirstPaint = 1;
volatile LONG g_bActive = 1;
const DWORD g_dwLevelFrame[3] = {0, 9, 20};

PFN_ENABLEFLASHLIGHT g_pfnEnableFlashLight = NULL;
PFN_SETFLASHLIGHTDEGREE g_pfnSetFlashLightDegree = NULL;

static const unsigned int g_dwLevelCode[3] = {119, 159, 239};

static const int FLASH_MODE_OFF = 0;
static const int FLASH_MODE_ON = 3;

// Each LED action (on at the level as a pair, or off) is taken whole under this lock, against
// the state as it stands once the lock is held: the start-up thread's switch-on and the
// user-interface thread's paints and activation changes never split each other.
static ONCELOCK s_lockLed;

static void LockLed() {
    EnterOnceLock(&s_lockLed);
}

static void UnlockLed() {
    LeaveOnceLock(&s_lockLed);
}

// An entry the library did not provide is skipped: the program runs on without that light.
static void CallEnable(int mode) {
    PFN_ENABLEFLASHLIGHT pfn = g_pfnEnableFlashLight;
    if (pfn)
        pfn(mode);
}

void SetDegreeByLevel(DWORD dwLevel) {
    if (dwLevel > 2)
        return;
    PFN_SETFLASHLIGHTDEGREE pfn = g_pfnSetFlashLightDegree;
    if (pfn)
        pfn(g_dwLevelCode[dwLevel]);
}

void ApplyLightState() {
    LockLed();
    // Read only now: a deactivation or a switch-off that came while this thread waited wins.
    if (g_bActive == 1 && g_bLightOn == 1) {
        CallEnable(FLASH_MODE_ON);
        SetDegreeByLevel((DWORD)g_dwLevel);
    } else {
        CallEnable(FLASH_MODE_OFF);
    }
    UnlockLed();
}

// A tap that brings the program back from behind another window activates it as much as a
// switch does.
LRESULT OnItemActivate(HWND, UINT, WPARAM wParam, LPARAM) {
    WORD wState = LOWORD(wParam);
    TorchStore(&g_bActive, wState == WA_ACTIVE || wState == WA_CLICKACTIVE ? 1 : 0);
    ApplyLightState();
    return 0;
}

LRESULT OnItemTimer(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
    KillTimer(hwnd, wParam);
    if (wParam == IDT_AUTO_OFF && g_bLightOn == 1) {
        TorchStore(&g_bLightOn, 0);
        InvalidateRect(hwnd, NULL, FALSE);
    }
    return 0;
}
