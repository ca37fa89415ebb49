// Resource ids of the shell's test programs.
#pragma once

#define IDS_TITLE 3
#define IDS_BACK 4
#define IDS_LEFT 5
#define IDS_RIGHT 6
#define IDR_ONE_KEY 102
#define IDR_TWO_KEYS 103
#define IDR_TRUNCATED 104
#define IDR_MISSING 999
#define IDM_PROBE_BACK 40000
#define IDM_LEFT 40001
#define IDM_RIGHT 40002
