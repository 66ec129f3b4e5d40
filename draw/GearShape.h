#pragma once

#include "draw/GearProfile.h"

namespace kivo {

// The solid of a spur gear, centred on its origin with z as its axis: a toothed rim whose
// faces lie at z = +-faceWidth/2, and a hub around the bore that stands out of both faces.
struct GearBody {
    GearProfile profile;
    double faceWidth;
    double boreRadius; // 0: no hole
    double hubRadius;  // above boreRadius, below the root radius
    double hubWidth;   // above faceWidth
};

// Records the gear into the display list being built, in the current style, with
// `flankPoints` points up each tooth flank and segmentCount facets round the hub and the
// bore. Textured: the rim's faces show gearTexture spread over the tip circle, so the
// image turns with the gear; the hub and the bore show subgearTexture; the tooth flanks
// bodyTexture. Line style: untextured and outlined in black round every flank and hub
// facet. Leaves the state a primitive solid leaves (see Solids.h) and the model-view
// matrix as it was; sets no colour; textureScale becomes 1.
void drawGear(const GearBody& body, int flankPoints);

} // namespace kivo
