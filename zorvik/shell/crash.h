// A program that dies of an unexpected fault switches the LED off first.
#pragma once

#include "ceplatform.h"

void InstallCrashHandler();
// Runs pfnBody(pv) so that a fault inside it switches the LED off before the program dies;
// the body's result.
DWORD RunCrashGuarded(PFN_GUARDEDBODY pfnBody, LPVOID pv);
