// The dial animation between levels.
#pragma once

#include "ceplatform.h"

struct SWITCHENTRY {
    DWORD dwFrom;
    DWORD dwTo;
    DWORD dwStartIdx;
    DWORD dwEndIdx;
};

extern const SWITCHENTRY g_SwitchTable[6];

#define FRAME_PAUSE_MS 20

void SwitchLevelButton(DWORD dwLevel, BOOL bForce);
