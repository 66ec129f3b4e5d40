// The programs' frames at chosen times, read back and compared with reviewed reference
// images. Set KIVO_UPDATE_REFERENCES=1 to write new references (then look at them).
#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "mechanism/Pusher.h"
#include "stage/Stage.h"
#include "support/GlTest.h"
#include "view/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

using namespace kivo;

#ifndef KIVO_REFERENCE_DIR
#error "KIVO_REFERENCE_DIR must name the folder of reference images"
#endif

namespace {
constexpr int width = 800, height = 600;
constexpr double pi = 3.141592653589793;

struct Image {
    std::vector<unsigned char> rgb; // top row first, as image files store it
    int at(int x, int y, int c) const {
        return rgb[static_cast<std::size_t>((y * width + x) * 3 + c)];
    }
};

Image readFrame() { return {backBufferRgbTopFirst(width, height)}; }

// A frame of the stage as the programs draw it, with the Pusher moved to time t.
Image frameAt(Pusher* pusher, float t) {
    if (pusher) pusher->update(t);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawFrame();
    return readFrame();
}

// Share of pixels whose largest channel difference exceeds a visible step. Rasteriser
// details (an edge pixel here or there) stay well under the limits used below.
double differingShare(const Image& a, const Image& b) {
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(a.rgb[i + c] - b.rgb[i + c]));
        differing += worst > 48;
    }
    return static_cast<double>(differing) / (width * height);
}

void compareWithReference(const Image& frame, const std::string& name) {
    const std::string path = std::string(KIVO_REFERENCE_DIR) + "/" + name + ".png";
    const char* update = std::getenv("KIVO_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        stbi_write_png(path.c_str(), width, height, 3, frame.rgb.data(), width * 3);
        GTEST_SKIP() << "wrote " << path;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr) << "missing reference " << path;
    Image reference{std::vector<unsigned char>(pixels, pixels + width * height * 3)};
    stbi_image_free(pixels);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    const double share = differingShare(frame, reference);
    EXPECT_LT(share, 0.005) << name << ": " << share * 100 << "% of pixels differ";
    if (share >= 0.005) {
        const std::string got = name + "-actual.png";
        stbi_write_png(got.c_str(), width, height, 3, frame.rgb.data(), width * 3);
    }
}

// Window pixel (top row first) of an object point under the current view.
void pixelOf(double x, double y, double z, int& px, int& py) {
    double wx = 0, wy = 0;
    projectToWindow(x, y, z, wx, wy);
    px = static_cast<int>(wx);
    py = height - 1 - static_cast<int>(wy);
}

int brightness(const Image& image, int x, int y) {
    return image.at(x, y, 0) + image.at(x, y, 1) + image.at(x, y, 2);
}

void hideParts(Pusher& pusher) {
    for (Kivolet* part : pusher.parts)
        part->setVisible(false);
}
} // namespace

TEST(Render, ScratchMatchesItsReferencesAQuarterPeriodApart) {
    setupTestStage(true, 1, 3);
    Pusher pusher(10, 1);
    ASSERT_TRUE(frameStep()); // from here on, the orbit view
    compareWithReference(frameAt(&pusher, 0), "scratch-t0");
    compareWithReference(frameAt(&pusher, static_cast<float>(pi / 10)), "scratch-rail-quarter");
    compareWithReference(frameAt(&pusher, static_cast<float>(pi / 2)), "scratch-beam-top");
}

TEST(Render, CartoonMatchesItsReferences) {
    setupTestStage(false, 1, 5);
    Pusher pusher(10, 1);
    ASSERT_TRUE(frameStep());
    compareWithReference(frameAt(&pusher, 0), "cartoon-t0");
    compareWithReference(frameAt(&pusher, static_cast<float>(3 * pi / 2)), "cartoon-beam-bottom");
}

TEST(Render, TilesFloorAloneMatchesItsReference) {
    setupTestStage(true, 2, 5);
    ASSERT_TRUE(frameStep());
    compareWithReference(frameAt(nullptr, 0), "tiles");
}

