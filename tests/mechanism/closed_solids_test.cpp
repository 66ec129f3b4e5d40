#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "mechanism/Beam.h"
#include "mechanism/Gear.h"
#include "mechanism/GearTrain.h"
#include "mechanism/KivoDev.h"
#include "mechanism/Pillar.h"
#include "mechanism/Rail.h"
#include "mechanism/Tube.h"
#include "stage/Stage.h"
#include "support/GlTest.h"
#include "support/PartMaker.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kivo;

// Parts that call themselves closed solids lose their faces turned away from the eye on
// screen. That may change nothing visible: from every side, mirrored or not, the part must
// look as it does with every face drawn. A face wound the wrong way, or a gap through which
// the inside shows, leaves a hole where the background shows through.

namespace {

const struct {
    const char* name;
    PartMaker make;
    bool closed;
} parts[] = {
    {"gear with a bore", maker<Gear>(20, 0.5f, 0.6f, 0.5f), true},
    {"gear without a bore", maker<Gear>(9, 0.8f, 1.0f, 0.0f), true},
    {"beam with plates", maker<Beam>(10, 1.2f, 0.3f, 1.8f, 0.5f, 0.1f), true},
    {"beam without plates", maker<Beam>(5, 0.3f, 0.1f, 1, 0.5f, 0), true},
    {"rail with balls", maker<Rail>(10, 0.5f, 1, 1), true},
    {"rail with caps", maker<Rail>(10, 0.5f, 0.2f, 0.3f), true},
    {"rail with balls as wide as it", maker<Rail>(6, 0.8f, 0.8f, 0.8f), true},
    {"pillar with foot", maker<Pillar>(6, 1, 1, 2), true},
    // Open: seen from below, into the shaft, or into the tube's cones.
    {"pillar without foot", maker<Pillar>(5, 0.5f, 0, 1), false},
    {"tube", maker<Tube>(2, 1, 0.3f, 0.5f, 0.3f), false},
};

// Directions spread evenly over the sphere (a Fibonacci lattice), the poles included, so
// the eye also looks straight down every axis the round parts have.
std::vector<std::array<double, 3>> viewDirections(int count) {
    std::vector<std::array<double, 3>> out = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
    const double golden = 2.399963229728653;
    for (int i = 0; i < count; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / count, r = std::sqrt(1.0 - z * z);
        out.push_back({r * std::cos(golden * i), r * std::sin(golden * i), z});
    }
    return out;
}

struct View {
    std::array<double, 3> direction;
    bool mirrored;
};

// The part drawn alone, seen from `view` at a distance that fits its bounds, as the frame
// step draws it (mirrored through the floor: clockwise faces face the eye).
std::vector<unsigned char> picture(Kivolet& part, const View& view, bool cull, int width,
                                   int height) {
    const ShapeBounds& b = part.shapeBounds;
    double centre[3], radius = 0;
    for (int i = 0; i < 3; ++i) {
        centre[i] = 0.5 * (b.low[i] + b.high[i]);
        radius += (b.high[i] - b.low[i]) * (b.high[i] - b.low[i]);
    }
    radius = 0.5 * std::sqrt(radius);
    const double distance = radius / std::sin(0.5 * 40.0 * 3.141592653589793 / 180.0);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / height, 0.05 * distance, 3.0 * distance);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Mirrored, the part's centre lies mirrored too; the eye looks at it from outside.
    if (view.mirrored) centre[2] = -centre[2];
    const auto& d = view.direction;
    const bool alongZ = std::fabs(d[2]) > 0.99;
    gluLookAt(centre[0] + distance * d[0], centre[1] + distance * d[1], centre[2] + distance * d[2],
              centre[0], centre[1], centre[2], 0, alongZ ? 1 : 0, alongZ ? 0 : 1);
    if (view.mirrored) {
        glScalef(1, 1, -1);
        glFrontFace(GL_CW);
    }
    // Fog would wash the part out towards the clear colour and hide what differs.
    glDisable(GL_FOG);
    cullClosedParts = cull;
    part.draw();
    cullClosedParts = false;
    glFrontFace(GL_CCW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return backBufferRgbTopFirst(width, height);
}

struct Difference {
    int covered = 0; // pixels showing the part with every face drawn
    int holes = 0;   // of those, showing the background when culled
    // Differing in some channel by more than a rounding step. Where a facet's edge meets the
    // silhouette, a face turned away may win the depth test by a hair and leave a dark
    // pixel; culled, the pixel shows the face in front, as it should.
    int changed = 0;
};

bool isBackground(const unsigned char* p) { return p[0] == 255 && p[1] == 0 && p[2] == 255; }

Difference compare(const std::vector<unsigned char>& all,
                   const std::vector<unsigned char>& culled) {
    Difference d;
    for (std::size_t i = 0; i + 2 < all.size(); i += 3) {
        if (isBackground(&all[i])) continue;
        ++d.covered;
        d.holes += isBackground(&culled[i]);
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(all[i + c]) - int(culled[i + c])));
        d.changed += worst > 2;
    }
    return d;
}

