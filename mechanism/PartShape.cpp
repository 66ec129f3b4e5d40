#include "mechanism/PartShape.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"

int beginPartShape(int texturedSegments, int cartoonSegments) {
    const int id = takeListId();
    glNewList(static_cast<GLuint>(id), GL_COMPILE);
    segmentCount = cartoonStyle ? cartoonSegments : texturedSegments;
    return id;
}
