// The overlay's figures, text and layout: plain values, no GL context.
#include "controls/Overlay.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(Overlay, FrameRateIsTheAverageOverTheLastSecond) {
    FrameRateMeter meter;
    EXPECT_EQ(meter.framesPerSecond(), 0);
    meter.addFrame(0);
    EXPECT_EQ(meter.framesPerSecond(), 0); // one frame is no rate yet
    for (long t = 20; t <= 3000; t += 20)  // 50 frames a second for three seconds
        meter.addFrame(t);
    EXPECT_NEAR(meter.framesPerSecond(), 50, 1e-9);
    EXPECT_NEAR(meter.millisecondsPerFrame(), 20, 1e-9);
    for (long t = 3100; t <= 4500; t += 100) // then 10 a second: the old ones drop out
        meter.addFrame(t);
    EXPECT_NEAR(meter.framesPerSecond(), 10, 1e-9);
    EXPECT_NEAR(meter.millisecondsPerFrame(), 100, 1e-9);
    meter.addFrame(9000); // after a long stall, the last two frames still give a figure
    EXPECT_NEAR(meter.millisecondsPerFrame(), 4500, 1e-9);
}

TEST(Overlay, TextSaysRateTimeSpeedStateAndKeys) {
    const std::string running = overlayText({59.94, 16.683, 12.345, 0.5, false, false});
    for (const char* word : {"59.9 fps", "16.68 ms/frame", "time 12.35 s", "speed x0.5", "F1",
                             "Space", "Right", "+ -", "R ", "F12", "Esc"})
        EXPECT_NE(running.find(word), std::string::npos) << word << " in\n" << running;
    EXPECT_EQ(running.find("PAUSED"), std::string::npos);
    EXPECT_EQ(running.find("RECORDING"), std::string::npos);
    const std::string stopped = overlayText({0, 0, 1, 4, true, true});
    EXPECT_NE(stopped.find("PAUSED"), std::string::npos);
    EXPECT_NE(stopped.find("RECORDING"), std::string::npos);
    EXPECT_NE(stopped.find("speed x4"), std::string::npos);
}

TEST(Overlay, LayoutKeepsTheBoxInTheWindowAndAroundTheText) {
    const std::string text = overlayText({60, 16.7, 1, 1, false, false});
    const OverlayLayout normal = overlayLayout(text, 800, 600);
    EXPECT_EQ(normal.scale, 1.0f);
    EXPECT_LT(normal.boxX, normal.textX);
    EXPECT_LT(normal.boxY, normal.textY);
    EXPECT_GT(normal.boxWidth, 150); // the widest line is ~40 characters of ~6 px
    EXPECT_LT(normal.boxX + normal.boxWidth, 400);
    EXPECT_LT(normal.boxY + normal.boxHeight, 300);
    const OverlayLayout big = overlayLayout(text, 2560, 1440);
    EXPECT_EQ(big.scale, 2.0f);
    EXPECT_NEAR(big.boxWidth - 12, 2 * (normal.boxWidth - 12), 1e-3);
    const OverlayLayout tiny = overlayLayout(text, 100, 60);
    EXPECT_LE(tiny.boxX + tiny.boxWidth, 100);
    EXPECT_LE(tiny.boxY + tiny.boxHeight, 60);
}

TEST(Overlay, HiddenAndShownAgainItStaysInPicturesWhenAskedFor) {
    EXPECT_FALSE(overlayShown());
    EXPECT_FALSE(overlayInPictures());
    showOverlay(true, true); // --overlay
    EXPECT_TRUE(overlayInPictures());
    toggleOverlay(); // F1: hidden, so in no picture
    EXPECT_FALSE(overlayShown());
    EXPECT_FALSE(overlayInPictures());
    toggleOverlay(); // F1 again: back in the pictures as asked
    EXPECT_TRUE(overlayInPictures());
    showOverlay(false, false);
    toggleOverlay(); // shown by the key alone: on screen only
    EXPECT_TRUE(overlayShown());
    EXPECT_FALSE(overlayInPictures());
    showOverlay(false, false);
}

// A program that shows the overlay itself, after the command line asked it into pictures,
// keeps it there; only the two-argument form decides about pictures.
TEST(Overlay, ShowingItKeepsTheCommandLinesChoiceAboutPictures) {
    const struct { bool onCommandLine, inPicturesAfter; } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        showOverlay(c.onCommandLine, c.onCommandLine); // --overlay given or not
        showOverlay(true);                             // the program's own call
        EXPECT_TRUE(overlayShown());
        EXPECT_EQ(overlayInPictures(), c.inPicturesAfter) << c.onCommandLine;
        showOverlay(false);
        showOverlay(true);
        EXPECT_EQ(overlayInPictures(), c.inPicturesAfter) << c.onCommandLine;
    }
    showOverlay(true, false);
    EXPECT_FALSE(overlayInPictures());
    showOverlay(false, false);
}
