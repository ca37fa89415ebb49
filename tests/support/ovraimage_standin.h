// A stand-in for the optional image library ovraImage.dll, built into bin/standin/ so that the
// program never finds it by name. Tests load it by full path and steer it:
// - with a folder set, "\Windows\NAME" is read as FOLDER\NAME, else the path as given;
// - a file named by FailOn (or listed in OVRAIMAGE_FAIL, names separated by ';') gives NULL;
// - every path it is asked for is kept, in order.
// Built with OVRAIMAGE_WITHOUT_LOADER (into bin/standin_noloader/) it lacks ovraLoadImageFromFile.
#pragma once

#include <windows.h>

#ifdef OVRAIMAGE_STANDIN_BUILD
#define OVRAIMAGE_API extern "C" __declspec(dllexport)
#else
#define OVRAIMAGE_API extern "C" __declspec(dllimport)
#endif

OVRAIMAGE_API HBITMAP ovraLoadImageFromFile(LPCWSTR pszPath);

typedef void (*PFN_OVRA_RESET)();
typedef void (*PFN_OVRA_SETFOLDER)(LPCWSTR pszFolder);
typedef void (*PFN_OVRA_FAILON)(LPCWSTR pszFileName);
typedef int (*PFN_OVRA_CALLCOUNT)();
typedef LPCWSTR (*PFN_OVRA_CALLPATH)(int nIndex);

OVRAIMAGE_API void OvraStandIn_Reset();
OVRAIMAGE_API void OvraStandIn_SetFolder(LPCWSTR pszFolder);
OVRAIMAGE_API void OvraStandIn_FailOn(LPCWSTR pszFileName);
OVRAIMAGE_API int OvraStandIn_CallCount();
OVRAIMAGE_API LPCWSTR OvraStandIn_CallPath(int nIndex);
