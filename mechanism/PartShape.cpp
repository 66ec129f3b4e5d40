#include "mechanism/PartShape.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/Report.h"
#include "draw/ShapeCapture.h"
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

namespace {
// The line style draws other primitives (facets one by one, outlines) and no textures; an
// export shows the textured shape whatever the style, so the shape is built once more in
// the textured style for the capture alone, into a list that is thrown away.
std::shared_ptr<const CapturedShape> captureTexturedShape(const std::function<void()>& draw) {
    ShapeCapture capture;
    const bool wasCartoon = cartoonStyle;
    cartoonStyle = false;
    texturedStyle = true;
    const GLuint scratch = glGenLists(1);
    glNewList(scratch, GL_COMPILE);
    recorder::beginShape(recordingChoices.bakedTransforms, false, &capture);
    draw();
    recorder::endShape();
    glEndList();
    glDeleteLists(scratch, 1);
    cartoonStyle = wasCartoon;
    texturedStyle = !wasCartoon;
    return std::make_shared<const CapturedShape>(capture.take());
}
} // namespace

namespace {
void recordShapeAs(int list, Kivolet& part, const std::function<void()>& draw,
                   std::initializer_list<int> images, Surface surface) {
    checkContextForRecording();
    part.listId = list;
    glNewList(static_cast<GLuint>(part.listId), shapeListMode);
    // The parts' colours are opaque; with opaque images too nothing of theirs needs blending,
    // which the stage keeps on for whatever else is drawn.
    bool opaqueImages = texturedStyle;
    const std::initializer_list<int> usual = {bodyTexture, roundTexture};
    for (int image : images.size() ? images : usual)
        opaqueImages = opaqueImages && isOpaqueTexture(image);
    const bool opaque = opaqueImages && recordingChoices.opaqueWithoutBlend;
    if (opaque) glDisable(GL_BLEND);
    ShapeCapture capture;
    const bool captureHere = shapeCaptureWanted && texturedStyle;
    // Translucent faces show the faces behind them, and the line style's outlines are not
    // surfaces: only opaque textured solids may lose their turned-away faces.
    const bool cullable =
        surface == Surface::closed && opaqueImages && recordingChoices.cullClosedSolids;
    // Lists of their own for the shape's images only while compiling: a run's list is
    // written after the shape's, which would call it empty while executing.
    const bool imageLists = recordingChoices.drawnByImage && shapeListMode == GL_COMPILE;
    recorder::beginShape(texturedStyle && recordingChoices.bakedTransforms, opaqueImages,
                         captureHere ? &capture : nullptr, cullable, imageLists);
    draw();
    const recorder::RecordedShape recorded = recorder::endShape();
    part.shapeBounds = recorded.bounds;
    part.closedSolid = cullable && recorded.facesOutward;
    if (opaque) glEnable(GL_BLEND);
    glEndList();
    recorder::writeImageRuns();
    part.imageRuns = recorded.imageRuns;
    part.listBlendsOff = opaque;
    if (captureHere)
        part.capturedShape = std::make_shared<const CapturedShape>(capture.take());
    else if (shapeCaptureWanted)
        part.capturedShape = captureTexturedShape(draw);
}
} // namespace

void recordShape(Kivolet& part, const std::function<void()>& draw,
                 std::initializer_list<int> images, Surface surface) {
    recordShapeAs(takeListId(), part, draw, images, surface);
}

void recordCoarseShape(Kivolet& part, const std::function<void()>& draw,
                       std::initializer_list<int> images, Surface surface) {
    // Recorded as the full shape is, so the coarse list makes every choice the full one
    // makes; what it sets besides the list is then put back. Its id is an extra one: each
    // part's own shape takes the next id of nextListId.
    const int32_t full = part.listId;
    std::vector<recorder::ImageRun> fullRuns = part.imageRuns;
    const ShapeBounds bounds = part.shapeBounds;
    const bool closedFull = part.closedSolid;
    // An export shows the full shape; a test reading the commands as they are recorded
    // reads the full shape's.
    const bool captureWanted = shapeCaptureWanted;
    const unsigned listMode = shapeListMode;
    shapeCaptureWanted = false;
    shapeListMode = GL_COMPILE;
    recordShapeAs(takeExtraListId(), part, draw, images, surface);
    shapeCaptureWanted = captureWanted;
    shapeListMode = listMode;
    part.coarseListId = part.listId;
    part.listId = full;
    part.coarseImageRuns = std::move(part.imageRuns);
    part.imageRuns = std::move(fullRuns);
    part.shapeBounds = bounds;
    // One flag culls whichever list draws: only when both face the way their normals point.
    part.closedSolid = closedFull && part.closedSolid;
}

void useSegments(int textured, int lineStyle) {
    segmentCount = cartoonStyle ? lineStyle : textured;
}

} // namespace kivo
