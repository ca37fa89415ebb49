// Soak driver: the real Zorvik.exe on the handset fed seeded random input (taps everywhere,
// swipes, held presses, bursts during turns and the demonstration, the home screen, setting
// changes, turns of the handset to landscape, the auto-off timer), checked after every settle
// against a model, the chip and the screen, with the program's handles and threads watched.
//   soak.exe [--events N] [--seed S] [--seconds T] [--events-per-run N] [--verbose]
// --verbose prints every event and every input with the tick count it was sent at.
// Exit code 0 when every check held.
#include <windows.h>
#include <winternl.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bin_dir.h"
#include "cecore_backend.h"
#include "file_bytes.h"
#include "gpio_backend.h"
#include "hsshell.h"
#include "soak_model.h"

using soak::Rect;
using soak::Torch;

static constexpr DWORD START_TIMEOUT_MS = 60000;
static constexpr DWORD SETTLE_TIMEOUT_MS = 20000;
static constexpr DWORD QUIET_MS = 120;
static constexpr int QUIET_ROUNDS = 2;
static constexpr DWORD EXIT_TIMEOUT_MS = 20000;
// The demonstration's steps; taps stop well before the last ones so none is handled after it.
static constexpr int DEMO_STEPS = 11;
static constexpr int DEMO_STEPS_BEFORE_TAPS_STOP = 8;
static constexpr int SCREEN_CX = 480;
static constexpr int SCREEN_CY = 800;
static constexpr int PANEL_RIGHT = SCREEN_CX + HS_LEDPANEL_WIDTH;
// Handles a settle may show above the start: objects of a paint in flight, none that pile up.
static constexpr long GDI_SLACK = 8;
static constexpr long USER_SLACK = 1;
static constexpr long KERNEL_SLACK = 8;
// A screen must be this much nearer its state's picture than any other state's.
static constexpr double PICTURE_MARGIN = 2.0;
static constexpr double DISTINCT_PICTURES = 1.5;

// ---- reporting ---------------------------------------------------------------------------

static int g_failures;
static long g_events, g_settles, g_mismatches;
static std::string g_lastEvents;

static void Fail(const char* fmt, ...) {
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    printf("FAIL after event %ld: %s\n  recent: %s\n", g_events, text, g_lastEvents.c_str());
    fflush(stdout);
    g_failures++;
}

static bool g_bVerbose;

static void Note(const std::string& what) {
    if (g_bVerbose)
        printf("%lu.%03lu %s\n", GetTickCount() / 1000, GetTickCount() % 1000, what.c_str());
    g_lastEvents += what + "; ";
    if (g_lastEvents.size() > 600)
        g_lastEvents.erase(0, g_lastEvents.size() - 600);
}

// ---- the program as a process ------------------------------------------------------------

struct Program {
    PROCESS_INFORMATION pi{};
    std::wstring trace;
    HWND main = NULL, item = NULL;
    RECT rcItem{}; // on the screen
};

static LONGLONG FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a))
        return -1;
    return ((LONGLONG)a.nFileSizeHigh << 32) | a.nFileSizeLow;
}

static size_t Count(const std::string& text, const char* what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

static bool Start(Program& p, int run) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    p.trace = std::wstring(temp) + L"zorvik-soak-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(run) + L".trace";
    DeleteFileW(p.trace.c_str());
    SetEnvironmentVariableW(L"ZORVIK_TRACE", p.trace.c_str());
    std::wstring exe = BinDir() + L"Zorvik.exe";
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    return CreateProcessW(exe.c_str(), &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &p.pi);
}

static HWND MainWindowOf(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found;
    } s{pid, NULL};
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            Search* s = (Search*)lParam;
            DWORD owner = 0;
            wchar_t cls[64];
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner == s->pid && GetClassNameW(hwnd, cls, 64) &&
                !lstrcmpW(cls, L"ZorvikMainClass")) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&s);
    return s.found;
}

template <typename Condition> static bool WaitFor(Condition condition, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(10);
    }
    return true;
}

static bool Exited(const Program& p) {
    return WaitForSingleObject(p.pi.hProcess, 0) == WAIT_OBJECT_0;
}

// ---- what the program holds --------------------------------------------------------------

struct Holdings {
    long gdi = 0, user = 0, kernel = 0, threads = 0, windows = 0;
};

static long CountWindows(DWORD pid) {
    struct Counter {
        DWORD pid;
        long n;
    } c{pid, 0};
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            Counter* c = (Counter*)lParam;
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner == c->pid) {
                c->n++;
                EnumChildWindows(
                    hwnd,
                    [](HWND, LPARAM l) -> BOOL {
                        ((Counter*)l)->n++;
                        return TRUE;
                    },
                    lParam);
            }
            return TRUE;
        },
        (LPARAM)&c);
    return c.n;
}

static long CountThreads(DWORD pid) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 te{};
    te.dwSize = sizeof te;
    long n = 0;
    for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
        if (te.th32OwnerProcessID == pid)
            n++;
    CloseHandle(snap);
    return n;
}

// Wine keeps each process's GDI handle table in memory the process's PEB points at (stock
// objects included); GetGuiResources there counts nothing.
struct GdiEntry {
    UINT64 object;
    ULONG owner;
    USHORT unique;
    UCHAR type;
    UCHAR flags;
    UINT64 user;
};
static constexpr size_t GDI_TABLE_ENTRIES = 0x10000;
static constexpr size_t PEB_GDI_TABLE_OFFSET = 0xF8; // x64 PEB.GdiSharedHandleTable