TEST(ClosedSolids, CullingTheirTurnedAwayFacesChangesNoPixelFromAnySide) {
    setupTestStage(true, 2, 5);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    std::vector<View> views;
    for (const auto& d : viewDirections(22))
        for (bool mirrored : {false, true})
            views.push_back({d, mirrored});

    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        const auto part = p.make();
        ASSERT_EQ(part->closedSolid, p.closed);
        if (!p.closed) continue;
        for (const View& view : views) {
            const auto all = picture(*part, view, false, width, height);
            const Difference d = compare(all, picture(*part, view, true, width, height));
            const std::string where = "from (" + std::to_string(view.direction[0]) + ", " +
                                      std::to_string(view.direction[1]) + ", " +
                                      std::to_string(view.direction[2]) + ")" +
                                      (view.mirrored ? " mirrored" : "");
            ASSERT_GT(d.covered, 100) << "the part is not in the picture " << where;
            EXPECT_EQ(d.holes, 0) << "holes " << where;
            EXPECT_LE(d.changed * 200, d.covered)
                << d.changed << " of " << d.covered << " pixels differ " << where;
        }
    }
    glClearColor(1, 1, 1, 1);
}

// Every part with a shape that a device holds, those of the devices it carries included.
void collectParts(KivoDev& device, std::vector<Kivolet*>& out) {
    for (Kivolet* part : device.parts)
        if (part->listId != 0) out.push_back(part);
    for (KivoDev* carried : device.carried)
        collectParts(*carried, out);
}

// The whole frame as the gear program draws it, the reflection in the floor included: the
// mirror turns every winding round, so a pass that culled the wrong faces shows the gears'
// insides there.
TEST(ClosedSolids, TheGearFrameLooksAsWithEveryFaceDrawn) {
    setupTestStage(true, 2, 5);
    GearTrain train;
    train.update(0.7f);
    std::vector<Kivolet*> parts;
    collectParts(train, parts);
    ASSERT_GT(parts.size(), 10u);
    ASSERT_TRUE(frameStep()); // from here on, the orbit view
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    const auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawFrame();
        return backBufferRgbTopFirst(width, height);
    };
    const auto culled = frame();
    std::size_t closed = 0;
    for (Kivolet* part : parts) {
        closed += part->closedSolid;
        part->closedSolid = false;
    }
    EXPECT_EQ(closed, parts.size()) << "every part of the gear train is a closed solid";
    const auto every = frame();
    // Culled, the thin dark lines go where a turned-away flank won the depth test along an
    // edge: a line a pixel wide. A face culled that should show changes an area, its
    // reflection in the floor too, however faint: count pixels inside changed areas.
    std::vector<bool> changed(static_cast<std::size_t>(width * height));
    std::size_t visible = 0;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(every[3 * i + c]) - int(culled[3 * i + c])));
        changed[i] = worst > 16;
        visible += worst > 48; // the reference images' measure
    }
    std::size_t inside = 0;
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * width + x);
            inside += changed[i] && changed[i - 1] && changed[i + 1] && changed[i - width] &&
                      changed[i + width];
        }
    EXPECT_LT(inside, 100u) << "pixels inside changed areas";
    EXPECT_LT(static_cast<double>(visible) / (width * height), 0.005)
        << visible << " pixels differ visibly";
}

// Culling is the frame step's alone: a part drawn outside it (feedback, selection, a
// program's own pass) gives every face of its list, and no pass leaves culling behind.
TEST(ClosedSolids, OnlyTheFrameStepCullsAndItLeavesNothingBehind) {
    setupTestStage(true, 2, 5);
    Gear gear(12, 0.5f, 0.6f, 0.3f);
    ASSERT_TRUE(gear.closedSolid);
    const auto facesOf = [&](const std::function<void()>& draw) {
        return drawnTriangles(captureFeedback(draw)).size();
    };
    const std::size_t inList = facesOf([&] { glCallList(static_cast<GLuint>(gear.listId)); });
    EXPECT_EQ(facesOf([&] { gear.draw(); }), inList);
    const std::size_t culled = facesOf([&] {
        cullClosedParts = true;
        gear.draw();
        cullClosedParts = false;
    });
    EXPECT_LT(culled, inList * 2 / 3) << "culling did not act";
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << "draw left culling on";

    ASSERT_TRUE(frameStep());
    EXPECT_FALSE(cullClosedParts);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CCW) << "the mirror's winding outlived its pass";
    EXPECT_EQ(facesOf([&] { gear.draw(); }), inList);
}

} // namespace
