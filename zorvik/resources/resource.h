// Resource identifiers of Zorvik.exe.
#pragma once

#define IDS_TITLE 3
#define IDS_BACK 4
#define IDI_APP 101
#define IDR_MENUBAR 102
#define IDM_BACK 40000