static long CountGdiFromTable(HANDLE hProcess) {
    PROCESS_BASIC_INFORMATION pbi{};
    ULONG got = 0;
    if (NtQueryInformationProcess(hProcess, ProcessBasicInformation, &pbi, sizeof pbi, &got) != 0)
        return -1;
    void* table = NULL;
    SIZE_T read = 0;
    if (!ReadProcessMemory(hProcess, (BYTE*)pbi.PebBaseAddress + PEB_GDI_TABLE_OFFSET, &table,
                           sizeof table, &read) ||
        !table)
        return -1;
    static std::vector<GdiEntry> entries(GDI_TABLE_ENTRIES);
    if (!ReadProcessMemory(hProcess, table, entries.data(), entries.size() * sizeof(GdiEntry),
                           &read))
        return -1;
    long n = 0;
    for (const GdiEntry& e : entries)
        if (e.type != 0 && e.object != 0)
            n++;
    return n;
}

static Holdings Hold(const Program& p) {
    Holdings h;
    h.gdi = (long)GetGuiResources(p.pi.hProcess, GR_GDIOBJECTS);
    if (h.gdi == 0)
        h.gdi = CountGdiFromTable(p.pi.hProcess);
    h.user = (long)GetGuiResources(p.pi.hProcess, GR_USEROBJECTS);
    h.windows = CountWindows(p.pi.dwProcessId);
    DWORD handles = 0;
    h.kernel = GetProcessHandleCount(p.pi.hProcess, &handles) ? (long)handles : -1;
    h.threads = CountThreads(p.pi.dwProcessId);
    return h;
}

static void PrintHoldings(const char* when, const Holdings& h) {
    printf("  %s: GDI %ld, USER %ld, windows %ld, kernel handles %ld, threads %ld\n", when, h.gdi,
           h.user, h.windows, h.kernel, h.threads);
}

// ---- input -------------------------------------------------------------------------------

// Each input carries its own position, so where a button lands never depends on where the
// cursor was left (Wine's X11 driver also moves the cursor when it reads pointer motion).
static void Input(DWORD flags, POINT pt) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    // Absolute coordinates are scaled down with truncation: round up to land on the pixel.
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    in.mi.dx = (LONG)(((LONGLONG)pt.x * 65536 + cx - 1) / cx);
    in.mi.dy = (LONG)(((LONGLONG)pt.y * 65536 + cy - 1) / cy);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
    UINT sent = SendInput(1, &in, sizeof in);
    if (g_bVerbose)
        printf("%lu.%03lu input %lx at %ld,%ld sent %u\n", GetTickCount() / 1000,
               GetTickCount() % 1000, flags, pt.x, pt.y, sent);
    Sleep(5);
}

static void Down(POINT pt) {
    Input(0, pt);
    Input(MOUSEEVENTF_LEFTDOWN, pt);
}

static void Up(POINT pt) {
    Input(0, pt);
    Input(MOUSEEVENTF_LEFTUP, pt);
}

// ---- the screen --------------------------------------------------------------------------

enum Place { ON_ITEM, ON_PROGRAM_ELSEWHERE, ON_SOFT_KEYS, OUTSIDE };

struct Screen {
    RECT item{};     // the item window on the screen
    RECT program{};  // the main window
    RECT softKeys{}; // the soft-key bar
    RECT backKey{};  // never tapped but to quit
    RECT panelKey{}; // the LED panel's home button
};

static Place PlaceOf(const Screen& s, POINT pt) {
    if (PtInRect(&s.item, pt))
        return ON_ITEM;
    if (PtInRect(&s.program, pt))
        return ON_PROGRAM_ELSEWHERE;
    if (PtInRect(&s.softKeys, pt))
        return ON_SOFT_KEYS;
    return OUTSIDE;
}

static bool Tappable(const Screen& s, POINT pt) {
    return pt.x >= 0 && pt.y >= 0 && pt.x < PANEL_RIGHT && pt.y < SCREEN_CY &&
           !PtInRect(&s.backKey, pt) && !PtInRect(&s.panelKey, pt);
}

// The dial and the power button as the screen shows them, every other pixel each way.
struct Picture {
    std::vector<int> grey;
};
static const RECT PICTURE_AREA = {120, 230, 370, 540}; // item window client coordinates
static constexpr int PICTURE_STEP = 2;

