#include "mechanism/PartShape.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"

namespace kivo {

int recordList(const std::function<void()>& draw) {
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
