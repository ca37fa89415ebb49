// The dial animation: which frames each call draws and in what order, its trace lines, the
// light on every frame, the pause after each frame, and the scene lock against a paint.
#include "dial_fixture.h"

#include <atomic>
#include <thread>

using Frames = std::vector<int>;

// The trace lines expected of a turn from frame start to frame end.
static Lines Turn(int start, int end) {
    Lines lines;
    AddTurnLines(lines, start, end);
    return lines;
}

// Inclusive at both ends and stepping toward last: Range(8, 0) is 8, 7, ..., 0, and Range(9, 9) is
// {9}.
static Frames Range(int first, int last) {
    Frames frames;
    for (int f = first;; f += first < last ? 1 : -1) {
        frames.push_back(f);
        if (f == last)
            break;
    }
    return frames;
}

// The single trace line of a call that redraws one frame without turning.
static const std::string NO_SWITCH = "SwitchLevelButton: bIsSwitch = 0";

// The frames pile up: no background covers them between frames.
class DialPile : public DialTest {
  protected:
    // With no background, each frame stays visible wherever later frames don't cover it.
    bool WithBackground() override { return false; }

    // What the pile must show once `frames` were drawn in that order onto black.
    static DWORD ExpectedAt(const Frames& frames, int probe, bool column) {
        DWORD colour = BLACK;
        for (int f : frames)
            if (column ? f <= probe : f >= probe)
                colour = FrameColour(f);
        return colour;
    }
};

// Levels 0, 1 and 2 rest on frames 0, 9 and 20; a turn draws each frame after the starting one up
// to the target's, while a forced call at the same level draws just that frame.
TEST_F(DialPile, EachCallDrawsItsFramesInOrderTracesThemAndSetsTheLevelAtTheEnd) {
    struct Case {
        LONG from;
        DWORD to;
        BOOL force;
        LONG light;
        Lines trace;
        Frames frames;
        bool filled; // the back buffer was filled black
    } cases[] = {
        {0, 1, 0, 0, Turn(0, 9), Range(1, 9), true},
        {0, 2, 0, 1, Turn(0, 20), Range(1, 20), true},
        {1, 0, 0, 0, Turn(9, 0), Range(8, 0), true},
        {1, 2, 0, 1, Turn(9, 20), Range(10, 20), true},
        {2, 0, 0, 1, Turn(20, 0), Range(19, 0), true},
        {2, 1, 0, 0, Turn(20, 9), Range(19, 9), true},
        {1, 0, 1, 0, Turn(9, 0), Range(8, 0), true},
        {1, 1, 1, 0, {NO_SWITCH}, {9}, true},
        {0, 0, 1, 1, {NO_SWITCH}, {0}, true},
        {2, 2, 1, 1, {NO_SWITCH}, {20}, true},
        {1, 1, 0, 1, {}, {}, false},
        {1, 1, 2, 1, {NO_SWITCH}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.to << " force "
                                        << c.force << " light " << c.light);
        TorchStore(&g_dwLevel, c.from);
        TorchStore(&g_bLightOn, c.light);
        // Magenta in the back buffer and the window reveals any pixel the call leaves untouched.
        for (int i = 0; i < ITEM_W * ITEM_H; i++)
            screen.bits[i] = Opaque(MAGENTA);
        FillWindow(MAGENTA);
        size_t mark = TraceMark();

        double start = NowMs();
        SwitchLevelButton(c.to, c.force);
        double elapsed = NowMs() - start;

        EXPECT_EQ(TraceSince(mark), c.trace);
        // Only a call that neither draws nor fills leaves the level as it was.
        EXPECT_EQ(g_dwLevel, c.frames.empty() && !c.filled ? c.from : (LONG)c.to);
        // The pause per frame sets the floor, and 5 s of slack sets the ceiling.
        EXPECT_GE(elapsed, FRAME_PAUSE_MS * c.frames.size()) << "a pause after every frame";
        EXPECT_LT(elapsed, FRAME_PAUSE_MS * c.frames.size() + 5000.0);

        Shot shot = CaptureWindow();
        if (c.frames.empty()) {
            EXPECT_EQ(shot.At({5, 5}), MAGENTA) << "nothing reached the window";
            EXPECT_EQ(screen.At(5, 5) & 0xFFFFFF, c.filled ? BLACK : MAGENTA);
            continue;
        }
        for (int f = 0; f < IMAGE_FRAME_COUNT; f++) {
            SCOPED_TRACE(testing::Message() << "probe of frame " << f);
            EXPECT_EQ(shot.At(ColumnProbe(f)), ExpectedAt(c.frames, f, true));
            EXPECT_EQ(shot.At(RowProbe(f)), ExpectedAt(c.frames, f, false));
        }
        EXPECT_EQ(shot.At(POWER_PROBE), c.light ? POWER : BLACK);
        for (int level = 0; level < 3; level++)
            EXPECT_EQ(shot.At(GlowProbe(level)), c.light && level == c.from ? GLOW[level] : BLACK)
                << "every frame shows the glow of the level being left, glow " << level;
        // The bottom right corner is black only if the fill covered the whole client.
        EXPECT_EQ(shot.At({ITEM_W - 1, ITEM_H - 1}), BLACK) << "filled once, all of the client";
    }
}

