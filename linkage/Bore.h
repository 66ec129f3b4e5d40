#pragma once

#include "mechanism/Kivolet.h"

namespace kivo {

// An engine's cylinder cut open lengthwise, so the piston shows inside it: the half of a
// thick-walled sleeve along local z from 0 to length that lies on local -y, with the flat
// faces of the cut. A Linkage places it on a slider's track with local y along the device's
// +z, so the open side faces where the bars stack.
class Bore : public Kivolet {
  public:
    float length, innerDiameter, outerDiameter;

    Bore(float length, float innerDiameter, float outerDiameter);
    // t = 1 is the far end of the bore's axis.
    Vec4 pointAt(double t) override;
    void drawShape();
};

} // namespace kivo
