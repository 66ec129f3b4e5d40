#include "mechanism/DetailBySize.h"

#include "draw/Gl.h"
#include "mechanism/Kivolet.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivo {

namespace {
bool detailBySizeOn = true;

// The view of the scene pass under way, if one is.
struct PassView {
    bool known = false;
    bool rendering = false;
    ScreenView view{};
} pass;

void readView(bool& rendering, ScreenView& view) {
    GLint mode = 0, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_RENDER_MODE, &mode);
    rendering = mode == GL_RENDER;
    if (!rendering) return;
    glGetDoublev(GL_PROJECTION_MATRIX, view.projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::copy(viewport, viewport + 4, view.viewport);
}

// column-major m times the column (x, y, z, w), into out
void transform(const double m[16], const double in[4], double out[4]) {
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}
} // namespace

void useDetailBySize(bool on) { detailBySizeOn = on; }
bool detailBySize() { return detailBySizeOn; }

double pixelsAcross(const ShapeBounds& box, const double modelView[16], const ScreenView& view) {
    if (!box.known) return 0;
    double low[2] = {std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity()};
    double high[2] = {-low[0], -low[1]};
    for (int corner = 0; corner < 8; ++corner) {
        const double object[4] = {corner & 1 ? box.high[0] : box.low[0],
                                  corner & 2 ? box.high[1] : box.low[1],
                                  corner & 4 ? box.high[2] : box.low[2], 1.0};
        double eye[4], clip[4];
        transform(modelView, object, eye);
        transform(view.projection, eye, clip);
        // At or behind the eye the corner has no place on screen; the box may then span it.
        if (!(clip[3] > 1e-9)) return std::numeric_limits<double>::infinity();
        for (int axis = 0; axis < 2; ++axis) {
            const double ndc = clip[axis] / clip[3];
            low[axis] = std::min(low[axis], ndc);
            high[axis] = std::max(high[axis], ndc);
        }
    }
    // Normalised device coordinates span 2 across the viewport.
    const double wide = 0.5 * (high[0] - low[0]) * view.viewport[2];
    const double tall = 0.5 * (high[1] - low[1]) * view.viewport[3];
    return std::max(wide, tall);
}

double coarseBelowPixels(double span, double departure) {
    if (!(departure > 0)) return std::numeric_limits<double>::infinity();
    return invisibleDeparturePixels * span / departure;
}

bool coarseIsInvisible(double pixels, double belowPixels) { return pixels < belowPixels; }

int listToDraw(const Kivolet& part) {
    if (!detailBySizeOn || part.coarseListId == 0) return part.listId;
    bool rendering = pass.rendering;
    ScreenView own;
    const ScreenView* view = &pass.view;
    if (!pass.known) {
        readView(rendering, own);
        view = &own;
    }
    if (!rendering) return part.listId;
    double modelView[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    const double pixels = pixelsAcross(part.shapeBounds, modelView, *view);
    return coarseIsInvisible(pixels, part.coarseBelowPixels) ? part.coarseListId : part.listId;
}

ScreenViewForPass::ScreenViewForPass() : outermost(!pass.known) {
    if (!outermost) return;
    readView(pass.rendering, pass.view);
    pass.known = true;
}

ScreenViewForPass::~ScreenViewForPass() {
    if (outermost) pass.known = false;
}

} // namespace kivo
