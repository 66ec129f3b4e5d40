/*
 * Draws two text boxes over the finished picture: the overlay with its frame figures and key list
 * at the top left, and a message at the bottom. Frame times go into the meter through
 * countOverlayFrame; currentOverlayText joins its figures with the clock's state, and drawOverlay
 * passes the text to drawTextBox, which sizes the box with overlayLayout and draws it in window
 * pixels. File-level flags decide what appears: one shows the overlay, one lets it into pictures,
 * and one leaves its lines to the inspector's panel. The message depends on none of these in
 * drawOverlay, only on being non-empty.
 */
#include "controls/Overlay.h"

#include "controls/Controls.h"
#include "draw/Gl.h"
#include "frame/FrameTime.h"
#include "frame/Window.h"
#include "output/Capture.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

namespace kivo {

namespace {
bool shown = false;
bool inPictures = false;
FrameRateMeter meter;

constexpr float padding = 6.0f;

// stb_easy_font takes a mutable string.
std::vector<char> mutableCopy(const std::string& text) {
    // One past size() takes in the closing zero, which stb_easy_font needs to find the end.
    return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
}

// Screenshots are taken by the output room, below this one: it is handed this to draw the
// overlay over them while the overlay is asked into pictures.
void drawOverlayIntoPicture() {
    // Asked at drawing time, because toggleOverlay can hide the overlay while this function stays
    // registered.
    if (overlayInPictures()) drawOverlay();
}
} // namespace

void showOverlay(bool on) { shown = on; }

void showOverlay(bool on, bool pictures) {
    shown = on;
    inPictures = pictures;
    // Passing null withdraws the function, so later pictures are saved without the overlay.
    setPictureOverlay(pictures ? drawOverlayIntoPicture : nullptr);
}

void toggleOverlay() { shown = !shown; }

bool overlayShown() { return shown; }
bool overlayInPictures() { return shown && inPictures; }

void FrameRateMeter::addFrame(long ticks) {
    ticks_.push_back(ticks);
    // Keeps about the last second of stamps, but at least two, so slow frames still give a figure.
    // With stamps 0, 600 and 1200 the first is dropped and 600 ms per frame remains.
    while (ticks_.size() > 2 && ticks - ticks_.front() > 1000)
        ticks_.pop_front();
}

double FrameRateMeter::framesPerSecond() const {
    const double ms = millisecondsPerFrame();
    // With fewer than two stamps, or all stamps equal, the time is 0; the test avoids a division
    // by zero.
    return ms > 0 ? 1000.0 / ms : 0.0;
}

double FrameRateMeter::millisecondsPerFrame() const {
    if (ticks_.size() < 2) return 0.0;
    // Stamps mark the ends of frames, so n of them span n - 1 frames: 61 stamps over 1000 ms give
    // 16.67 ms.
    return static_cast<double>(ticks_.back() - ticks_.front()) / (ticks_.size() - 1);
}

std::string overlayText(const OverlayFigures& f) {
    char line[160];
    std::string text;
    std::snprintf(line, sizeof line, "%.1f fps  %.2f ms/frame\n", f.framesPerSecond,
                  f.millisecondsPerFrame);
    text += line;
    std::snprintf(line, sizeof line, "time %.2f s  speed x%g%s%s\n", f.animationSeconds, f.speed,
                  f.paused ? "  PAUSED" : "", f.recording ? "  RECORDING" : "");
    text += line;
    text += "\n"
            "F1 ? H  this overlay\n"
            "Space   pause / resume\n"
            "Right   step while paused\n"
            "+ -     faster / slower\n"
            "R       start view\n"
            "F12     screenshot\n"
            "I       inspector (C saves samples)\n"
            "Esc     quit\n"
            "mouse   left drag turns, right drag zooms";
    return text;
}

OverlayLayout overlayLayout(const std::string& text, int windowWidth, int windowHeight) {
    std::vector<char> copy = mutableCopy(text);
    const float scale = windowHeight >= 1200 ? 2.0f : 1.0f;
    const float width = scale * static_cast<float>(stb_easy_font_width(copy.data()));
    const float height = scale * static_cast<float>(stb_easy_font_height(copy.data()));
    OverlayLayout layout{};
    layout.scale = scale;
    layout.boxX = layout.boxY = padding;
    // The box stops 6 pixels short of each window edge: at 640 wide it is at most 628. The inner
    // max keeps a tiny window from giving a negative size. Only the box is limited; the text keeps
    // its scale.
    layout.boxWidth = std::min(width + 2 * padding, std::max(0.0f, windowWidth - 2 * padding));
    layout.boxHeight = std::min(height + 2 * padding, std::max(0.0f, windowHeight - 2 * padding));
    layout.textX = layout.textY = 2 * padding;
    return layout;
}

void countOverlayFrame(long ticks) { meter.addFrame(ticks); }

namespace {
std::string message;
bool inPanel = false; // the inspector's panel shows the lines

// Draws `text` in a dark box at (x, y) (window pixels from the top left, or from the
// bottom when `fromBottom`), in `colour`, and gives every GL state back.
void drawTextBox(const std::string& text, int width, int height, bool fromBottom,
                 const unsigned char colour[4]) {
    OverlayLayout layout = overlayLayout(text, width, height);
    if (fromBottom) {
        // Moves box and text by the same amount, leaving the usual 6 pixels below the box. At
        // height 600 with a box 24 high, up is 564, so the box runs from 570 to 594.
        const float up = height - layout.boxHeight - 2 * layout.boxY;
        layout.boxY += up;
        layout.textY += up;
    }
    std::vector<char> copy = mutableCopy(text);
    // Each quad takes 64 bytes, four vertices of 16, so there is room for 1024;
    // stb_easy_font_print stops when the buffer is full.
    std::vector<char> quads(64 * 1024);
    unsigned char c[4] = {colour[0], colour[1], colour[2], colour[3]};
    const int quadCount =
        stb_easy_font_print(0, 0, copy.data(), c, quads.data(), static_cast<int>(quads.size()));

    // Everything changed here is given back: attributes, client arrays, all three matrices.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // The attribute stacks do not hold the matrices themselves, so each of the three is pushed
    // separately below.
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1); // window pixels, y down
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // The scene may have left any of these on, and each could tint, hide or cut away a flat box
    // drawn in window pixels.
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_CLIP_PLANE0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, width, height);

