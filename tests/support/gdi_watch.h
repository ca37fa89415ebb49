// Watches, for the life of a scope, the memory DCs, compatible bitmaps and fonts this program's
// code makes and frees, and catches a bitmap or font deleted while still selected into a memory
// DC: real GDI refuses that deletion and the object stays allocated, where Wine deletes it anyway.
#pragma once

#include <windows.h>

#include <set>
#include <string>

#include "import_hook.h"

// One watch at a time. Only calls through this program's import table are seen (import_hook.h).
class GdiWatch {
  public:
    int made = 0;                 // objects made during the watch
    std::set<HGDIOBJ> live;       // of those, the ones not freed yet
    int bitmapsDeleted = 0;       // any bitmap, whenever it was made
    int deletedWhileSelected = 0; // still selected into a memory DC made during the watch

    GdiWatch() {
        current = this;
        Hook("gdi32.dll", "CreateCompatibleDC", (void*)OnCreateDC, &createDC);
        Hook("cecore.dll", "HsCreateCompatibleBitmap", (void*)OnCreateBitmap, &createBitmap);
        Hook("gdi32.dll", "CreateFontIndirectW", (void*)OnCreateFont, &createFont);
        Hook("gdi32.dll", "DeleteObject", (void*)OnDeleteObject, &deleteObject);
        Hook("gdi32.dll", "DeleteDC", (void*)OnDeleteDC, &deleteDC);
    }
    ~GdiWatch() { current = nullptr; }
    GdiWatch(const GdiWatch&) = delete;
    GdiWatch& operator=(const GdiWatch&) = delete;

    // False when the program does not import the function, so what goes through it is not seen.
    bool Watches(const char* function) const { return watched_.count(function) > 0; }

  private:
    ImportHooks hooks_; // put back after the destructor has let go of this watch
    std::set<std::string> watched_;
    std::set<HDC> memoryDCs_; // made during the watch and not deleted yet

    static inline GdiWatch* current;
    static inline void *createDC, *createBitmap, *createFont, *deleteObject, *deleteDC;

    void Hook(const char* dll, const char* function, void* replacement, void** saved) {
        if (hooks_.Hook(dll, function, replacement, saved))
            watched_.insert(function);
    }

    void Made(HGDIOBJ obj) {
        if (!obj)
            return;
        made++;
        live.insert(obj);
    }

    void Deleting(HGDIOBJ obj) {
        if (GetObjectType(obj) == OBJ_BITMAP)
            bitmapsDeleted++;
        for (HDC hdc : memoryDCs_)
            if (GetCurrentObject(hdc, OBJ_BITMAP) == obj || GetCurrentObject(hdc, OBJ_FONT) == obj)
                deletedWhileSelected++;
        live.erase(obj);
    }

    static HDC WINAPI OnCreateDC(HDC hdc) {
        HDC dc = ((HDC(WINAPI*)(HDC))createDC)(hdc);
        if (current && dc) {
            current->Made(dc);
            current->memoryDCs_.insert(dc);
        }
        return dc;
    }

    static HBITMAP WINAPI OnCreateBitmap(HDC hdc, int cx, int cy) {
        HBITMAP bitmap = ((HBITMAP(WINAPI*)(HDC, int, int))createBitmap)(hdc, cx, cy);
        if (current)
            current->Made(bitmap);
        return bitmap;
    }

    static HFONT WINAPI OnCreateFont(const LOGFONTW* lf) {
        HFONT font = ((HFONT(WINAPI*)(const LOGFONTW*))createFont)(lf);
        if (current)
            current->Made(font);
        return font;
    }

    static BOOL WINAPI OnDeleteObject(HGDIOBJ obj) {
        if (current)
            current->Deleting(obj);
        return ((BOOL(WINAPI*)(HGDIOBJ))deleteObject)(obj);
    }

    static BOOL WINAPI OnDeleteDC(HDC hdc) {
        if (current) {
            current->live.erase(hdc);
            current->memoryDCs_.erase(hdc);
        }
        return ((BOOL(WINAPI*)(HDC))deleteDC)(hdc);
    }
};
