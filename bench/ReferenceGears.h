#pragma once

// The gear scene's gears written by hand in plain GL display lists of strips: the yardstick
// the library's gear lists are measured against. Same outlines (flank points, hub facets),
// sizes and textures as the library's gears; the posts, axles and carrier arms stay the
// library's own lists, so the two scenes differ only in how the gears are written.

namespace kivo {
class GearTrain;
}

// Records one list per gear of the train and its planets and puts each gear's list in place
// of its own, so the stage's frame step draws them. Needs the stage set up.
void useReferenceGears(kivo::GearTrain& train);
