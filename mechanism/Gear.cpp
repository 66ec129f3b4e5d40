#include "mechanism/Gear.h"

#include "draw/DrawState.h"
#include "draw/GearShape.h"
#include "draw/Report.h"
#include "mechanism/DetailBySize.h"
#include "mechanism/PartShape.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace kivo {

namespace {
int checkedTeeth(int teeth) {
    const int drawn = drawnGearTeeth(teeth);
    if (drawn != teeth)
        reportProblem("a gear needs " + std::string(teeth < drawn ? "at least " : "at most ") +
                      std::to_string(drawn) + " teeth, not " + std::to_string(teeth) +
                      ": drawn with " + std::to_string(drawn));
    return drawn;
}

// Beyond this a gear is many times the floor's size and the sizes' float products lose
// the teeth; such a size is a mistake, not a gear to show.
constexpr float largestSize = 1000.0f;

bool usableSize(float size) { return std::isfinite(size) && size > 0 && size <= largestSize; }
} // namespace

Gear::Gear(int teeth, float module, float faceWidth, float bore)
    : teeth(checkedTeeth(teeth)), module(module), faceWidth(faceWidth), bore(bore) {
    bool drawable = true;
    for (const auto& [name, size] : {std::pair{"module", module}, {"face width", faceWidth}}) {
        if (usableSize(size)) continue;
        reportProblem(std::string("a gear's ") + name + " must be above 0 and at most " +
                      std::to_string(static_cast<int>(largestSize)) + ", not " +
                      std::to_string(size) + ": it will not show");
        drawable = false;
    }
    if (drawable && !(bore >= 0)) { // NaN fails too
        reportProblem("a gear's bore must be 0 or more, not " + std::to_string(bore) +
                      ": drawn without a bore");
        this->bore = 0;
    } else if (drawable && this->bore * 0.5 >= hubRadius()) {
        reportProblem("a gear's bore of " + std::to_string(bore) +
                      " leaves no hub inside its teeth: drawn without a bore");
        this->bore = 0;
    }
    if (drawable) {
        const std::initializer_list<int> images = {gearTexture, bodyTexture, subgearTexture};
        recordShape(
            *this, [this] { drawShape(); }, images, Surface::closed);
        // The line style outlines every facet in black, so fewer facets would show even small.
        if (texturedStyle) {
            recordCoarseShape(
                *this, [this] { drawShape(true); }, images, Surface::closed);
            coarseBelowPixels =
                kivo::coarseBelowPixels(2 * profile().tipRadius(), coarseDeparture());
        }
    } else
        listId = recordList([] {});
}

double Gear::hubRadiusFor(const GearProfile& profile, double bore) {
    // About twice the bore, at least a module more; well inside the tooth roots.
    const double wanted = std::max(bore, 0.5 * bore + profile.module);
    return std::min(wanted, 0.7 * profile.rootRadius());
}

long long Gear::facets(int teeth, float module, float bore) {
    if (!usableSize(module)) return 0;
    const GearProfile gear{drawnGearTeeth(teeth), module};
    // The bore the constructor keeps: one that leaves a hub, else none.
    const bool bored = bore > 0 && !(bore * 0.5 >= hubRadiusFor(gear, bore));
    // Per tooth the outline holds the gap's middle, each flank's points, and a radial foot
    // at each side where the roots lie below the base circle (gearOutline).
    const bool feet = gear.rootRadius() < gear.baseRadius();
    auto shape = [&](long long flankPoints, long long n) {
        const long long perTooth = 2 * flankPoints + 1 + (feet ? 2 : 0);
        // Both faces (the ring from the hub to the roots, each tooth's polygon) and the
        // flanks (a quad per outline point) make 4 triangles per outline point, and 2 per
        // hub facet; the hub's two walls 2n each, its two rings n each round a solid
        // centre (the other half meet at the axis and cover nothing) or 2n each and a bore
        // wall of 2n round a hole.
        return 4 * gear.teeth * perTooth + 2 * n + 4 * n + (bored ? 6 * n : 2 * n);
    };
    return shape(fullFlankPoints, fullSegments) + shape(coarseFlankPoints, coarseSegments);
}

double Gear::coarseDeparture() const {
    // A polygon of n facets strays from the circle through its corners by r (1 - cos(pi/n)),
    // the finer one less: the coarse hub and bore stray from the full ones by at most that.
    const double hub = std::max(hubRadius(), 0.5 * static_cast<double>(bore)) *
                       (1 - std::cos(3.141592653589793 / coarseSegments));
    return std::max(hub, outlineDeparture(profile(), coarseFlankPoints, fullFlankPoints));
}

Vec4 Gear::pointAt(double t) {
    recompute();
    return pointAlong(t * 0.5 * hubWidth(), pose.column(2));
}

void Gear::drawShape(bool coarse) {
    // Round the hub about as finely as the other parts; fewer flank points in the line
    // style, where every facet gets an outline. Small on screen, the least flank points and
    // a hub of half the facets draw the same pixels.
    if (coarse) {
        useSegments(coarseSegments, coarseSegments);
        drawGear({profile(), faceWidth, 0.5 * bore, hubRadius(), hubWidth()}, coarseFlankPoints);
        return;
    }
    useSegments(fullSegments, 12);
    drawGear({profile(), faceWidth, 0.5 * bore, hubRadius(), hubWidth()},
             cartoonStyle ? 4 : fullFlankPoints);
}

} // namespace kivo
