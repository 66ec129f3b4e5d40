// The overlay on a real stage: it draws only when shown, only in its corner, and gives
// back every GL state it touches.
#include "controls/Overlay.h"
#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "stage/Stage.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kivo;

namespace {
constexpr int width = 800, height = 600;

// Pixels that differ between two read-backs, inside and outside the rectangle from the
// top left corner to (right, bottom) in window pixels, y down.
struct Changes {
    std::size_t inside = 0, outside = 0;
};
Changes changedPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                      int right, int bottom) {
    Changes c;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) continue;
            (x < right && y < bottom ? c.inside : c.outside) += 1;
        }
    return c;
}
} // namespace

TEST(Overlay, DrawsOnlyWhenShownInItsCornerAndGivesBackTheGlState) {
    setupTestStage(true);
    // Odd state of the kind a program's own drawing may leave, all of which must survive.
    glMatrixMode(GL_PROJECTION);
    glColor4f(0.3f, 0.2f, 0.1f, 0.5f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CLIP_PLANE0);
    glEnable(GL_CULL_FACE);
    glEnableClientState(GL_NORMAL_ARRAY);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bodyTexture > 0 ? bodyTexture : 0));
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
    glMatrixMode(GL_PROJECTION);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const std::vector<unsigned char> scene = backBufferRgbTopFirst(width, height);
    const OverlayLayout layout =
        overlayLayout(overlayText({0, 0, 0, 1, false, false}), width, height);
    const int right = static_cast<int>(layout.boxX + layout.boxWidth) + 1;
    const int bottom = static_cast<int>(layout.boxY + layout.boxHeight) + 1;

    const GlState before = GlState::now();
    EXPECT_FALSE(overlayShown()); // off by default
    drawOverlay();
    const Changes hidden =
        changedPixels(scene, backBufferRgbTopFirst(width, height), right, bottom);
    EXPECT_EQ(hidden.inside + hidden.outside, 0u);

    showOverlay(true);
    EXPECT_FALSE(overlayInPictures());
    countOverlayFrame(0);
    countOverlayFrame(16);
    drawOverlay();
    const Changes shown = changedPixels(scene, backBufferRgbTopFirst(width, height), right, bottom);
    // Longer than any matrix stack is deep: a frame's leftover push shows as an overflow.
    for (int frame = 0; frame < 40; ++frame)
        drawOverlay();
    const GlState after = GlState::now();
    // The box darkens its whole corner; nothing outside it changes.
    EXPECT_GT(shown.inside, static_cast<std::size_t>(0.9 * (right - 6) * (bottom - 6)));
    EXPECT_EQ(shown.outside, 0u);
    EXPECT_EQ(before.numbers, after.numbers);
    EXPECT_EQ(before.integers, after.integers);
    EXPECT_EQ(before.enabled, after.enabled);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    showOverlay(false);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawOverlay();
    const Changes again = changedPixels(scene, backBufferRgbTopFirst(width, height), right, bottom);
    EXPECT_EQ(again.inside + again.outside, 0u);
}
