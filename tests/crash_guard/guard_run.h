// What the guard run's program and its test agree on: where the fault goes, how it is pulled,
// and what the observers write.
#pragma once

#include <windows.h>

// "loop", "handler", "paint" or "demo": the one fault the program arms.
#define GUARD_FAULT_VAR L"ZORVIK_GUARD_FAULT"
// The file the observers append their lines to.
#define GUARD_REPORT_VAR L"ZORVIK_GUARD_REPORT"
// Manual reset, made by the test: set, it lets the item window's next paint, or the
// demonstration's thread, fault.
#define GUARD_GO_EVENT L"ZorvikGuardGo"

// Posted to the main window, it faults in the message loop's own call before any dispatch.
const UINT GUARD_TRIGGER_MESSAGE = WM_APP + 0x47;
// No command of the program: the main window's handler passes it to DefWindowProcW, which
// faults on it.
const WORD GUARD_TRIGGER_COMMAND = 0x4755;

// "<where>: exception C0000005, LED off" or "..., LED on at 159".
#define GUARD_LEFT_DISPATCH "left DispatchMessageW"
#define GUARD_UNHANDLED "unhandled"
