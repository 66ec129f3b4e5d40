/*
 * Checks the camera's arithmetic on plain numbers, with no window or GL context. Some tests pass
 * values straight to a function and compare the result; the others go through the camera's global
 * angles, velocities and start view. Those globals outlive a test, so what one test leaves there
 * is what the next one finds. Tests that move the camera therefore measure changes from where it
 * stood, or put the start view back.
 */
#include "view/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

TEST(CameraMath, StartValuesPutTheEyeAboutWhereExpected) {
    // Reads the globals as they stand, so the camera must still be at its start: distance 20, both
    // angles 0.4 radians. The height is 20 sin 0.4 = 7.788; the remaining 20 cos 0.4 = 18.421
    // splits by azimuth into 16.967 and 7.174.
    const EyePosition eye = orbitEye(cameraDistance, cameraAzimuth, cameraElevation);
    EXPECT_NEAR(eye.x, 16.967, 1e-3);
    EXPECT_NEAR(eye.y, 7.174, 1e-3);
    EXPECT_NEAR(eye.z, 7.788, 1e-3);
}

TEST(CameraMath, AStartGivenInDegreesIsTheSameViewInRadians) {
    const double degree = 3.14159265358979323846 / 180;
    // Elevation comes before azimuth here, while orbitEye takes azimuth first.
    setCameraStartDegrees(12.5f, 30, -80);
    const CameraView fromDegrees = cameraStart();
    EXPECT_FLOAT_EQ(fromDegrees.distance, 12.5f);
    EXPECT_FLOAT_EQ(fromDegrees.elevation, static_cast<float>(30 * degree));
    EXPECT_FLOAT_EQ(fromDegrees.azimuth, static_cast<float>(-80 * degree));
    EXPECT_FLOAT_EQ(cameraAzimuth, fromDegrees.azimuth); // the camera goes there at once
    // Kept within the camera's limits alike.
    setCameraStartDegrees(20, 89, 400);
    // 89 degrees is 1.553 radians, above the limit of about 1.471, so it is cut back. The azimuth
    // has no limit and isn't wrapped either: 400 degrees stays 400, not 40.
    EXPECT_FLOAT_EQ(cameraStart().elevation, clampedElevation(static_cast<float>(89 * degree)));
    EXPECT_FLOAT_EQ(cameraStart().azimuth, static_cast<float>(400 * degree));
    setCameraStart(startCameraDistance, startCameraElevation, startCameraAzimuth);
}

