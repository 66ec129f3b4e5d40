#include "mechanism/Gear.h"

#include "draw/DrawState.h"
#include "draw/GearShape.h"
#include "draw/Report.h"
#include "mechanism/PartShape.h"

#include <algorithm>
#include <string>

namespace kivo {

namespace {
// Below this the involute tips come to points and the teeth stop looking like teeth.
constexpr int fewestTeeth = 8;

int checkedTeeth(int teeth) {
    if (teeth >= fewestTeeth) return teeth;
    reportProblem("a gear needs at least " + std::to_string(fewestTeeth) + " teeth, not " +
                  std::to_string(teeth) + ": drawn with " + std::to_string(fewestTeeth));
    return fewestTeeth;
}
} // namespace

Gear::Gear(int teeth, float module, float faceWidth, float bore)
    : teeth(checkedTeeth(teeth)), module(module), faceWidth(faceWidth), bore(bore) {
    const bool drawable = module > 0 && faceWidth > 0;
    if (!drawable) reportProblem("a gear needs a positive module and face width: it will not show");
    if (drawable && bore * 0.5 >= hubRadius()) {
        reportProblem("a gear's bore of " + std::to_string(bore) +
                      " leaves no hub inside its teeth: drawn without a bore");
        this->bore = 0;
    }
    listId = recordList([this, drawable] {
        if (drawable) drawShape();
    });
    // The gear is drawn outside the shape recorder, so its box comes from its own sizes:
    // nothing reaches beyond the tip circle, nor beyond the hub's faces.
    if (drawable) {
        const double tip = profile().tipRadius(),
                     half = 0.5 * std::max(hubWidth(), 1.0 * faceWidth);
        shapeBounds.known = true;
        for (int i = 0; i < 3; ++i) {
            shapeBounds.low[i] = i < 2 ? -tip : -half;
            shapeBounds.high[i] = i < 2 ? tip : half;
        }
    }
}

double Gear::hubRadius() const {
    // About twice the bore, at least a module more; well inside the tooth roots.
    const double wanted = std::max(static_cast<double>(bore), 0.5 * bore + module);
    return std::min(wanted, 0.7 * profile().rootRadius());
}

Vec4 Gear::pointAt(double t) {
    recompute();
    return pointAlong(t * 0.5 * hubWidth(), pose.column(2));
}

void Gear::drawShape() {
    // Round the hub about as finely as the other parts; fewer flank points in the line
    // style, where every facet gets an outline.
    useSegments(24, 12);
    drawGear({profile(), faceWidth, 0.5 * bore, hubRadius(), hubWidth()}, cartoonStyle ? 4 : 7);
}

} // namespace kivo
