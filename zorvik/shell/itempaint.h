// The item window's WM_PAINT handler.
#pragma once

#include "ceplatform.h"

LRESULT OnItemPaint(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