static Picture Capture(const Screen& s) {
    Picture pic;
    int cx = PICTURE_AREA.right - PICTURE_AREA.left, cy = PICTURE_AREA.bottom - PICTURE_AREA.top;
    HDC hdcScreen = GetDC(NULL);
    HDC hdc = CreateCompatibleDC(hdcScreen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cx;
    bi.bmiHeader.biHeight = -cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = NULL;
    HBITMAP dib = CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(hdc, dib);
    BitBlt(hdc, 0, 0, cx, cy, hdcScreen, s.item.left + PICTURE_AREA.left,
           s.item.top + PICTURE_AREA.top, SRCCOPY);
    GdiFlush();
    const DWORD* px = (const DWORD*)bits;
    for (int y = 0; y < cy; y += PICTURE_STEP)
        for (int x = 0; x < cx; x += PICTURE_STEP) {
            DWORD c = px[(size_t)y * cx + x];
            pic.grey.push_back((int)((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)));
        }
    SelectObject(hdc, old);
    DeleteObject(dib);
    DeleteDC(hdc);
    ReleaseDC(NULL, hdcScreen);
    return pic;
}

static double Distance(const Picture& a, const Picture& b) {
    if (a.grey.size() != b.grey.size() || a.grey.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.grey.size(); i++)
        sum += abs(a.grey[i] - b.grey[i]);
    return sum / a.grey.size();
}

// ---- one run of the program --------------------------------------------------------------

struct Run {
    Program p;
    Screen screen;
    Torch model;
    Picture pictures[3][2]; // [level][lit]
    bool calibrated = false;
    Holdings start;
    long threadsAtRest = 0;
    std::mt19937 rng;
    LONGLONG wireAtLastSettle = 0;
    bool paintDue = false; // the model changed since the last settle
    // The item window took the capture at a press whose release it never got (the release went
    // to the home screen). It keeps the capture, so every press and release, wherever on the
    // screen, goes to it until its next release.
    bool itemKeepsCapture = false;

    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool Chance(int percent) { return Rand(0, 99) < percent; }

    POINT ItemPoint(int x, int y) const { return {screen.item.left + x, screen.item.top + y}; }
};

// Quiet: nothing new on the wire or in the trace, and the program answers, for a while.
static bool Settle(Run& r) {
    DWORD start = GetTickCount();
    LONGLONG lastWire = -1, lastTrace = -2;
    int quiet = 0;
    while (GetTickCount() - start < SETTLE_TIMEOUT_MS) {
        if (Exited(r.p))
            return false;
        // Every paint ends with a flash call on the wire.
        if (r.paintDue) {
            if (GpioBackend_EventCount() <= r.wireAtLastSettle) {
                Sleep(QUIET_MS / 4);
                continue;
            }
        }
        DWORD_PTR result;
        if (!SendMessageTimeoutW(r.p.item, WM_NULL, 0, 0, SMTO_NORMAL, SETTLE_TIMEOUT_MS, &result))
            return false;
        LONGLONG wire = GpioBackend_EventCount(), trace = FileSize(r.p.trace);
        quiet = wire == lastWire && trace == lastTrace ? quiet + 1 : 0;
        if (quiet >= QUIET_ROUNDS)
            return true;
        lastWire = wire;
        lastTrace = trace;
        Sleep(QUIET_MS);
    }
    return false;
}

static bool ChipMatches(const Run& r, ChipModel* chip) {
    GpioBackend_Chip(chip);
    bool want = r.model.LedOn();
    return (chip->ledOn != 0) == want && (!want || (unsigned)chip->ledCode == r.model.LedCode());
}

static bool Settle(Run& r);

// ---- the wire's account -----------------------------------------------------------------

// The virtual machine under the host stalls a CPU for 0.1 to 50 ms now and then, even a
// SCHED_FIFO thread that only spins. The handset records where each request's thread spent its
// time, so every gap the chip could not take inside a train, and every violation it counted,
// comes with its cause: a host stall inside a pause or inside the driver is counted; the
// caller's own time between its requests (its scheduling included), or a train it sent wrong,
// fails the soak. So do more host gaps than a real-time writer shows: a writer the host can
// preempt stalls far more often.
static long g_hostGaps, g_hostViolations, g_lost;
static long g_hostGapsByCause[WIRE_CAUSE_COUNT];
static WireAccount g_seen;
// Writes on the wire when the chip last agreed with the model.
static long long g_writesChecked;

// Host gaps a real-time writer shows on this machine: 1 in 2,900 trains back to back at a load
// of 5.5, 1 in 337 in a soak of 3,146 events at a load of 4; the ceiling is five times the worse,
// with room for a burst of stalls in a short run.
static constexpr double HOST_GAPS_PER_TRAIN = 1.0 / 67;
static constexpr long HOST_GAPS_ALLOWED_ANYWAY = 8;

static std::string Counted(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

static bool ByHost(int cause) {
    return cause == WIRE_CAUSE_PAUSE || cause == WIRE_CAUSE_DRIVER;
}

static void CheckWire(const char* where) {
    ChipModel chip;
    WireAccount a;
    GpioBackend_Account(&chip, &a);
    for (long long i = std::max(g_seen.gaps, a.gaps - WIRE_GAP_LOG); i < a.gaps; i++) {
        const WireGap& g = a.gapLog[i % WIRE_GAP_LOG];
        if (ByHost(g.cause))
            printf("  after event %ld a %s of %.1f us at %.6f s in write %lld reached the chip: "
                   "%s\n",
                   g_events, WireGapName(g.kind), g.widthNs / 1e3, g.ns / 1e9, g.write,
                   WireCauseName(g.cause));
        else
            Fail("%s: a %s of %.1f us at %.6f s in write %lld in the caller's own time (host "
                 "stall inside a pause %.1f, inside the driver %.1f, caller %.1f us)",
                 where, WireGapName(g.kind), g.widthNs / 1e3, g.ns / 1e9, g.write,
                 g.pauseOverNs / 1e3, g.driverNs / 1e3, g.callerNs / 1e3);
    }
    for (int c = 0; c < WIRE_CAUSE_COUNT; c++) {
        long long gaps = a.gapsByCause[c] - g_seen.gapsByCause[c];
        if (ByHost(c) && gaps > 0) {
            g_hostGaps += (long)gaps;
            g_hostGapsByCause[c] += (long)gaps;
        }
        if (ByHost(c))
            g_hostViolations += (long)(a.violationsByCause[c] - g_seen.violationsByCause[c]);
    }
    long long first = 0;
    for (long long n : g_seen.violationsByCause)
        first += n;
    for (long long i = std::max(first, chip.violations - CHIP_VIOLATION_LOG); i < chip.violations;
         i++) {
        const ChipViolation& v = chip.violationLog[i % CHIP_VIOLATION_LOG];
        int cause = a.violationCause[i % CHIP_VIOLATION_LOG];
        if (!ByHost(cause))
            Fail("%s: protocol violation at %.6f s: %s (%lld): %s", where, v.ns / 1e9,
                 ChipViolationName(v.kind), v.value, WireCauseName(cause));
    }
    g_seen = a;
}

// The chip missed one of the writes since it last agreed, and a rewrite mended it. Forgiven only
// when the gap that left it out of step was the host's and fell inside one of those writes.
static void Missed(const WireAccount& a, const char* where) {
    long long first = g_writesChecked + 1;
    if (a.outOfStepGap < 0 || a.gaps - a.outOfStepGap > WIRE_GAP_LOG) {
        Fail("%s: the chip missed one of writes %lld to %lld, and no gap on the wire %s", where,
             first, a.writes,
             a.outOfStepGap < 0 ? "left it out of step" : "that did is still in the log");
        return;
    }
    const WireGap& g = a.gapLog[a.outOfStepGap % WIRE_GAP_LOG];
    bool inside = g.write >= first && g.write <= a.writes;
    if (ByHost(a.outOfStep) && inside) {
        g_lost++;
        printf("  after event %ld the chip missed write %lld: a %s of %.1f us at %.6f s inside it, "
               "%s (host stall inside a pause %.1f, inside the driver %.1f, caller %.1f us); "
               "writing it afresh mended it\n",
               g_events, g.write, WireGapName(g.kind), g.widthNs / 1e3, g.ns / 1e9,
               WireCauseName(a.outOfStep), g.pauseOverNs / 1e3, g.driverNs / 1e3, g.callerNs / 1e3);
        return;
    }
    Fail("%s: the chip missed write %lld; the gap that left it out of step, a %s of %.1f us at "
         "%.6f s, %s: %s",
         where, g.write, WireGapName(g.kind), g.widthNs / 1e3, g.ns / 1e9,
         inside ? "fell inside it" : "fell outside the writes since the chip last agreed",
         WireCauseName(a.outOfStep));
}

static void CheckHostGapCeiling() {
    ChipModel chip;
    WireAccount a;
    GpioBackend_Account(&chip, &a);
    long ceiling = std::max(HOST_GAPS_ALLOWED_ANYWAY, (long)(a.trains * HOST_GAPS_PER_TRAIN));
    if (g_hostGaps > ceiling)
        Fail("%ld host gaps on the wire in %lld trains, more than the %ld a real-time writer "
             "would show",
             g_hostGaps, a.trains, ceiling);
}

static bool ProgramInFront(const Run& r) {
    DWORD pid = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &pid);
    return pid == r.p.pi.dwProcessId;
}

// The shell only posts itself the command; both wait until the switch has happened. Either
// switch makes the program write the LED (off, or its light state).
static void GoHome(Run& r) {
    HsShell_ShowHome(5000);
    if (!WaitFor([&] { return !ProgramInFront(r); }, SETTLE_TIMEOUT_MS))
        Fail("the home screen does not come to the front");
    r.paintDue = true;
}

static void GoBack(Run& r) {
    HsShell_ReturnFromHome(5000);
    if (!WaitFor([&] { return ProgramInFront(r); }, SETTLE_TIMEOUT_MS))
        Fail("the program does not come back to the front");
    r.paintDue = true;
}

// To the home screen and back: inactive, the program switches the LED off, which shuts the chip
// down; active again, it writes its whole state afresh.
static void Rewrite(Run& r) {
    r.wireAtLastSettle = GpioBackend_EventCount();
    GoHome(r);
    Settle(r);
    r.wireAtLastSettle = GpioBackend_EventCount();
    GoBack(r);
    Settle(r);
    r.paintDue = false;
}

// A host stall in the middle of a write can leave the chip out of step with the wire (a burst
// cut in two, a shutdown mid-write), and it stays so until it is shut down, even where its LED
// happens to agree (an address left pending). So when the account says the chip is out of step,
// or when the chip disagrees, the program writes its state afresh and the chip is checked again:
// if it then agrees after disagreeing, the chip missed a write, forgiven only for a host stall
// inside that write. A wrong state in the program stays wrong.
static void CheckChip(Run& r, const char* where) {
    ChipModel chip{};
    bool ok = ChipMatches(r, &chip);
    CheckWire(where);
    ChipModel now;
    WireAccount a;
    GpioBackend_Account(&now, &a);
    if ((a.outOfStepGap >= 0 || !ok) && r.model.active) {
        bool agreed = ok;
        Rewrite(r);
        CheckWire("rewriting the state");
        ok = ChipMatches(r, &chip);
        if (ok && !agreed)
            Missed(a, where);
    }
    if (ok) {
        GpioBackend_Account(&now, &a);
        g_writesChecked = a.writes;
    }
    r.wireAtLastSettle = GpioBackend_EventCount();
    if (!ok) {
        g_mismatches++;
        Fail("%s: chip LED %s code %d, expected %s (level %d, light %d, active %d); chip line %d "
             "powered %d edges %d address %d:%d registers 17:%d 19:%d 20:%d",
             where, chip.ledOn ? "on" : "off", chip.ledCode, r.model.LedOn() ? "on" : "off",
             r.model.level, r.model.lightOn, r.model.active, chip.line, chip.powered, chip.edges,
             chip.haveAddress, chip.address, chip.reg[17], chip.reg[19], chip.reg[20]);
    }
}

static void CheckPicture(Run& r, const char* where) {
    if (!r.calibrated || !r.model.active)
        return;
    Picture now = Capture(r.screen);
    double want = Distance(now, r.pictures[r.model.level][r.model.lightOn]);
    int bestLevel = -1, bestLit = -1;
    double best = 1e18;
    for (int l = 0; l < 3; l++)
        for (int lit = 0; lit < 2; lit++) {
            if (l == r.model.level && lit == (int)r.model.lightOn)
                continue;
            double d = Distance(now, r.pictures[l][lit]);
            if (d < best) {
                best = d;
                bestLevel = l;
                bestLit = lit;
            }
        }
    if (!(want * PICTURE_MARGIN < best || want < 0.5)) {
        g_mismatches++;
        Fail("%s: the screen looks like level %d %s (%.2f) rather than level %d %s (%.2f)", where,
             bestLevel, bestLit ? "lit" : "dark", best, r.model.level,
             r.model.lightOn ? "lit" : "dark", want);
    }
}

static void CheckHoldings(Run& r, const char* where) {
    Holdings h = Hold(r.p);
    if (h.gdi > r.start.gdi + GDI_SLACK || h.user > r.start.user + USER_SLACK ||
        h.windows > r.start.windows + USER_SLACK ||
        (r.start.kernel > 0 && h.kernel > r.start.kernel + KERNEL_SLACK) ||
        h.threads > r.threadsAtRest) {
        Fail("%s: the program holds more than at the start", where);
        PrintHoldings("start", r.start);
        PrintHoldings("now", h);
    }
}

// After every settle: the chip and the screen show the model's state, nothing grows.
static bool Check(Run& r, const char* where) {
    bool settled = Settle(r);
    r.paintDue = false;
    if (!settled) {
        Fail("%s: the program %s", where, Exited(r.p) ? "ended" : "did not settle");
        return false;
    }
    g_settles++;
    CheckChip(r, where);
    CheckPicture(r, where);
    if (r.calibrated)
        CheckHoldings(r, where);
    return true;
}

// ---- events ------------------------------------------------------------------------------

// A release on the screen, as the program sees it: to the item window when it holds the capture
// or lies under the point. The soft-key bar takes the capture only at a press on its one key,
// "Back", which no gesture touches; a press on its empty half leaves the release to the window
// under it.
static void Release(Run& r, bool captured, POINT pt) {
    if (captured || PlaceOf(r.screen, pt) == ON_ITEM) {
        Torch before = r.model;
        r.model.Release(pt.x - r.screen.item.left, pt.y - r.screen.item.top);
        r.itemKeepsCapture = false;
        if (r.model.level != before.level || r.model.lightOn != before.lightOn)
            r.paintDue = true;
    }
}

// Returns once the program, and the thread of the window under `pt`, have handled every input
// queued so far. Two messages are enough for a thread with one input queued (the first is
// answered before it is taken, the second after), but a burst may have left several queued in
// the program behind a turn, so the program is settled first.
static void HandledUpTo(Run& r, POINT pt) {
    Settle(r);
    HWND hwnd = WindowFromPoint(pt);
    DWORD_PTR result;
    for (int i = 0; hwnd && i < 2; i++)
        SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, SETTLE_TIMEOUT_MS, &result);
}

