#include "mechanism/PartShape.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/Report.h"
#include "draw/ShapeRecorder.h"
#include "mechanism/Kivolet.h"

namespace kivo {

namespace {
// Without a GL context a list stays empty and its part is never drawn: parts (or a device)
// built before setupStage. Said once, not per part; after a set-up that found no window,
// that has been said already.
void checkContextForRecording() {
    static bool reported = false;
    if (!reported && !stageSetUpCalled && glGetString(GL_VERSION) == nullptr) {
        reported = true;
        reportProblem("a part was built before setupStage (no GL context): it will not be "
                      "drawn; build parts and devices after setupStage");
    }
}
} // namespace

int recordList(const std::function<void()>& draw) {
    checkContextForRecording();
    const int id = takeListId();
    glNewList(static_cast<GLuint>(id), GL_COMPILE);
    draw();
    glEndList();
    return id;
}

unsigned shapeListMode = GL_COMPILE;

void recordShape(Kivolet& part, const std::function<void()>& draw,
                 std::initializer_list<int> images) {
    checkContextForRecording();
    part.listId = takeListId();
    glNewList(static_cast<GLuint>(part.listId), shapeListMode);
    // The parts' colours are opaque; with opaque images too nothing of theirs needs blending,
    // which the stage keeps on for whatever else is drawn.
    bool opaqueImages = texturedStyle;
    const std::initializer_list<int> usual = {bodyTexture, roundTexture};
    for (int image : images.size() ? images : usual)
        opaqueImages = opaqueImages && isOpaqueTexture(image);
    const bool opaque = opaqueImages && recordingChoices.opaqueWithoutBlend;
    if (opaque) glDisable(GL_BLEND);
    recorder::beginShape(texturedStyle && recordingChoices.bakedTransforms, opaqueImages);
    draw();
    part.shapeBounds = recorder::endShape();
    if (opaque) glEnable(GL_BLEND);
    glEndList();
}

void useSegments(int textured, int lineStyle) {
    segmentCount = cartoonStyle ? lineStyle : textured;
}

} // namespace kivo
