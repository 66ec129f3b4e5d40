#include "mechanism/DetailBySize.h"

#include "draw/Gl.h"
#include "mechanism/Kivolet.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivo {

namespace {
bool detailBySizeOn = true;

// The view of the scene pass under way, if one is: read when its first part asks, so a
// scene without coarse lists reads nothing.
struct PassView {
    bool open = false;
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

} // namespace

void useDetailBySize(bool on) { detailBySizeOn = on; }
bool detailBySize() { return detailBySizeOn; }

double pixelsAcross(const ShapeBounds& box, const double modelView[16], const ScreenView& view) {
    if (!box.known) return 0;
    // Only clip x, y and w place a point on screen: those rows of projection x model-view.
    // It runs for every small part in every pass, so the box's corners are summed from the
    // image of its low corner and of its three edges rather than each transformed.
    constexpr int rows[3] = {0, 1, 3};
    double m[3][4]; // m[r][c]: row rows[r], column c
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += view.projection[4 * k + rows[r]] * modelView[4 * c + k];
            m[r][c] = sum;
        }
    double low[3], edge[3][3]; // edge[e][r]: the image of the box's edge along axis e
    for (int r = 0; r < 3; ++r) {
        low[r] = m[r][3];
        for (int e = 0; e < 3; ++e) {
            low[r] += m[r][e] * box.low[e];
            edge[e][r] = m[r][e] * (box.high[e] - box.low[e]);
        }
    }
    double least[2] = {std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::infinity()};
    double most[2] = {-least[0], -least[1]};
    for (int corner = 0; corner < 8; ++corner) {
        double clip[3] = {low[0], low[1], low[2]};
        for (int e = 0; e < 3; ++e)
            if (corner & (1 << e))
                for (int r = 0; r < 3; ++r)
                    clip[r] += edge[e][r];
        // At or behind the eye the corner has no place on screen; the box may then span it.
        if (!(clip[2] > 1e-9)) return std::numeric_limits<double>::infinity();
        for (int axis = 0; axis < 2; ++axis) {
            const double ndc = clip[axis] / clip[2];
            least[axis] = std::min(least[axis], ndc);
            most[axis] = std::max(most[axis], ndc);
        }
    }
    // Normalised device coordinates span 2 across the viewport.
    const double wide = 0.5 * (most[0] - least[0]) * view.viewport[2];
    const double tall = 0.5 * (most[1] - least[1]) * view.viewport[3];
    return std::max(wide, tall);
}

double coarseBelowPixels(double span, double departure) {
    if (!(departure > 0)) return std::numeric_limits<double>::infinity();
    return invisibleDeparturePixels * span / departure;
}

bool coarseIsInvisible(double pixels, double belowPixels) { return pixels < belowPixels; }

int listToDraw(const Kivolet& part) {
    if (!detailBySizeOn || part.coarseListId == 0) return part.listId;
    bool rendering = false;
    ScreenView own;
    const ScreenView* view = &own;
    if (pass.open) {
        if (!pass.known) readView(pass.rendering, pass.view);
        pass.known = true;
        rendering = pass.rendering;
        view = &pass.view;
    } else {
        readView(rendering, own);
    }
    if (!rendering) return part.listId;
    double modelView[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    const double pixels = pixelsAcross(part.shapeBounds, modelView, *view);
    return coarseIsInvisible(pixels, part.coarseBelowPixels) ? part.coarseListId : part.listId;
}

ScreenViewForPass::ScreenViewForPass() : outermost(!pass.open) {
    if (!outermost) return;
    pass.open = true;
    pass.known = false;
}

ScreenViewForPass::~ScreenViewForPass() {
    if (outermost) pass.open = pass.known = false;
}

} // namespace kivo
