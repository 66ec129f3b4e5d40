#pragma once

#include "draw/GearProfile.h"
#include "mechanism/Kivolet.h"

namespace kivo {

// A spur gear with involute teeth (see GearProfile), lying in its local xy plane with z as
// its axis like the round parts, so setSpin turns it; at spin 0 tooth 0 points along +x.
// The toothed rim is faceWidth thick and centred on the origin; a hub 1.5 times as thick
// stands out of both faces round a bore of the given diameter (0: none). GearMesh places
// and spins a second gear in mesh with a first.
class Gear : public Kivolet {
  public:
    int teeth;
    float module, faceWidth, bore;

    Gear(int teeth, float module, float faceWidth, float bore);

    GearProfile profile() const { return {teeth, module}; }
    double hubRadius() const { return hubRadiusFor(profile(), bore); }
    static double hubRadiusFor(const GearProfile& profile, double bore);
    double hubWidth() const { return 1.5 * faceWidth; }
    // t = 1 and t = -1 are the two ends of the hub, t = 0 the centre.
    Vec4 pointAt(double t) override;
    // Issues the shape's GL calls in the local frame; the constructor records them once
    // into listId, which is what draw replays, and in the textured style once more coarse
    // (coarseFlankPoints up each flank, coarseSegments round hub and bore) into
    // coarseListId, which draw replays instead while the gear is small on screen.
    void drawShape(bool coarse = false);
    static constexpr int fullFlankPoints = 7, coarseFlankPoints = 2;
    static constexpr int fullSegments = 24, coarseSegments = 12;
    // The facets both its lists draw for these sizes (triangles; one whose corners coincide
    // draws nothing and is not one), known before anything is built (a file's drawing
    // budget). The textured style's, which holds the most. They grow with the teeth; the
    // module changes none.
    static long long facets(int teeth, float module, float bore);
    // How far the coarse shape strays from the full one at most, in the gear's units.
    double coarseDeparture() const;
};

} // namespace kivo