    // The box goes first: with the depth test off, whatever is drawn later lies on top.
    glColor4f(0.0f, 0.0f, 0.0f, 0.6f);
    glRectf(layout.boxX, layout.boxY, layout.boxX + layout.boxWidth,
            layout.boxY + layout.boxHeight);

    glTranslatef(layout.textX, layout.textY, 0);
    glScalef(layout.scale, layout.scale, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // A vertex is three floats of position followed by four colour bytes, hence the stride of 16
    // and the colour offset of 12.
    glVertexPointer(3, GL_FLOAT, 16, quads.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 16, quads.data() + 12);
    glDrawArrays(GL_QUADS, 0, quadCount * 4);

    // The modelview matrix is still the current one, so it is popped first; each other pop must
    // follow a switch to its own stack.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
    glPopClientAttrib();
    glPopAttrib();
}
} // namespace

std::string wrappedForWidth(const std::string& text, int columns) {
    // A narrow window can make the caller's figure zero or negative, which would put a break
    // before every character.
    columns = std::max(columns, 8);
    std::string out, line;
    for (char c : text) {
        // Tested before c is added, so a line is broken only once a further character arrives.
        // With 8 columns, "hello world" stops at "hello wo", breaks at the space and carries "wo"
        // on, giving "hello" and "world".
        if (c == '\n' || static_cast<int>(line.size()) >= columns) {
            // Break at the last space of a long line, if it has one.
            std::size_t cut = line.size();
            if (c != '\n') {
                const std::size_t space = line.rfind(' ');
                // A space at position 0 is not used, as cutting there would put out an empty line;
                // the line is then split at its full length.
                if (space != std::string::npos && space > 0) cut = space;
            }
            out += line.substr(0, cut) + "\n";
            // The + 1 drops the space at the break. After a newline, or a cut at full length,
            // nothing is carried over.
            line = cut < line.size() ? line.substr(cut + 1) : "";
            if (c == '\n') continue;
        }
        line += c;
    }
    return out + line;
}

void showMessage(const std::string& text) { message = text; }
const std::string& shownMessage() { return message; }

std::string currentOverlayText() {
    return overlayText({meter.framesPerSecond(), meter.millisecondsPerFrame(), elapsedSeconds,
                        animationSpeed(), animationPaused(), recording()});
}

void overlayJoinsPanel(bool on) { inPanel = on; }

void drawOverlay() {
    const bool ownBox = shown && !inPanel;
    // A message is drawn even while the overlay is hidden or its lines are in the panel.
    if (!ownBox && message.empty()) return;
    int width = 0, height = 0;
    if (!drawingSize(width, height)) return;
    if (ownBox) {
        const unsigned char white[4] = {255, 255, 255, 255};
        drawTextBox(currentOverlayText(), width, height, false, white);
    }
    if (!message.empty()) {
        // stb_easy_font's letters are about 6 pixels wide at scale 1.
        const int scale = height >= 1200 ? 2 : 1;
        const unsigned char red[4] = {255, 110, 90, 255};
        // The 40 pixels leave room for the margins: a window 640 wide and under 1200 high gives
        // 600 / 6 = 100 columns. The scale must follow the same height limit as overlayLayout, or
        // the wrapping would not match the letters drawn.
        drawTextBox(wrappedForWidth(message, (width - 40) / (6 * scale)), width, height, true, red);
    }
}

} // namespace kivo
