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
    double hubRadius() const;
    double hubWidth() const { return 1.5 * faceWidth; }
    // t = 1 and t = -1 are the two ends of the hub, t = 0 the centre.
    Vec4 pointAt(double t) override;
    // Issues the shape's GL calls in the local frame; the constructor records them once
    // into listId, which is what draw replays.
    void drawShape();
};

} // namespace kivo
