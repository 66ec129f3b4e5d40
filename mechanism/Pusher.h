#pragma once

#include "mechanism/Beam.h"
#include "mechanism/KivoDev.h"
#include "mechanism/Pillar.h"
#include "mechanism/Rail.h"
#include "mechanism/Tube.h"

namespace kivo {

// Two pillars `span` apart along y; a beam spanning them rides up and down between
// heights 1.5 and 4.5, carrying a tube at its middle, through which a rail 10 long slides
// to and fro along x five times as fast.
class Pusher : public KivoDev {
  public:
    // Built in this order and adopted right after, so nothing may be built in between.
    Pillar pillarA;
    Pillar pillarB;
    Beam beam;
    Tube tube;
    Rail rail;

    Pusher(float span, float size);
    // t: seconds; the motion is speed() * t.
    void update(float t) override;
};

} // namespace kivo
