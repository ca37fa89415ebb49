// What the torch must be after each input the soak gives it: an independent model of the
// light, the level, the last recorded press and the program's activation.
#pragma once

#include <windows.h>

namespace soak {

struct Rect {
    int left, top, right, bottom;
};

// Areas that select a level, indexed by the current level and then the target.
inline const Rect LEVEL_AREAS[3][3] = {
    {{224, 250, 264, 290}, {274, 260, 314, 300}, {316, 284, 356, 324}},
    {{174, 260, 214, 300}, {224, 250, 264, 290}, {274, 260, 314, 300}},
    {{136, 284, 176, 324}, {174, 260, 214, 300}, {224, 250, 264, 290}},
};
inline const unsigned LEVEL_CODES[3] = {119, 159, 239};
constexpr int SWIPE_MIN_DX = 51;
constexpr UINT_PTR AUTO_OFF_TIMER_ID = 50001;

// A point on an edge is outside.
inline bool Inside(const Rect& r, int x, int y) {
    return r.left < x && x < r.right && r.top < y && y < r.bottom;
}

struct Torch {
    int level = 1;
    bool lightOn = false;
    bool active = true;
    int pressX = 0; // the item window's last press, as the program keeps it: 16 bits unsigned
    Rect power = {170, 422, 170, 472};

    bool LedOn() const { return lightOn && active; }
    unsigned LedCode() const { return LEVEL_CODES[level]; }

    // A press on the item window.
    void Press(int x) { pressX = x & 0xFFFF; }

    // A release the item window handled, in its client coordinates (captured, so possibly
    // outside it). Returns whether the dial turned.
    bool Release(int x, int y) {
        int ux = x & 0xFFFF;
        int sy = (short)(y & 0xFFFF);
        int dx = ux - pressX;
        int target = level;
        bool hitPower = false;
        if (dx >= SWIPE_MIN_DX) {
            target = level > 0 ? level - 1 : 0;
        } else if (dx <= -SWIPE_MIN_DX) {
            target = level < 2 ? level + 1 : 2;
        } else {
            hitPower = Inside(power, ux, sy);
            for (int t = 0; t < 3; t++) {
                if (Inside(LEVEL_AREAS[level][t], ux, sy)) {
                    target = t;
                    break;
                }
            }
        }
        bool turned = target != level;
        level = target;
        if (hitPower)
            lightOn = !lightOn;
        return turned;
    }

    void AutoOffFires() { lightOn = false; }
};

} // namespace soak
