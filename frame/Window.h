#pragma once

struct GLFWwindow;

namespace kivo {

// The stage's window as every room reads it: the size asked for and the handle set-up
// opened. Set-up fills it; the camera, pictures and keys read it.

extern int windowWidth;         // 800: the window size asked for (see setWindowSize)
extern int windowHeight;        // 600
extern GLFWwindow* stageWindow; // null until set-up opens it, or when it could not
// The framebuffer object the stage draws into when it has no window (see
// useOffscreenRendering), of windowWidth x windowHeight; 0 while it draws into a window.
extern unsigned stageFramebuffer;

// The size of what the stage draws into: the window's framebuffer, or the offscreen one.
// False (and 0 x 0) before set-up, when it made neither, and while the window is folded
// away to nothing.
bool drawingSize(int& width, int& height);
// The colour buffer a drawn frame is read from: the window's back buffer, or the offscreen
// framebuffer's colour attachment.
unsigned drawnColourBuffer();

// The window size that setupStage asks for (800 x 600 unless changed); call it before
// setupStage. Recordings and screenshots then have that size. A size below 1 is refused
// with a kivo: line; at set-up the size is kept within the screen and the renderer's
// largest viewport (saying so when it shrinks).
void setWindowSize(int width, int height);
// Whether the program or the user chose the size: only a chosen size is fitted to the
// screen, the default window opens as it always has.
bool windowSizeChosen();

} // namespace kivo
