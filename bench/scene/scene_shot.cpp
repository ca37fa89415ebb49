// Screenshots of the composed dial scene: scene_shot LIT.png UNLIT.png (Windows paths), the item
// window lit and unlit at the middle level.
#include <stdio.h>

#include <vector>

#include "png_fixture.h"
#include "scene_window.h"

// BitBlt copies what the window shows into a top-down 32-bit DIB; the top byte of every pixel is
// then set to 0xFF so the PNG is opaque.
static bool Shoot(const wchar_t* path) {
    HDC hdcWindow = GetDC(g_hWndItem);
    HDC hdcMem = CreateCompatibleDC(hdcWindow);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = SCENE_CX;
    bmi.bmiHeader.biHeight = -SCENE_CY;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = NULL;
    HBITMAP hbm = CreateDIBSection(hdcWindow, &bmi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(hdcMem, hbm);
    BitBlt(hdcMem, 0, 0, SCENE_CX, SCENE_CY, hdcWindow, 0, 0, SRCCOPY);
    std::vector<uint32_t> pixels(SCENE_CX * SCENE_CY);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = ((uint32_t*)bits)[i] | 0xFF000000u;
    // The old bitmap goes back into the DC before the DIB is deleted.
    SelectObject(hdcMem, old);
    DeleteObject(hbm);
    DeleteDC(hdcMem);
    ReleaseDC(g_hWndItem, hdcWindow);
    return png_fixture::Write(path, SCENE_CX, SCENE_CY, pixels);
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: scene_shot LIT.png UNLIT.png\n");
        // Exit code 2 is for bad usage, and 1 for a missing picture or window or a failed write.
        return 2;
    }
    LoadResource();
    if (!g_hBmpRes[IMG_BACKGROUND] || !OpenSceneWindow()) {
        fprintf(stderr, "scene_shot: no pictures in \\Windows or no window\n");
        return 1;
    }
    PaintScene(1, 1);
    bool ok = Shoot(argv[1]);
    PaintScene(0, 1);
    // Shoot runs first, so the unlit shot is taken even when the lit one failed.
    ok = Shoot(argv[2]) && ok;
    DestroyWindow(g_hWndMain);
    ReleaseResource();
    return ok ? 0 : 1;
}
