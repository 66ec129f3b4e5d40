#pragma once

// Helpers for tests that need a real GL context (run under Xvfb): the stage's own
// set-up gives the context, GL's feedback mode reads back what a display list emits.

#include <functional>
#include <string>
#include <vector>

struct FeedbackVertex {
    double x, y, z;    // object coordinates (the capture undoes its own projection)
    double r, g, b, a; // colour after lighting
    double s, t;       // texture coordinates after the texture matrix
    double p;          // the third of them (GL's r), which texture generation may fill
};

struct FeedbackPrimitive {
    enum Kind { Polygon, Line, Point } kind;
    std::vector<FeedbackVertex> vertices;
};

// Runs `draw` in feedback mode under an orthographic view that maps object coordinates
// -250..250 on each axis straight through, and returns what GL emitted. The model-view
// matrix is the identity while `draw` runs; all matrices are restored afterwards.
std::vector<FeedbackPrimitive> captureFeedback(const std::function<void()>& draw);

// The triangles GL draws: every polygon except those with two vertices alike in every
// attribute, which are the joins Mesa puts between strips it merges and which cover nothing.
std::vector<FeedbackPrimitive> drawnTriangles(const std::vector<FeedbackPrimitive>& prims);
// Empty when `actual` and `expected` hold the same drawn triangles (positions, colours and
// texture coordinates within eps, vertices in any order, each triangle matched once);
// otherwise a description of the first difference.
std::string triangleDifference(const std::vector<FeedbackPrimitive>& actual,
                               const std::vector<FeedbackPrimitive>& expected, double eps = 2e-4);

// Records `build` into a fresh display list and returns what calling the list emits.
std::vector<FeedbackPrimitive> captureList(const std::function<void()>& build);

struct Extent {
    double minX, maxX, minY, maxY, minZ, maxZ;
};
Extent extentOf(const std::vector<FeedbackPrimitive>& prims);
std::size_t countKind(const std::vector<FeedbackPrimitive>& prims, FeedbackPrimitive::Kind kind);

// Distance of a vertex from the vertical line through (cx, cy).
double radiusAbout(const FeedbackVertex& v, double cx = 0, double cy = 0);
// Triangles that fan around a centre: one vertex at (cx, cy, z) and the other two in the
// plane of height z at distance rimRadius from it. A capped round solid gives one such
// triangle per facet at each cap.
std::size_t fanCount(const std::vector<FeedbackPrimitive>& prims, double cx, double cy, double z,
                     double rimRadius, double eps = 1e-3);
// Distinct vertex positions at height z and distance `radius` from the vertical line through
// (cx, cy): the facet count of a round solid at one of its rims.
std::size_t ringPoints(const std::vector<FeedbackPrimitive>& prims, double cx, double cy, double z,
                       double radius, double eps = 1e-3);

// The stage set up for a test: a real window and context from setupStage, or, with
// KIVO_TEST_OFFSCREEN=1 in the environment, its offscreen frame (no display needed).
void setupTestStage(bool textured, int groundKind = 1, int materialSet = 5);
bool testingOffscreen();
// Whether the latest set-up made what the test asked for: the window, or the offscreen frame.
bool stageReady();

struct Rgb {
    int r, g, b;
};
// Reads the colour of one pixel of the frame drawn (origin bottom left).
Rgb pixelAt(int x, int y);
// Level 0 of the bound 2D texture as RGBA, bottom row first.
std::vector<unsigned char> levelZeroRgba();
// The back buffer's RGB pixels, width x height from the origin, top row first as image
// files store them.
std::vector<unsigned char> backBufferRgbTopFirst(int width, int height);
// Window coordinates of an object point under the current model-view and projection.
void projectToWindow(double x, double y, double z, double& wx, double& wy);

// The X window of the stage's window, and whether an X window of that id is still among
// the root window's children (asked without raising an X error).
unsigned long stageX11Window();
bool x11WindowExists(unsigned long window);

// The GL state that drawing over a frame (an overlay, outlines, a panel) or picking could
// leave changed: matrices and their stacks, colours, enables, blending, viewport, polygon
// and render modes, bindings.
struct GlState {
    std::vector<float> numbers;
    std::vector<int> integers;
    std::vector<unsigned char> enabled;

    static GlState now();
    bool operator==(const GlState& o) const {
        return numbers == o.numbers && integers == o.integers && enabled == o.enabled;
    }
};