// The handset routes a queued input again when the program takes it: to the window holding the
// capture, else to the one then under it, and it drops one whose window then belongs to another
// program. A press the program has not taken when the home screen comes over it is lost, so
// before the home screen the soak waits until the item window holds the capture of its press;
// its release then follows the capture, wherever it is taken.
static void PressTaken(const Run& r) {
    DWORD thread = GetWindowThreadProcessId(r.p.item, NULL);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!WaitFor([&] { return GetGUIThreadInfo(thread, &info) && info.hwndCapture == r.p.item; },
                 SETTLE_TIMEOUT_MS))
        Fail("the item window does not take the press");
}

static void Gesture(Run& r, POINT down, POINT up, DWORD holdMs, bool homeFollows = false) {
    Down(down);
    // A release is routed when it is queued: to the window holding the capture, else to the one
    // under it. A press still queued behind a turn has taken no capture yet, so a release that
    // leaves the press's window waits until the press was handled, as a finger would.
    bool captured = r.itemKeepsCapture || PlaceOf(r.screen, down) == ON_ITEM;
    if (PlaceOf(r.screen, down) != PlaceOf(r.screen, up))
        HandledUpTo(r, down);
    else if (homeFollows && captured)
        PressTaken(r);
    if (captured)
        r.model.Press(down.x - r.screen.item.left);
    if (holdMs)
        Sleep(holdMs);
    Up(up);
    Torch before = r.model;
    Release(r, captured, up);
    if (r.model.level != before.level || r.model.lightOn != before.lightOn)
        Note("now level " + std::to_string(r.model.level) + (r.model.lightOn ? " lit" : " dark"));
    g_events++;
}

