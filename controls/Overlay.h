#pragma once

#include <deque>
#include <string>

namespace kivo {

// A small text overlay in the top left corner: frames per second and milliseconds per
// frame (over the last second), the animation time and speed, whether the animation is
// paused or recorded, and the keys. Off by default; F1 (or ? or H) shows and hides it.
// Drawn last, over the scene, in window pixels; it leaves every GL state as it found it.

// Shows or hides the overlay. Whether it also goes into recordings and screenshots stays
// as it was: off, unless the --overlay option (or the form below) asked for it.
void showOverlay(bool on);
// Shows or hides it and says whether it goes into pictures too (its frame rate then makes
// two recordings differ).
void showOverlay(bool on, bool inPictures);
// Shows a hidden overlay, hides a shown one (F1); whether it goes into pictures stays.
void toggleOverlay();
bool overlayShown();
bool overlayInPictures();

// Frames per second and milliseconds per frame over the frames of the last second. Pure:
// the stage hands in a tick reading (milliseconds) per frame.
class FrameRateMeter {
  public:
    void addFrame(long ticks);
    double framesPerSecond() const; // 0 until two frames are in
    double millisecondsPerFrame() const;

  private:
    std::deque<long> ticks_; // the frames of the last second, oldest first
};

struct OverlayFigures {
    double framesPerSecond, millisecondsPerFrame;
    double animationSeconds, speed;
    bool paused, recording;
};

// The overlay's lines, for these figures.
std::string overlayText(const OverlayFigures& figures);

// Where the overlay goes in a window of this size, in window pixels from the top left: the
// text's corner and scale (1, or 2 in windows at least 1200 pixels high), and the
// backing box around it, kept inside the window.
struct OverlayLayout {
    float textX, textY, scale;
    float boxX, boxY, boxWidth, boxHeight;
};
OverlayLayout overlayLayout(const std::string& text, int windowWidth, int windowHeight);

// A message the window shows in red at its bottom left, over the scene, until it is
// replaced or cleared (empty): a mistake the user must see even without a terminal (a
// mechanism file that no longer reads). Shown whether the overlay is or not.
void showMessage(const std::string& text);
const std::string& shownMessage();
// Pure: the text broken into lines of at most `columns` characters (at spaces where a line
// has one), for a box that must fit the window.
std::string wrappedForWidth(const std::string& text, int columns);

// The overlay's lines as they stand now (what drawOverlay shows).
std::string currentOverlayText();
// While on, the overlay's lines are shown inside the inspector's panel instead of in their
// own box (the inspector says so while its panel is shown).
void overlayJoinsPanel(bool on);

// Stage side: counts a frame for the meter; draws the overlay (when shown) into the
// current buffer.
void countOverlayFrame(long ticks);
void drawOverlay();

} // namespace kivo
