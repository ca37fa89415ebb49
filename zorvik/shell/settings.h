// Display metrics and the portrait lock.
#pragma once

#include "ceplatform.h"

extern int g_nZoomFactor;

BOOL GetSettings();
LRESULT OnMainSettingChange(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
