#include "mechanism/PartShape.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/Report.h"

namespace kivo {

int recordList(const std::function<void()>& draw) {
    // Without a GL context the list stays empty and the part is never drawn: building
    // parts (or a device) before setupStage. Said once, not per part; after a set-up that
    // found no window, that has been said already.
    static bool reported = false;
    if (!reported && !stageSetUpCalled && glGetString(GL_VERSION) == nullptr) {
        reported = true;
        reportProblem("a part was built before setupStage (no GL context): it will not be "
                      "drawn; build parts and devices after setupStage");
    }
    const int id = takeListId();
    glNewList(static_cast<GLuint>(id), GL_COMPILE);
    draw();
    glEndList();
    return id;
}

void useSegments(int textured, int lineStyle) {
    segmentCount = cartoonStyle ? lineStyle : textured;
}

} // namespace kivo