static POINT RandomScreenPoint(Run& r) {
    for (;;) {
        POINT pt = {r.Rand(0, PANEL_RIGHT - 1), r.Rand(0, SCREEN_CY - 1)};
        if (Tappable(r.screen, pt))
            return pt;
    }
}

static POINT RandomItemPoint(Run& r) {
    int cx = r.screen.item.right - r.screen.item.left;
    int cy = r.screen.item.bottom - r.screen.item.top;
    return r.ItemPoint(r.Rand(0, cx - 1), r.Rand(0, cy - 1));
}

// A point on, just inside or just outside one edge or corner of one of the touch areas.
static POINT EdgePoint(Run& r) {
    static const Rect levels[] = {{224, 250, 264, 290},
                                  {174, 260, 214, 300},
                                  {274, 260, 314, 300},
                                  {136, 284, 176, 324},
                                  {316, 284, 356, 324}};
    int pick = r.Rand(0, 5);
    Rect rc = pick < 5 ? levels[pick] : r.model.power;
    int off = r.Rand(-1, 1);
    int x, y;
    switch (r.Rand(0, 4)) {
    case 0:
        x = rc.left + off, y = r.Rand(rc.top - 1, rc.bottom + 1);
        break;
    case 1:
        x = rc.right + off, y = r.Rand(rc.top - 1, rc.bottom + 1);
        break;
    case 2:
        x = r.Rand(rc.left - 1, rc.right + 1), y = rc.top + off;
        break;
    case 3:
        x = r.Rand(rc.left - 1, rc.right + 1), y = rc.bottom + off;
        break;
    default:
        x = (r.Chance(50) ? rc.left : rc.right) + off;
        y = (r.Chance(50) ? rc.top : rc.bottom) + r.Rand(-1, 1);
    }
    return r.ItemPoint(x, y);
}

