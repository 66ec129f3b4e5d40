#include "mechanism/KivoDev.h"
#include "mechanism/Pillar.h"
#include "mechanism/Rail.h"
#include "output/GltfExport.h"
#include "stage/Stage.h"
#include "support/GlTest.h"
#include "support/GltfReadBack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace kivo;

// An export's animation played as a viewer plays it: its keys at the times k / fps from 0
// to the export's length, and between them each node's placement interpolated, linearly for
// translation and scale and spherically for rotation, must be where the window draws the
// part at that time, not only at the samples.

namespace {

// Parts moving at constant speeds: the device turning about z, a rail on it tilted and
// spinning about its own axis, and a pillar travelling in a straight line.
struct Steady : KivoDev {
    Rail rail{4, 0.3f, 0.5f, 0.5f};
    Pillar pillar{2, 0.5f, 0, 1};
    Steady() {
        adopt(rail, pillar);
        rail.setTilt(30);
        rail.setPosition({1, 2, 1, 1});
        setPosition({0, 0, 1, 1});
        update(0);
    }
    void update(float t) override {
        setHeading(25.0 * t);
        rail.setSpin(100.0 * t);
        pillar.setPosition({2.0 * t, -1.0 * t, 1 + 0.5 * t, 1});
    }
};

// glTF's spherical interpolation, the shorter way round.
void slerp(const float* a, const float* b, double u, double* out) {
    double d = 0;
    for (int c = 0; c < 4; ++c)
        d += double(a[c]) * b[c];
    const double sign = d < 0 ? -1 : 1;
    const double angle = std::acos(std::min(1.0, std::fabs(d)));
    const double wa = angle < 1e-9 ? 1 - u : std::sin((1 - u) * angle) / std::sin(angle);
    const double wb = angle < 1e-9 ? u : std::sin(u * angle) / std::sin(angle);
    for (int c = 0; c < 4; ++c)
        out[c] = wa * a[c] + sign * wb * b[c];
}

// The node's local placement at `seconds`, between the two keys around that time.
Matrix nodeAtTime(const tinygltf::Model& model, int node, double seconds) {
    NodeTrs p = nodeRest(model, node);
    for (const tinygltf::Animation& animation : model.animations) {
        for (const tinygltf::AnimationChannel& channel : animation.channels) {
            if (channel.target_node != node) continue;
            const tinygltf::AnimationSampler& sampler = animation.samplers.at(channel.sampler);
            EXPECT_EQ(sampler.interpolation, "LINEAR");
            std::size_t count = 0, keys = 0;
            const float* times = floatsOf(model, sampler.input, count);
            const float* values = floatsOf(model, sampler.output, keys);
            EXPECT_EQ(keys, count);
            if (count < 2 || keys != count) continue;
            std::size_t k = 0;
            while (k + 2 < count && times[k + 1] <= seconds)
                ++k;
            const double u =
                std::clamp((seconds - times[k]) / (double(times[k + 1]) - times[k]), 0.0, 1.0);
            if (channel.target_path == "rotation") {
                slerp(values + 4 * k, values + 4 * (k + 1), u, p.q);
                continue;
            }
            double* into = channel.target_path == "translation" ? p.t : p.s;
            for (int c = 0; c < 3; ++c)
                into[c] = (1 - u) * values[3 * k + c] + u * values[3 * (k + 1) + c];
        }
    }
    return fromTrs(p.t, p.q, p.s);
}

// Every sampler's keys are at k / fps, from 0 to the export's length, both ends included.
void expectKeysAtEachStep(const tinygltf::Model& model, double seconds, double fps) {
    const std::size_t samples = static_cast<std::size_t>(std::round(seconds * fps)) + 1;
    ASSERT_EQ(model.animations.size(), 1u);
    ASSERT_FALSE(model.animations[0].samplers.empty());
    for (const tinygltf::AnimationSampler& sampler : model.animations[0].samplers) {
        std::size_t count = 0;
        const float* times = floatsOf(model, sampler.input, count);
        ASSERT_EQ(count, samples);
        for (std::size_t k = 0; k < count; ++k)
            ASSERT_EQ(times[k], static_cast<float>(k / fps)) << "key " << k;
        EXPECT_EQ(times[count - 1], static_cast<float>(seconds));
        const tinygltf::Accessor& a = model.accessors.at(sampler.input);
        ASSERT_EQ(a.minValues.size(), 1u);
        ASSERT_EQ(a.maxValues.size(), 1u);
        EXPECT_EQ(a.minValues[0], 0.0);
        EXPECT_EQ(a.maxValues[0], times[count - 1]);
    }
}

struct TimingCase {
    const char* file;
    bool programLoop; // through the command line's loop of frame steps and updates
};

class GltfTiming : public testing::TestWithParam<TimingCase> {};

} // namespace

TEST_P(GltfTiming, PlayedBetweenItsKeysTheAnimationFollowsTheParts) {
    keepShapesForExport();
    setupTestStage(true);
    Steady steady;
    const double seconds = 2, fps = 5;
    const std::string path = tempPath(GetParam().file);
    if (GetParam().programLoop) {
        startExport(path, seconds, fps, false);
        while (frameStep())
            updateDevices(static_cast<float>(elapsedSeconds));
        ASSERT_FALSE(exportFailed());
    } else {
        ASSERT_TRUE(exportGltf(path, seconds, fps));
    }
    const tinygltf::Model model = readBack(path);
    std::remove(path.c_str());
    expectKeysAtEachStep(model, seconds, fps);
    const std::vector<Visit> visits = matchNodes(model);
    ASSERT_FALSE(visits.empty());

    // A turn at constant speed about a fixed axis is exactly what slerp gives between two
    // of its keys, and a straight line at constant speed what linear interpolation gives,
    // so between keys only the keys' float rounding (below 1e-6 here) parts the file from
    // the window. A key one step late puts the rail 20 degrees behind and the pillar 0.4
    // units, far past 1e-4.
    for (int i = 0; 0.35 * i <= seconds * fps; ++i) {
        const double t = 0.35 * i / fps; // at samples and at many points between

        updateDevices(static_cast<float>(t));
        for (const Visit& v : visits) {
            const Matrix drawn = drawnWorld(v);
            const Matrix played =
                worldOf(model, v.node, [&](int node) { return nodeAtTime(model, node, t); });
            for (const auto& corner : cornersOf(*v.part)) {
                const auto want = apply(drawn, corner), got = apply(played, corner);
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(got[c], want[c], 1e-4)
                        << model.nodes.at(v.node).name << " at " << t << " s";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, GltfTiming,
                         testing::Values(TimingCase{"timing.glb", false},
                                         TimingCase{"timing-loop.gltf", true}),
                         [](const auto& info) {
                             return std::string(info.param.programLoop ? "ProgramLoop"
                                                                       : "ExportGltf");
                         });