// Another thread turns from 0 to 2 while this one samples the level and the dial pixel under the
// scene lock, so each pair belongs together.
TEST_F(DialPile, LevelChangesOnlyAfterTheLastFrameIsOnScreen) {
    TorchStore(&g_dwLevel, 0);
    TorchStore(&g_bLightOn, 1);
    std::atomic<bool> done{false};
    std::thread turn([&] {
        SwitchLevelButton(2, FALSE);
        done = true;
    });
    // Pairs of (level, frame on screen), each read under the scene lock that frames are drawn in.
    std::vector<std::pair<LONG, int>> seen;
    HDC hdc = GetDC(hwndItem);
    while (!done) {
        LockScene();
        LONG level = g_dwLevel;
        // The pixel just inside the dial's corner identifies the frame by its colour.
        int frame = FrameOfColour(FromColorRef(GetPixel(hdc, DIAL_X + 1, DIAL_Y + 1)));
        UnlockScene();
        seen.push_back({level, frame});
        // Sleeping between samples lets the turning thread take the lock.
        Sleep(2);
    }
    ReleaseDC(hwndItem, hdc);
    turn.join();

    int watched = 0;
    for (const auto& [level, frame] : seen) {
        SCOPED_TRACE(testing::Message() << "level " << level << " with frame " << frame);
        // Every frame before 20 must come with level 0; frame 20 may show with either level.
        if (frame != 20) {
            EXPECT_EQ(level, 0);
        }
        EXPECT_TRUE(level == 0 || level == 2);
        // Frames strictly between the ends show the turn was seen in progress.
        if (frame >= 1 && frame < 20)
            watched++;
    }
    EXPECT_GT(watched, 0) << "the turn was seen on its way";
    EXPECT_EQ(g_dwLevel, 2);
}

