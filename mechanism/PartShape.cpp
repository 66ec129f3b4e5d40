#include "mechanism/PartShape.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"
#include "mechanism/Kivolet.h"

namespace kivo {

int recordList(const std::function<void()>& draw) {
    const int id = takeListId();
    glNewList(static_cast<GLuint>(id), GL_COMPILE);
    draw();
    glEndList();
    return id;
}

unsigned shapeListMode = GL_COMPILE;

void recordShape(Kivolet& part, const std::function<void()>& draw) {
    part.listId = takeListId();
    glNewList(static_cast<GLuint>(part.listId), shapeListMode);
    // The parts' colours are opaque; with opaque images too nothing of theirs needs blending,
    // which the stage keeps on for whatever else is drawn.
    const bool opaque = texturedStyle && recordingChoices.opaqueWithoutBlend &&
                        isOpaqueTexture(bodyTexture) && isOpaqueTexture(roundTexture);
    if (opaque) glDisable(GL_BLEND);
    recorder::beginShape(texturedStyle && recordingChoices.bakedTransforms);
    draw();
    part.shapeBounds = recorder::endShape();
    if (opaque) glEnable(GL_BLEND);
    glEndList();
}

void useSegments(int textured, int lineStyle) {
    segmentCount = cartoonStyle ? lineStyle : textured;
}

} // namespace kivo
