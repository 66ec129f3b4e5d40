#pragma once

// Gear variants: the material with a toothed wheel embossed in the middle. The wheel stays
// clear of the borders, so the images still tile like their material.

#include "image.h"
#include "maths.h"

namespace texgen {

struct GearShape {
    int teeth;
    float rootRadius, tipRadius; // fractions of the image size
    float hubRadius;             // shaft hole
    int holes;                   // lightening holes in the web, 0 for none
    float holeRing, holeRadius;
};

Image gearImage(const Image& material, const GearShape& g, Rgb tint);

const GearShape kGear{16, 0.37f, 0.46f, 0.07f, 5, 0.22f, 0.065f};
const GearShape kSubgear{10, 0.33f, 0.45f, 0.09f, 0, 0.0f, 0.0f};
const Rgb kGearTint{1.0f, 1.0f, 1.0f};
const Rgb kSubgearTint{0.97f, 0.985f, 1.02f}; // a touch cooler, to tell them apart

} // namespace texgen