TEST(CameraMath, APlaneStoodUpIsSeenFromItsFront) {
    const double degree = 3.14159265358979323846 / 180;
    const float start = startCameraAzimuth; // 22.9 degrees
    const auto towards = [&](double azimuthDegrees, double upDegrees) {
        const double a = azimuthDegrees * degree, u = upDegrees * degree;
        // The azimuth turns about z and the second angle lifts the direction from the floor; w = 0
        // makes it a direction, not a point.
        return Vec4{std::cos(a) * std::cos(u), std::sin(a) * std::cos(u), std::sin(u), 0};
    };
    // The cases close in on both thresholds: a turn between 44 and 46 degrees off, and a lean
    // between 40 and 50 degrees from upright.
    const struct {
        const char* what;
        Vec4 front;
        double expectedDegrees; // NaN: the azimuth asked for stays
    } cases[] = {
        {"front to the camera's side already", towards(20, 0), NAN},
        {"44 degrees off: still seen from its front", towards(22.9 + 44, 0), NAN},
        {"46 degrees off: turned to face it", towards(22.9 + 46, 0), 22.9 + 46},
        {"edge on", towards(22.9 - 90, 0), 22.9 - 90},
        {"from behind", towards(-90, 0), -90},
        {"straight behind", towards(22.9 + 180, 0), 22.9 + 180 - 360},
        {"leaning back, still standing", towards(110, 40), 110},
        {"nearer flat than upright", towards(-90, 50), NAN},
        {"lying flat", Vec4{0, 0, 1, 0}, NAN},
        {"lying face down", Vec4{0, 0, -1, 0}, NAN},
        {"no direction at all", Vec4{0, 0, 0, 0}, NAN},
        {"not a direction", Vec4{NAN, 1, 0, 0}, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const float got = azimuthFacing(c.front, start);
        // An azimuth that stays must come back exactly; one computed from the front may differ by
        // rounding.
        if (std::isnan(c.expectedDegrees))
            EXPECT_EQ(got, start);
        else
            EXPECT_NEAR(got, c.expectedDegrees * degree, 1e-6);
    }
    // Another start: the same rule about that azimuth.
    EXPECT_EQ(azimuthFacing(towards(170, 0), static_cast<float>(200 * degree)),
              static_cast<float>(200 * degree));
    EXPECT_NEAR(azimuthFacing(towards(100, 0), static_cast<float>(200 * degree)), 100 * degree,
                1e-6);
}

TEST(CameraMath, DragTurnsOnlyTheDominantDirection) {
    const struct {
        int dx, dy; // cursor movement, right and down positive
        float azimuth, elevation;
    } cases[] = {
        {-30, 0, 0.1f, 0.0f},            // left raises the azimuth
        {30, 0, -0.1f, 0.0f},            // right lowers it
        {0, 15, 0.0f, 0.05f},            // down raises the elevation
        {5, 5, -5 / 300.0f, 5 / 300.0f}, // a tie turns both ways
        {6, 5, -6 / 300.0f, 0.0f},       // horizontal wins
        {-2, -9, 0.0f, -9 / 300.0f},     // vertical wins
        {0, 0, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // Every 300 px is worth a velocity of 1, so 30 px give 0.1. For (6, 5) the larger
        // horizontal part gives -0.02 and the vertical part is dropped.
        const TurnVelocity v = dragTurnVelocity(100, 100, 100 + c.dx, 100 + c.dy);
        EXPECT_FLOAT_EQ(v.azimuth, c.azimuth) << c.dx << "," << c.dy;
        EXPECT_FLOAT_EQ(v.elevation, c.elevation) << c.dx << "," << c.dy;
    }
}

TEST(CameraMath, OneDragTurnsByTenTimesItsVelocityAndDiesAway) {
    const TurnVelocity drag = dragTurnVelocity(100, 100, 70, 100); // 30 px to the left
    azimuthVelocity = drag.azimuth;
    elevationVelocity = drag.elevation;
    const float start = cameraAzimuth;
    const float startElevation = cameraElevation;
    stepOrbit();
    EXPECT_FLOAT_EQ(cameraAzimuth - start, 0.1f);
    stepOrbit();
    // Each step adds the velocity, then keeps nine tenths of it: 0.1 + 0.09 = 0.19, and the whole
    // series tends to 0.1 / (1 - 0.9) = 1.
    EXPECT_NEAR(cameraAzimuth - start, 0.19, 1e-6);
    for (int i = 0; i < 400; ++i)
        stepOrbit();
    EXPECT_NEAR(cameraAzimuth - start, 1.0, 1e-4);
    EXPECT_LT(std::fabs(azimuthVelocity), 1e-10f);
    EXPECT_FLOAT_EQ(cameraElevation, startElevation);
}

TEST(CameraMath, ElevationStaysAtItsLimitWhenDraggedOn) {
    for (float push : {0.2f, -0.2f}) {
        for (int i = 0; i < 50; ++i) {
            // Set anew each time, or the decay would end the push. Fifty steps of 0.2 far exceed
            // the whole range, so only the clamp can stop it.
            elevationVelocity = push; // a drag event every step
            stepOrbit();
        }
        EXPECT_FLOAT_EQ(cameraElevation,
                        push > 0 ? static_cast<float>(maxCameraElevation) : minCameraElevation);
    }
}

TEST(CameraMath, ElevationIsClampedBetweenItsLimits) {
    EXPECT_FLOAT_EQ(clampedElevation(0.0f), 0.03f);
    EXPECT_FLOAT_EQ(clampedElevation(-3.0f), 0.03f);
    EXPECT_FLOAT_EQ(clampedElevation(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(clampedElevation(1.6f), static_cast<float>(M_PI / 2 - 0.1));
    EXPECT_FLOAT_EQ(clampedElevation(static_cast<float>(M_PI / 2 - 0.1)),
                    static_cast<float>(M_PI / 2 - 0.1));
}

TEST(CameraMath, ZoomFollowsTheDragAndStopsAtTheLimits) {
    EXPECT_NEAR(zoomedDistance(20, 300), 20 * std::exp(1.0), 1e-3); // about 54.366
    float d = 20;
    // The factor is exp(pixels / 300), so small steps multiply up to the same e as one drag of 300
    // px.
    for (int i = 0; i < 30; ++i)
        d = zoomedDistance(d, 10); // 300 px in small steps
    EXPECT_NEAR(d, 54.366, 1e-2);
    EXPECT_FLOAT_EQ(zoomedDistance(900, 300), 1000.0f);
    EXPECT_FLOAT_EQ(zoomedDistance(20, -600), 10.0f);
    EXPECT_FLOAT_EQ(zoomedDistance(33, 0), 33.0f);
}

TEST(CameraMath, AspectTakesHeightZeroOrLessAsOne) {
    EXPECT_DOUBLE_EQ(aspectRatio(800, 600), 800.0 / 600.0);
    // Height 0 would otherwise divide by zero.
    EXPECT_DOUBLE_EQ(aspectRatio(800, 0), 800.0);
    EXPECT_DOUBLE_EQ(aspectRatio(800, -5), 800.0);
}

TEST(CameraMath, WindowIsCentredAcrossAndAQuarterDown) {
    const struct {
        int desktopW, desktopH, x, y;
    } cases[] = {
        {1920, 1080, 560, 120}, {1280, 1024, 240, 106}, {500, 500, -150, -25}, {801, 603, 0, 0}};
    for (const auto& c : cases) {
        // x is half the spare width and y a quarter of the spare height: 1120 / 2 = 560 and 480 /
        // 4 = 120. A desktop smaller than the window gives negative positions, and fractions are
        // dropped, so 801x603 gives 0, 0.
        const WindowPosition at = windowPosition(c.desktopW, c.desktopH, 800, 600);
        EXPECT_EQ(at.x, c.x) << c.desktopW << "x" << c.desktopH;
        EXPECT_EQ(at.y, c.y) << c.desktopW << "x" << c.desktopH;
    }
}
