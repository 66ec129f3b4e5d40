#include "scenery/Ground.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"
#include "scenery/Textures.h"

namespace kivo {

Ground* ground = nullptr;
bool mirrorFloor = false;

namespace {
struct GroundKind {
    const char* image; // null: no image, a plain floor
    float repeatsPerTile;
    bool mirror;
};

GroundKind groundKind(int kind) {
    switch (kind) {
    case 1:
        return {"Textures/Ground_Marble.tga", 1.0f, true};
    case 2:
        return {"Textures/Ground_Tiles.tga", 1.25f, true};
    case 3:
        return {"Textures/Ground_Asphalt.tga", 2.0f, false};
    case 4:
        return {"Textures/Ground_Rock.tga", 1.0f, false};
    case 5:
        return {"Textures/Ground_Industrial.tga", 5.0f, false};
    default:
        return {nullptr, 1.0f, true};
    }
}
} // namespace

Ground::Ground(int kind) {
    int texture = -1;
    float r = 1.0f;
    if (texturedStyle) {
        const GroundKind row = groundKind(kind);
        if (row.image) texture = loadTexture(row.image, false);
        mirrorFloor = row.mirror;
        r = row.repeatsPerTile;
    }

    const int tileList = takeListId();
    listId = takeListId();

    glNewList(static_cast<GLuint>(tileList), GL_COMPILE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(0, 0);
    glTexCoord2f(0, r), glVertex2f(0, 1);
    glTexCoord2f(r, r), glVertex2f(1, 1);
    glTexCoord2f(r, 0), glVertex2f(1, 0);
    glEnd();
    glEndList();

    glNewList(static_cast<GLuint>(listId), GL_COMPILE);
    // An opaque floor (alpha 1, opaque image) needs no blending; the stage keeps it on for
    // whatever is drawn after.
    const bool opaque = texturedStyle && !mirrorFloor && isOpaqueTexture(texture) &&
                        recordingChoices.opaqueWithoutBlend;
    if (opaque) glDisable(GL_BLEND);
    if (cartoonStyle) {
        glDisable(GL_TEXTURE_2D);
    } else {
        glEnable(GL_FOG);
        glEnable(GL_TEXTURE_2D);
        // A floor without its image stays plain white: the missing materials' colour is
        // kept by the object -1 names, and parts must stand out from the floor.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture > 0 ? texture : 0));
    }
    glPushMatrix();
    glScalef(10.0f, 10.0f, 0.0f);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glDisable(GL_LIGHTING);
    if (cartoonStyle) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glColor4f(0.8f, 0.8f, 1.0f, 1.0f);
    } else {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // Without alpha in the image, a quarter of the reflection shows through.
        glColor4f(1.0f, 1.0f, 1.0f, mirrorFloor ? 0.75f : 1.0f);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 1.0f);
    }
    if (recordingChoices.oneFloorPrimitive) {
        // The tiles' own corners and texture coordinates, each tile moved to its place, in
        // one primitive instead of 400 calls of the tile list.
        glBegin(GL_QUADS);
        for (int i = -10; i < 10; ++i) {
            for (int j = -10; j < 10; ++j) {
                const float x = static_cast<float>(i), y = static_cast<float>(j);
                glTexCoord2f(0, 0), glVertex2f(x, y);
                glTexCoord2f(0, r), glVertex2f(x, y + 1);
                glTexCoord2f(r, r), glVertex2f(x + 1, y + 1);
                glTexCoord2f(r, 0), glVertex2f(x + 1, y);
            }
        }
        glEnd();
    } else {
        for (int i = -10; i < 10; ++i) {
            for (int j = -10; j < 10; ++j) {
                glPushMatrix();
                glTranslatef(static_cast<float>(i), static_cast<float>(j), 0.0f);
                glCallList(static_cast<GLuint>(tileList));
                glPopMatrix();
            }
        }
    }
    glPopMatrix();
    glDisable(GL_FOG);
    this->texture = texture;
    repeatsPerTile = r;
    alpha = texturedStyle && mirrorFloor ? 0.75f : 1.0f;
    if (opaque) glEnable(GL_BLEND);
    glEndList();
}

void Ground::draw() const { glCallList(static_cast<GLuint>(listId)); }

} // namespace kivo