// With the background: what one frame is made of, layer by layer.
TEST_F(DialTest, FrameIsBackgroundPowerDialFrameAndBlendedGlowInThatOrder) {
    // A tall resting frame for level 2 that reaches over the power picture.
    DropPicture(g_hBmpLevel[20], g_hDCLevel[20], g_bmLevel[20]);
    // Frame 20 becomes a 60 x 200 picture in its own colour, tall enough to reach over the power
    // picture.
    PutPicture(g_hBmpLevel[20], g_hDCLevel[20], g_bmLevel[20],
               MakeDib(60, 200, Opaque(FrameColour(20))));
    const POINT overlap = {180, 430}; // frame and power
    const POINT powerOnly = {220, 450};
    const POINT transparent = {185, 20}; // inside the glow picture, where it has no colour
    for (LONG light : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "light " << light);
        TorchStore(&g_dwLevel, 2);
        TorchStore(&g_bLightOn, light);
        SwitchLevelButton(2, TRUE);
        Shot shot = CaptureWindow();
        EXPECT_EQ(shot.At({300, 5}), BG_BAND) << "background read from its row 50";
        EXPECT_EQ(shot.At({300, 100}), BG);
        EXPECT_EQ(shot.At({300, ITEM_H - 1}), BG);
        EXPECT_EQ(shot.At({150, 300}), FrameColour(20));
        EXPECT_EQ(shot.At(overlap), FrameColour(20)) << "the frame covers the power picture";
        EXPECT_EQ(shot.At(powerOnly), light ? POWER : BG);
        EXPECT_EQ(shot.At(transparent), BG);
        for (int level = 0; level < 3; level++)
            EXPECT_EQ(shot.At(GlowProbe(level)), light && level == 2 ? GLOW[2] : BG) << level;
        DWORD half = shot.At(GlowHalfProbe());
        for (int shift : {0, 8, 16}) {
            int below = (BG >> shift) & 0xFF;
            // Each channel is half the glow plus about half the background: glow 200 over 100
            // gives 100 + 100 * 127 / 255 = 149, within 2. The 0x7F mask drops the bit the shift
            // moves in from the channel above.
            int want = light ? (int)((GLOW[2] >> 1 >> shift) & 0x7F) + below * 127 / 255 : below;
            EXPECT_NEAR((int)((half >> shift) & 0xFF), want, 2) << "blended by its alpha";
        }
    }
}

// The thread writes its trace line, then waits on the scene lock held here, drawing nothing until
// UnlockScene.
TEST_F(DialTest, FrameWaitsForTheSceneLock) {
    size_t mark = TraceMark();
    LockScene();
    std::thread redraw([] { SwitchLevelButton(1, TRUE); });
    // Gives the thread time to reach the lock.
    Sleep(100);
    EXPECT_EQ(TraceSince(mark), Lines{"SwitchLevelButton: bIsSwitch = 0"});
    int touched = 0;
    for (int i = 0; i < ITEM_W * ITEM_H; i++)
        touched += screen.bits[i] != Opaque(MAGENTA);
    EXPECT_EQ(touched, 0) << "nothing composed while another thread holds the scene";
    UnlockScene();
    redraw.join();
    // Once released, it draws frame 9, the resting frame of level 1.
    EXPECT_EQ(CaptureWindow().At({DIAL_X + 1, DIAL_Y + 1}), FrameColour(9));
}

// A paint on this thread while the dial turns on another: every picture the window ever shows is
// a whole scene or a whole frame, never a mixture of the two.
TEST_F(DialTest, PaintsWhileTheDialTurnsOnAnotherThreadOnlyEverShowWholePictures) {
    std::atomic<bool> done{false};
    // The demo thread redraws each level alternately unlit and lit while this thread keeps
    // repainting and capturing.
    std::thread demo([&] {
        for (DWORD level : {0u, 2u, 1u}) {
            SwitchLevelButton(level, TRUE);
            TorchStore(&g_bLightOn, 1);
            SwitchLevelButton(level, TRUE);
            TorchStore(&g_bLightOn, 0);
        }
        done = true;
    });
    int pictures = 0;
    while (!done) {
        InvalidateRect(hwndItem, NULL, FALSE);
        UpdateWindow(hwndItem);
        Shot shot = CaptureWindow();
        SCOPED_TRACE(testing::Message() << "picture " << pictures);
        EXPECT_EQ(shot.At({300, 5}), BG_BAND);
        EXPECT_EQ(shot.At({300, 100}), BG);
        // -1 would mean the dial pixel has no frame's colour.
        EXPECT_NE(FrameOfColour(shot.At({DIAL_X + 1, DIAL_Y + 1})), -1);
        bool lit = shot.At(POWER_PROBE) == POWER;
        int glows = 0;
        for (int level = 0; level < 3; level++)
            glows += shot.At(GlowProbe(level)) == GLOW[level];
        // The power picture and one glow appear together or not at all; either one alone would be
        // half a scene.
        EXPECT_EQ(glows, lit ? 1 : 0) << "power and glow come together";
        pictures++;
    }
    demo.join();
    EXPECT_GT(pictures, 0);
}
