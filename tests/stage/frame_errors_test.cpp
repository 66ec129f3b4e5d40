#include "draw/Gl.h"
#include "mechanism/GearTrain.h"
#include "mechanism/Pusher.h"
#include "stage/Stage.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

using namespace kivo;

// GL keeps one error flag: an error raised by every frame would hide any real one. Each
// program's stage and device, frame after frame, must leave it clear.

namespace {

struct Program {
    const char* name;
    bool textured;
    int groundKind, materialSet;
    int device; // 0 none, 1 a Pusher, 2 the gear train
};

// Named in test listings by name, not by bytes (ctest's test names come from them).
void PrintTo(const Program& value, std::ostream* out) { *out << value.name; }

class FrameErrors : public testing::TestWithParam<Program> {};

} // namespace

TEST_P(FrameErrors, EveryFrameLeavesNoGlError) {
    const Program program = GetParam();
    setupTestStage(program.textured, program.groundKind, program.materialSet);
    std::unique_ptr<Pusher> pusher;
    std::unique_ptr<GearTrain> train;
    if (program.device == 1) pusher = std::make_unique<Pusher>(10, 1);
    if (program.device == 2) train = std::make_unique<GearTrain>();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "after set-up";
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_TRUE(frameStep());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << frame;
        const float t = 0.4f * static_cast<float>(frame);
        if (pusher) pusher->update(t);
        if (train) train->update(t);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, FrameErrors,
    testing::Values(Program{"Cartoon", false, 1, 5, 1}, Program{"Scratch", true, 1, 3, 1},
                    Program{"Tiles", true, 2, 5, 0}, Program{"Gears", true, 2, 5, 2}),
    [](const testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });
