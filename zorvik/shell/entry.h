// Entry and lifetime: binding the libraries, single instance, the timed start-up steps.
#pragma once

#include "ceplatform.h"

extern HMODULE g_hImageLib;
extern HMODULE g_hFlashLib;

void BindLibraries();
void ReleaseLibraries();
BOOL InitInstance(HINSTANCE hInstance, int nCmdShow);
