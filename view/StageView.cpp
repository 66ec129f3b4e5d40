#include "view/StageView.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "mechanism/KivoDev.h"
#include "scenery/Ground.h"
#include "view/Camera.h"

#include <cmath>

namespace kivo {

namespace {
const double floorPlane[4] = {0.0, 0.0, 1.0, 0.0};         // keeps z >= 0
const double loweredFloorPlane[4] = {0.0, 0.0, 1.0, 0.01}; // keeps z >= -0.01
} // namespace

void drawFrame() {
    if (texturedStyle) glFogf(GL_FOG_DENSITY, static_cast<float>(0.22 / std::sqrt(cameraDistance)));
    glEnable(GL_CLIP_PLANE0);
    glClipPlane(GL_CLIP_PLANE0, floorPlane);
    cullClosedParts = true;
    drawScene();

    if (texturedStyle && mirrorFloor) {
        // Each plane is given under the mirroring scale, so it is taken in mirrored
        // coordinates and keeps only what lies below the floor. The mirror turns every
        // face's winding round: what faces the eye there winds clockwise.
        glFrontFace(GL_CW);
        glScalef(1.0f, 1.0f, -1.0f);
        glClipPlane(GL_CLIP_PLANE0, floorPlane);
        drawScene();
        glScalef(1.0f, 1.0f, -1.0f);

        glScalef(1.0f, 1.0f, -1.0f);
        glClipPlane(GL_CLIP_PLANE0, loweredFloorPlane);
        drawSceneAfterGround();
        glScalef(1.0f, 1.0f, -1.0f);
        glFrontFace(GL_CCW);
    }
    glDisable(GL_CLIP_PLANE0);

    if (ground) ground->draw();

    glEnable(GL_CLIP_PLANE0);
    glClipPlane(GL_CLIP_PLANE0, loweredFloorPlane);
    drawSceneAfterGround();
    glDisable(GL_CLIP_PLANE0);
    cullClosedParts = false;
}

} // namespace kivo
