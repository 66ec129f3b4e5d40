#include "draw/GearProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivo {

namespace {
constexpr double pi = 3.141592653589793;
constexpr double pressureAngle = 20.0 * pi / 180.0;

// tan a - a: the angle an involute has turned through where its pressure angle is a.
double involute(double a) { return std::tan(a) - a; }

PlanePoint polar(double r, double angle) { return {r * std::cos(angle), r * std::sin(angle)}; }
} // namespace

int drawnGearTeeth(int teeth) { return std::clamp(teeth, fewestGearTeeth, mostGearTeeth); }

double GearProfile::baseRadius() const { return pitchRadius() * std::cos(pressureAngle); }

double GearProfile::halfToothAngle(double r) const {
    const double rb = baseRadius();
    const double at = std::acos(std::clamp(rb / r, 0.0, 1.0));
    const double atPitch = (pi / 2.0 - 2.0 * flankClearance) / teeth;
    return std::max(0.0, atPitch + involute(pressureAngle) - involute(at));
}

std::vector<PlanePoint> gearOutline(const GearProfile& gear, int flankPoints) {
    const int n = std::max(2, flankPoints);
    const double rb = gear.baseRadius(), rf = gear.rootRadius(), ra = gear.tipRadius();
    const double pitchAngle = 2.0 * pi / gear.teeth;
    // The involute starts at the base circle, or at the root where that lies above it.
    const double rLow = std::max(rb, rf);
    // Flank points evenly spaced in roll (the unwound string's length), which crowds them
    // near the base where the flank curves most.
    const double rollLow = std::sqrt(rLow * rLow / (rb * rb) - 1.0);
    const double rollTip = std::sqrt(ra * ra / (rb * rb) - 1.0);
    std::vector<double> radii;
    for (int i = 0; i < n; ++i) {
        const double roll = rollLow + (rollTip - rollLow) * i / (n - 1);
        radii.push_back(rb * std::sqrt(1.0 + roll * roll));
    }

    std::vector<PlanePoint> out;
    out.reserve(static_cast<std::size_t>(gear.teeth) * (2 * n + 3));
    for (int k = 0; k < gear.teeth; ++k) {
        const double centre = k * pitchAngle;
        out.push_back(polar(rf, centre - 0.5 * pitchAngle)); // middle of the gap before
        const double foot = gear.halfToothAngle(rLow);
        if (rf < rb) out.push_back(polar(rf, centre - foot)); // radial below the base
        for (double r : radii)
            out.push_back(polar(r, centre - gear.halfToothAngle(r)));
        for (auto r = radii.rbegin(); r != radii.rend(); ++r)
            out.push_back(polar(*r, centre + gear.halfToothAngle(*r)));
        if (rf < rb) out.push_back(polar(rf, centre + foot));
    }
    return out;
}

namespace {
double distanceToSegment(const PlanePoint& p, const PlanePoint& a, const PlanePoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, lengthSquared = dx * dx + dy * dy;
    double t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}
} // namespace

double outlineDeparture(const GearProfile& gear, int fewer, int more) {
    const std::vector<PlanePoint> coarse = gearOutline(gear, fewer);
    const std::vector<PlanePoint> fine = gearOutline(gear, more);
    // Every tooth is the same turned, so the first tooth's points tell for all.
    const std::size_t perTooth = fine.size() / static_cast<std::size_t>(gear.teeth);
    double worst = 0;
    for (std::size_t i = 0; i < perTooth; ++i) {
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < coarse.size(); ++j)
            nearest = std::min(
                nearest, distanceToSegment(fine[i], coarse[j], coarse[(j + 1) % coarse.size()]));
        worst = std::max(worst, nearest);
    }
    return worst;
}

} // namespace kivo
