#pragma once

#include "inspect/Picking.h"

namespace kivo {

// Outlines over the frame drawn under `view`: the hovered thing thin and blue, the selected
// one bold and orange; a part by its shape's box, a joint by a ring about it. Drawn over
// everything (no depth test), every GL state left as it was.
void drawOutlines(const FrameView& view, const Picked& hover, const Picked& selected);

} // namespace kivo