TEST(Render, RailMovesAQuarterPeriodApart) {
    setupTestStage(false, 1, 5);
    Pusher pusher(10, 1);
    ASSERT_TRUE(frameStep());
    // A quarter of the rail's period (2 pi / 5) moves its far ball from x = 5 to x = 8.
    const Image early = frameAt(&pusher, 0);
    const Image late = frameAt(&pusher, static_cast<float>(pi / 10));
    int x = 0, y = 0;
    pixelOf(8, 0, 3, x, y);
    EXPECT_GT(brightness(early, x, y), 700) << "background expected at x = 8 first";
    EXPECT_LT(brightness(late, x, y), 700) << "the far ball expected at x = 8 later";
    pixelOf(5, 0, 3, x, y);
    EXPECT_LT(brightness(early, x, y), 700) << "the far ball expected at x = 5 first";
}

// How much the Pusher changes the floor below itself, where only its reflection can be.
static int reflectionChange(bool textured) {
    setupTestStage(textured, 1, 3);
    Pusher pusher(10, 1);
    EXPECT_TRUE(frameStep());
    const Image with = frameAt(&pusher, 0);
    hideParts(pusher);
    const Image without = frameAt(&pusher, 0);
    int x = 0, y = 0;
    pixelOf(0, 4, -3, x, y); // under the mirrored beam, near its far end
    return std::abs(brightness(with, x, y) - brightness(without, x, y));
}

TEST(Render, ReflectionShowsThroughTheMarbleFloor) { EXPECT_GT(reflectionChange(true), 30); }

TEST(Render, LineStyleDrawsNoReflection) { EXPECT_EQ(reflectionChange(false), 0); }

namespace {
// A frame with the camera at the nearest zoom and the lowest elevation, placed as the
// frame step places it.
Image lowestNearestFrame(Pusher* pusher) {
    cameraDistance = minCameraDistance;
    cameraElevation = minCameraElevation;
    azimuthVelocity = elevationVelocity = 0;
    glLoadIdentity();
    advanceCamera();
    return frameAt(pusher, 0);
}

// Share of the pixels in rows [top, bottom) (top row 0) that are the clear colour, white.
double clearShare(const Image& image, int top, int bottom) {
    int white = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x)
            white += brightness(image, x, y) == 3 * 255;
    return static_cast<double>(white) / ((bottom - top) * width);
}

// Share of pixels differing visibly between two frames in rows [0, bottom).
double differingShareAbove(const Image& a, const Image& b, int bottom) {
    Image top{a.rgb}, otherTop{b.rgb};
    const auto end = static_cast<std::ptrdiff_t>(bottom * width * 3);
    std::fill(top.rgb.begin() + end, top.rgb.end(), 0);
    std::fill(otherTop.rgb.begin() + end, otherTop.rgb.end(), 0);
    return differingShare(top, otherTop) * height / bottom;
}
} // namespace

// Eye 0.3 above the floor: the floor must still reach the bottom of the window rather than
// be cut away by the near plane, leaving the background showing.
TEST(Render, FloorReachesTheBottomOfTheViewFromTheLowestNearestCamera) {
    setupTestStage(true, 1, 3);
    ASSERT_TRUE(frameStep());
    const Image frame = lowestNearestFrame(nullptr);
    EXPECT_LT(clearShare(frame, 350, 450), 0.01) << "the floor expected below the horizon";
    EXPECT_LT(clearShare(frame, height - 100, height), 0.01) << "the floor cut off at the bottom";
}

// Where nothing was cut, the nearer plane changes nothing: no depth-buffer artefacts on
// parts, outlines or floor. Returns the share of visibly differing pixels above the band
// that the plane at 1 cuts (the bottom sixth).
static double nearerPlaneChangeAboveTheCut(bool textured) {
    setupTestStage(textured, 1, textured ? 3 : 5);
    Pusher pusher(10, 1);
    EXPECT_TRUE(frameStep());
    const Image mended = lowestNearestFrame(&pusher);
    // The same view under the plain projection with its near plane at 1.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / height, 1.0, 2000.0);
    glMatrixMode(GL_MODELVIEW);
    const Image plain = frameAt(&pusher, 0);
    return differingShareAbove(mended, plain, height - 120);
}

TEST(Render, NearerPlaneLeavesTheTexturedLowViewAsItWas) {
    EXPECT_LT(nearerPlaneChangeAboveTheCut(true), 0.002);
}

TEST(Render, NearerPlaneLeavesTheOutlinedLowViewAsItWas) {
    EXPECT_LT(nearerPlaneChangeAboveTheCut(false), 0.002);
}
