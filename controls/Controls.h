#pragma once

#include "frame/FrameTime.h"

struct GLFWwindow;

namespace kivo {

// The keys that every program gets from the frame step, and the same actions as library
// calls. With none of them used, the stage behaves as it always has: the animation follows
// the wall clock, the camera only answers the mouse, and the frame rate is not capped.
//
//   F12    saves the frame on screen as kivo-NNNN.png in the working folder (next free
//          number) and prints the name on stdout
//   Space  pauses and resumes the animation clock (the camera keeps working)
//   Right  while paused, moves the clock on by 1/60 s (held down, it repeats)
//   + -    double and halve the animation speed (keypad keys too)
//   R      puts the camera back to its start view
//   F1 ? H shows or hides the overlay (see Overlay.h)
//   I      shows or hides the inspector, C saves its samples (see inspect/Inspector.h)

enum class Control {
    None,
    Screenshot,
    TogglePause,
    StepPaused,
    Faster,
    Slower,
    ResetCamera,
    ToggleOverlay,
    ToggleInspector,
    SaveSamples
};

// Which control a key event (GLFW key code and action) or a typed character stands for.
// Keys that name a character ('+', '-', 'r') are taken from the characters typed, so they
// follow the keyboard layout.
Control controlForKey(int key, int action);
Control controlForCharacter(unsigned codepoint);

constexpr double pausedStepSeconds = 1.0 / 60;

void pauseAnimation(bool paused);
bool animationPaused();
// Moves a paused animation on by `seconds` (nothing while it runs).
void stepAnimation(double seconds);
// Animation time per wall-clock second (1 at start), kept within 1/64..64.
void setAnimationSpeed(double speed);
double animationSpeed();
// Sets a paused animation's time to `seconds` (a time slider); nothing while it runs or for
// a time that is not finite.
void jumpAnimationTo(double seconds);
// The camera's start distance, angles and no turning.
void resetCamera();

// Caps the frame rate at the display's refresh by a buffer swap interval of 1 (false puts
// it back to uncapped). May be called before setupStage; it then acts when the window opens.
void useVsync(bool on);
bool vsyncWanted();

// Stage side: set-up hands over the new window; the frame step applies the controls that
// arrived with the events it has just handled.
void attachControls(GLFWwindow* window);
// What the inspector's keys do, and whether its panel is taking typed text (then no key is
// a control: a space is a space there); the inspector hands them in at set-up.
void setInspectorControls(void (*toggle)(), void (*saveSamples)(), bool (*typingInPanel)());
void applyControls();

} // namespace kivo
