// The entry of Zorvik.exe as a compiler with structured exception handling builds it, so that
// the guards the device runs are the ones that run on the handset. It runs the program's own
// WinMain. When ZORVIK_GUARD_FAULT names a place, it first arms one fault there, raised inside
// a call the program makes, and two observers that append what they saw to ZORVIK_GUARD_REPORT:
// one where a fault leaves DispatchMessageW, one at the platform's last chance.
//
//   loop     TranslateMessage faults on GUARD_TRIGGER_MESSAGE: the message loop's own call
//   handler  DefWindowProcW faults on WM_COMMAND GUARD_TRIGGER_COMMAND, which the main window's
//            handler passes on: a handler that DispatchMessageW called directly
//   paint    EndPaint of the item window faults once GUARD_GO_EVENT is set: a handler that the
//            window manager called inside a handler of its own
//   demo     the degree entry the program binds sends its train, then, on the demonstration's
//            thread, waits for GUARD_GO_EVENT and faults with the LED lit
#include <windows.h>

#include "gpio_backend.h"
#include "guard_run.h"
#include "import_patch.h"

// No C library start-up here: the program's dynamic initialisers run from this table, which the
// linker sorts between these two ends.
typedef void(__cdecl* INITIALIZER)();
#pragma section(".CRT$XCA", read)
__declspec(allocate(".CRT$XCA")) const INITIALIZER g_initFirst[] = {nullptr};
#pragma section(".CRT$XCZ", read)
__declspec(allocate(".CRT$XCZ")) const INITIALIZER g_initEnd[] = {nullptr};

static DWORD g_dwUiThread;
static HANDLE g_hReport = INVALID_HANDLE_VALUE;
static HANDLE g_hGo;

// Through a pointer the compiler cannot see through, so the write really faults.
static int* volatile g_pNowhere = nullptr;

static void Fault() {
    *g_pNowhere = 1;
}

static LONG Observe(const char* where, EXCEPTION_POINTERS* pInfo) {
    ChipModel chip{};
    GpioBackend_Chip(&chip);
    char line[128];
    int n = chip.ledOn ? wsprintfA(line, "%s: exception %08lX, LED on at %d\r\n", where,
                                   pInfo->ExceptionRecord->ExceptionCode, chip.ledCode)
                       : wsprintfA(line, "%s: exception %08lX, LED off\r\n", where,
                                   pInfo->ExceptionRecord->ExceptionCode);
    DWORD written;
    WriteFile(g_hReport, line, n, &written, nullptr);
    return EXCEPTION_CONTINUE_SEARCH;
}

static LONG WINAPI ObserveUnhandled(EXCEPTION_POINTERS* pInfo) {
    return Observe(GUARD_UNHANDLED, pInfo);
}

static BOOL(WINAPI* g_pfnTranslateMessage)(const MSG*);
static BOOL WINAPI TranslateOrFault(const MSG* pMsg) {
    if (pMsg->message == GUARD_TRIGGER_MESSAGE)
        Fault();
    return g_pfnTranslateMessage(pMsg);
}

static LRESULT(WINAPI* g_pfnDefWindowProcW)(HWND, UINT, WPARAM, LPARAM);
static LRESULT WINAPI DefaultOrFault(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_COMMAND && LOWORD(wParam) == GUARD_TRIGGER_COMMAND)
        Fault();
    return g_pfnDefWindowProcW(hwnd, uMsg, wParam, lParam);
}

static BOOL(WINAPI* g_pfnEndPaint)(HWND, const PAINTSTRUCT*);
static volatile LONG g_bPainted;
static BOOL WINAPI EndPaintThenFault(HWND hwnd, const PAINTSTRUCT* pps) {
    BOOL bResult = g_pfnEndPaint(hwnd, pps);
    WCHAR szClass[32];
    if (GetClassNameW(hwnd, szClass, ARRAYSIZE(szClass)) &&
        !lstrcmpW(szClass, L"ZorvikItemClass") && WaitForSingleObject(g_hGo, 0) == WAIT_OBJECT_0 &&
        !InterlockedExchange(&g_bPainted, 1))
        Fault();
    return bResult;
}

static int(WINAPI* g_pfnDegree)(unsigned int);
static int WINAPI DegreeThenFault(unsigned int degree) {
    int result = g_pfnDegree(degree);
    if (GetCurrentThreadId() != g_dwUiThread) {
        WaitForSingleObject(g_hGo, INFINITE);
        Fault();
    }
    return result;
}

static FARPROC(WINAPI* g_pfnGetProcAddressW)(HMODULE, LPCWSTR);
static FARPROC WINAPI BindDegreeThenFault(HMODULE hModule, LPCWSTR pszName) {
    FARPROC pfn = g_pfnGetProcAddressW(hModule, pszName);
    if (!pfn || lstrcmpW(pszName, L"SetFlashLightDegree") != 0)
        return pfn;
    *(FARPROC*)&g_pfnDegree = pfn;
    return (FARPROC)DegreeThenFault;
}

static LRESULT(WINAPI* g_pfnDispatchMessageW)(const MSG*);
static LRESULT WINAPI DispatchObserved(const MSG* pMsg) {
    __try {
        return g_pfnDispatchMessageW(pMsg);
    } __except (Observe(GUARD_LEFT_DISPATCH, GetExceptionInformation())) {
    }
    return 0;
}

static void Arm() {
    WCHAR fault[16], report[MAX_PATH];
    if (!GetEnvironmentVariableW(GUARD_FAULT_VAR, fault, ARRAYSIZE(fault)) ||
        !GetEnvironmentVariableW(GUARD_REPORT_VAR, report, ARRAYSIZE(report)))
        return;
    g_hReport = CreateFileW(report, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    SetUnhandledExceptionFilter(ObserveUnhandled);
    *(void**)&g_pfnDispatchMessageW =
        HookImport("user32.dll", "DispatchMessageW", (void*)DispatchObserved);
    if (!lstrcmpW(fault, L"loop")) {
        *(void**)&g_pfnTranslateMessage =
            HookImport("user32.dll", "TranslateMessage", (void*)TranslateOrFault);
    } else if (!lstrcmpW(fault, L"handler")) {
        *(void**)&g_pfnDefWindowProcW =
            HookImport("user32.dll", "DefWindowProcW", (void*)DefaultOrFault);
    } else if (!lstrcmpW(fault, L"paint")) {
        g_hGo = OpenEventW(SYNCHRONIZE, FALSE, GUARD_GO_EVENT);
        *(void**)&g_pfnEndPaint = HookImport("user32.dll", "EndPaint", (void*)EndPaintThenFault);
    } else if (!lstrcmpW(fault, L"demo")) {
        g_hGo = OpenEventW(SYNCHRONIZE, FALSE, GUARD_GO_EVENT);
        *(void**)&g_pfnGetProcAddressW =
            HookImport("cecore.dll", "GetProcAddressW", (void*)BindDegreeThenFault);
    }
}

extern "C" void WinMainCRTStartup() {
    for (const INITIALIZER* p = g_initFirst + 1; p < g_initEnd; p++)
        if (*p)
            (*p)();
    g_dwUiThread = GetCurrentThreadId();
    Arm();
    static char szNoArguments[] = "";
    ExitProcess((UINT)WinMain(GetModuleHandleW(nullptr), nullptr, szNoArguments, SW_SHOWDEFAULT));
}