// A point inside the area that turns the dial to `target`, or on the power button.
static POINT AreaCentre(const Run& r, const Rect& rc) {
    return r.ItemPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

static POINT PowerPoint(const Run& r) {
    return AreaCentre(
        r, {r.model.power.left, r.model.power.top, r.model.power.right, r.model.power.top + 40});
}

static void Tap(Run& r, POINT pt) {
    Gesture(r, pt, pt, 0);
}

// In a burst the program is busy turning: a release is routed before its press has taken the
// capture, so the burst's gestures stay on the dial.
static void Swipe(Run& r, bool onTheDial = false) {
    POINT down = RandomItemPoint(r);
    int len = r.Chance(40) ? r.Rand(45, 56) : r.Rand(0, 470);
    int dx = r.Chance(50) ? len : -len;
    POINT up = {std::clamp<LONG>(down.x + dx, 0, PANEL_RIGHT - 1),
                std::clamp<LONG>(down.y + r.Rand(-300, 300), 0, SCREEN_CY - 1)};
    if (!Tappable(r.screen, up) || (onTheDial && PlaceOf(r.screen, up) != ON_ITEM))
        up = down;
    Note("swipe " + std::to_string(up.x - down.x));
    Gesture(r, down, up, r.Chance(10) ? r.Rand(100, 900) : 0);
}

// A finger that lands beside the dial and lifts on it: the dial measures from its last press.
static void SwipeOntoTheDial(Run& r) {
    POINT down = RandomScreenPoint(r);
    if (PlaceOf(r.screen, down) == ON_ITEM)
        return;
    POINT up = RandomItemPoint(r);
    Note("onto the dial");
    Gesture(r, down, up, 0);
}

static void TurnAndBurst(Run& r) {
    int target = r.Rand(0, 2);
    if (target == r.model.level)
        target = (target + 1) % 3;
    Note("turn to " + std::to_string(target) + " and burst");
    Tap(r, AreaCentre(r, soak::LEVEL_AREAS[r.model.level][target]));
    for (int n = r.Rand(2, 6); n > 0; n--) {
        if (r.Chance(30))
            Swipe(r, true);
        else
            Tap(r, r.Chance(50) ? RandomItemPoint(r) : EdgePoint(r));
    }
}

static void SettingChangeToTheItem(Run& r) {
    Note("setting change to the item window");
    DWORD_PTR result;
    SendMessageTimeoutW(r.p.item, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0, SMTO_NORMAL,
                        SETTLE_TIMEOUT_MS, &result);
    g_events++;
}

static void HomeAndBack(Run& r, bool held) {
    // Settled first, or straight after a tap on the power button, whose paint may then come
    // behind the home screen: either way the LED is dark there.
    if (!held && r.Chance(40)) {
        Note("power, then home at once");
        POINT power = PowerPoint(r);
        Gesture(r, power, power, 0, true);
    } else {
        Check(r, "before the home screen");
    }
    POINT pt = RandomItemPoint(r);
    if (held) {
        Down(pt);
        PressTaken(r);
        r.model.Press(pt.x - r.screen.item.left);
    }
    Note(held ? "home with a finger down" : "home");
    GoHome(r);
    r.model.active = false;
    // It repaints out of sight.
    if (r.Chance(30))
        SettingChangeToTheItem(r);
    Check(r, "on the home screen");
    if (held) {
        // Lifted over the home screen's clock, where it does nothing.
        Up({SCREEN_CX / 2, 120});
        r.itemKeepsCapture = true;
    }
    GoBack(r);
    r.model.active = true;
    g_events++;
}

static void SettingChange(Run& r) {
    Note("setting change");
    DWORD_PTR result;
    for (HWND hwnd : {r.p.main, r.p.item})
        SendMessageTimeoutW(hwnd, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0, SMTO_NORMAL,
                            SETTLE_TIMEOUT_MS, &result);
    g_events++;
}

// The handset turned to landscape: the program's main window hears of it and turns the screen
// straight back to portrait.
static void TurnToLandscape(Run& r) {
    Note("turn to landscape");
    DWORD pid = r.p.pi.dwProcessId;
    if (!HsBackend_TurnProgramScreen(pid, SCREEN_CY, SCREEN_CX))
        Fail("the program's screen cannot be turned");
    int cx = 0, cy = 0;
    if (!WaitFor(
            [&] {
                return HsBackend_ProgramScreen(pid, &cx, &cy) && cx == SCREEN_CX && cy == SCREEN_CY;
            },
            SETTLE_TIMEOUT_MS))
        Fail("the program leaves its screen at %d x %d after a turn to landscape", cx, cy);
    g_events++;
}

static void Timer(Run& r) {
    bool autoOff = r.Chance(80);
    Note(autoOff ? "auto-off" : "another timer");
    // Only after a settle: a posted message overtakes input still queued.
    Check(r, "before the timer");
    PostMessageW(r.p.item, WM_TIMER, autoOff ? soak::AUTO_OFF_TIMER_ID : 7, 0);
    if (autoOff && r.model.lightOn) {
        r.model.AutoOffFires();
        r.paintDue = true;
    }
    g_events++;
}

static void OneEvent(Run& r) {
    int roll = r.Rand(0, 99);
    if (roll < 30) {
        POINT pt = RandomScreenPoint(r);
        Note("tap " + std::to_string(pt.x) + "," + std::to_string(pt.y));
        Tap(r, pt);
    } else if (roll < 50) {
        POINT pt = EdgePoint(r);
        Note("edge " + std::to_string(pt.x - r.screen.item.left) + "," +
             std::to_string(pt.y - r.screen.item.top));
        Tap(r, pt);
    } else if (roll < 58) {
        Note("power");
        Tap(r, PowerPoint(r));
    } else if (roll < 75) {
        Swipe(r);
    } else if (roll < 79) {
        SwipeOntoTheDial(r);
    } else if (roll < 87) {
        TurnAndBurst(r);
    } else if (roll < 91) {
        HomeAndBack(r, r.Chance(30));
    } else if (roll < 93) {
        SettingChange(r);
    } else if (roll < 95) {
        TurnToLandscape(r);
    } else {
        Timer(r);
    }
}

// ---- start, calibration, end -------------------------------------------------------------

static bool PowerSize(int* cx, int* cy) {
    HANDLE h = CreateFileW(L"\\Windows\\FL_power.png", GENERIC_READ, FILE_SHARE_READ, NULL,
                           OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BYTE head[24];
    DWORD got = 0;
    BOOL ok = ReadFile(h, head, sizeof head, &got, NULL) && got == sizeof head;
    CloseHandle(h);
    if (!ok)
        return false;
    *cx = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
    *cy = (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
    return true;
}

static bool Launch(Run& r, int run) {
    if (!Start(r.p, run)) {
        Fail("Zorvik.exe does not start");
        return false;
    }
    if (!WaitFor([&] { return (r.p.main = MainWindowOf(r.p.pi.dwProcessId)) != NULL; },
                 START_TIMEOUT_MS)) {
        Fail("no main window");
        return false;
    }
    if (!WaitFor(
            [&] {
                return (r.p.item = FindWindowExW(r.p.main, NULL, L"ZorvikItemClass", NULL)) != NULL;
            },
            START_TIMEOUT_MS)) {
        Fail("no item window");
        return false;
    }
    GetWindowRect(r.p.item, &r.screen.item);
    GetWindowRect(r.p.main, &r.screen.program);
    HsShell_SoftKeyRect(&r.screen.softKeys);
    r.screen.backKey = r.screen.softKeys;
    r.screen.backKey.right = (r.screen.backKey.left + r.screen.backKey.right) / 2;
    r.screen.panelKey = {SCREEN_CX, SCREEN_CY - 72, PANEL_RIGHT, SCREEN_CY};
    int cx = 0, cy = 0;
    if (!PowerSize(&cx, &cy))
        Fail("cannot read the power button's size");
    r.model = Torch();
    r.model.power = {170, 422, 170 + cx, 472 + cy};
    return true;
}

// Taps on the dial while the demonstration plays change nothing.
static bool Demonstration(Run& r) {
    if (!WaitFor([&] { return Count(ReadFileBytes(r.p.trace), "OnItemPaint") > 0; },
                 START_TIMEOUT_MS)) {
        Fail("the item window is never painted");
        return false;
    }
    Note("taps during the demonstration");
    while (Count(ReadFileBytes(r.p.trace), "SwitchLevelButton: bIsSwitch") <
           (size_t)DEMO_STEPS_BEFORE_TAPS_STOP) {
        POINT pt = r.Chance(50) ? RandomItemPoint(r) : PowerPoint(r);
        Down(pt);
        Up(pt);
        g_events++;
        if (Exited(r.p))
            break;
    }
    if (!WaitFor(
            [&] {
                return Count(ReadFileBytes(r.p.trace), "SwitchLevelButton: bIsSwitch") >=
                           (size_t)DEMO_STEPS &&
                       CountThreads(r.p.pi.dwProcessId) >= 0;
            },
            START_TIMEOUT_MS)) {
        Fail("the demonstration never ends");
        return false;
    }
    r.model.lightOn = true;
    r.model.level = 1;
    return Check(r, "after the demonstration");
}

// The picture of each state, reached by plain taps and confirmed by the chip.
static bool Calibrate(Run& r) {
    struct Step {
        int level; // the area to tap, -1 for the power button
        int wantLevel;
        bool wantLit;
    };
    const Step steps[] = {{-1, 1, false}, {0, 0, false},  {-1, 0, true},
                          {2, 2, true},   {-1, 2, false}, {1, 1, false}};
    r.pictures[1][1] = Capture(r.screen);
    for (const Step& s : steps) {
        Tap(r,
            s.level < 0 ? PowerPoint(r) : AreaCentre(r, soak::LEVEL_AREAS[r.model.level][s.level]));
        if (r.model.level != s.wantLevel || r.model.lightOn != s.wantLit) {
            Fail("the calibration's taps do not reach level %d %s", s.wantLevel,
                 s.wantLit ? "lit" : "dark");
            return false;
        }
        if (!Check(r, "calibration"))
            return false;
        r.pictures[s.wantLevel][s.wantLit] = Capture(r.screen);
    }
    for (int a = 0; a < 6; a++)
        for (int b = a + 1; b < 6; b++)
            if (Distance(r.pictures[a / 2][a % 2], r.pictures[b / 2][b % 2]) < DISTINCT_PICTURES) {
                Fail("levels %d %s and %d %s look alike on the screen (%.2f)", a / 2,
                     a % 2 ? "lit" : "dark", b / 2, b % 2 ? "lit" : "dark",
                     Distance(r.pictures[a / 2][a % 2], r.pictures[b / 2][b % 2]));
                return false;
            }
    r.calibrated = true;
    return true;
}

static bool Quit(Run& r) {
    Check(r, "before quitting");
    POINT back = {(r.screen.backKey.left + r.screen.backKey.right) / 2,
                  (r.screen.backKey.top + r.screen.backKey.bottom) / 2};
    // An item window that kept the capture takes the first tap itself.
    if (r.itemKeepsCapture)
        Tap(r, back);
    Down(back);
    Up(back);
    if (WaitForSingleObject(r.p.pi.hProcess, EXIT_TIMEOUT_MS) != WAIT_OBJECT_0) {
        Fail("\"Back\" does not end the program");
        TerminateProcess(r.p.pi.hProcess, 99);
        WaitForSingleObject(r.p.pi.hProcess, EXIT_TIMEOUT_MS);
        return false;
    }
    DWORD code = 0xDEAD;
    GetExitCodeProcess(r.p.pi.hProcess, &code);
    if (code != 0)
        Fail("exit code %lu", code);
    ChipModel chip{};
    GpioBackend_Chip(&chip);
    if (chip.ledOn)
        Fail("the LED is on after the program ended");
    CheckWire("after the program ended");
    return true;
}

// A run that went wrong stops after this many failures; the next run starts a fresh program.
static constexpr int MAX_FAILURES_PER_RUN = 20;

static bool OneRun(int run, unsigned seed, long events, DWORD deadline) {
    int failuresAtStart = g_failures;
    Run r;
    r.rng.seed(seed + run);
    bool ok = Launch(r, run) && Demonstration(r);
    if (ok) {
        r.threadsAtRest = CountThreads(r.p.pi.dwProcessId);
        r.start = Hold(r.p);
        ok = Calibrate(r);
    }
    if (ok) {
        Check(r, "calibrated");
        r.start = Hold(r.p);
        PrintHoldings("start", r.start);
        long until = g_events + events;
        while (g_events < until && GetTickCount() < deadline &&
               g_failures - failuresAtStart < MAX_FAILURES_PER_RUN) {
            OneEvent(r);
            if (r.Chance(70) && !Check(r, "settle"))
                break;
        }
        Check(r, "last");
        PrintHoldings("end", Hold(r.p));
    }
    if (r.p.pi.hProcess) {
        if (!Exited(r.p))
            Quit(r);
        CloseHandle(r.p.pi.hProcess);
        CloseHandle(r.p.pi.hThread);
    }
    if (g_failures == 0)
        DeleteFileW(r.p.trace.c_str());
    else
        printf("  the program's trace is kept in %ls\n", r.p.trace.c_str());
    return ok;
}

int main(int argc, char** argv) {
    long events = 400, perRun = 2500;
    unsigned seed = GetTickCount();
    double seconds = 3600;
    for (int i = 1; i < argc; i++) {
        std::string opt = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "0";
        if (opt == "--verbose") {
            g_bVerbose = true;
            continue;
        }
        if (opt == "--events")
            events = atol(value);
        else if (opt == "--seed")
            seed = (unsigned)strtoul(value, NULL, 0);
        else if (opt == "--seconds")
            seconds = atof(value);
        else if (opt == "--events-per-run")
            perRun = atol(value);
        i++;
    }
    printf("soak: seed %u, %ld events, at most %.0f s\n", seed, events, seconds);
    fflush(stdout);
    if (!WaitFor([] { return FindWindowW(HS_CLASS_HOME, NULL) != NULL; }, START_TIMEOUT_MS))
        Fail("the handset's shell is not running");
    DWORD begin = GetTickCount();
    DWORD deadline = begin + (DWORD)(seconds * 1000);
    int runs = 0;
    while (g_events < events && GetTickCount() < deadline) {
        printf("run %d\n", runs + 1);
        fflush(stdout);
        if (!OneRun(runs++, seed, std::min(perRun, events - g_events), deadline))
            break;
    }
    CheckHostGapCeiling();
    ChipModel chip;
    WireAccount account;
    GpioBackend_Account(&chip, &account);
    printf("soak: seed %u, %d runs, %ld events, %ld settles checked, %ld mismatches, %s on the "
           "wire (%ld inside a pause, %ld inside the driver) in %lld trains with %s, %s the chip "
           "missed, %d failures, %.1f s\n",
           seed, runs, g_events, g_settles, g_mismatches,
           Counted(g_hostGaps, "host stall", "host stalls").c_str(),
           g_hostGapsByCause[WIRE_CAUSE_PAUSE], g_hostGapsByCause[WIRE_CAUSE_DRIVER],
           account.trains, Counted(g_hostViolations, "violation", "violations").c_str(),
           Counted(g_lost, "write", "writes").c_str(), g_failures,
           (GetTickCount() - begin) / 1000.0);
    char violations[256];
    WireViolationSummary(chip, account, violations, sizeof violations);
    printf("soak: the wire: %lld requests, %s\n", GpioBackend_EventCount(), violations);
    return g_failures == 0 ? 0 : 1;
}
