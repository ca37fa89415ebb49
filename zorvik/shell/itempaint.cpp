// The item window's paint: the scene, then the start-up demonstration at the first paint that
// completes, then the LED brought in line with the state.
#include "itempaint.h"

#include "scene.h"
#include "startup.h"
#include "torch.h"

LRESULT OnItemPaint(HWND hwnd, UINT, WPARAM, LPARAM) {
    // A paint that ends early closes the program; the LED is left to the way out.
    if (!PaintItemScene(hwnd))
        return 0;
    StartStartupSequence();
    ApplyLightState();
    return 0;
}
