#pragma once

#include "draw/ShapeRecorder.h"

namespace kivo {

class Kivolet;

// Detail by size on screen: a part recorded with a coarse list besides its full one (a gear:
// fewer points up each flank, fewer facets round hub and bore) draws the coarse list while
// it covers so few pixels that the two pictures cannot be told apart. Only in GL_RENDER:
// feedback and selection always see the full list, listId.

// On by default; off draws every part at full detail.
void useDetailBySize(bool on);
bool detailBySize();

// A coarse shape is drawn only while it strays from the full one by less than this on
// screen: an edge moved by a quarter of a pixel changes no pixel by more than a quarter of
// the contrast across it.
constexpr double invisibleDeparturePixels = 0.25;
// The size on screen (see pixelsAcross) below which a coarse shape that strays `departure`
// from the full one is drawn instead, for a shape that covers at least `span` of its box's
// size on screen across every view (a gear: its tip diameter). Infinite for no departure.
double coarseBelowPixels(double span, double departure);

// What a scene pass needs to know to size its parts on screen; read once per pass.
struct ScreenView {
    double projection[16]; // column-major, as GL keeps it
    double viewport[4];    // x, y, width, height in pixels
};

// Pure maths, no GL: the size in pixels, the larger of width and height, of the screen
// rectangle round `box` (in the part's frame) under `modelView` and `view`. Infinite when a
// corner of the box lies at or behind the eye (no rectangle bounds it); 0 when the box is
// unknown, as nothing of it can be sized.
double pixelsAcross(const ShapeBounds& box, const double modelView[16], const ScreenView& view);
// Whether a shape so many pixels across may be drawn from its coarse list, given the
// part's coarseBelowPixels.
bool coarseIsInvisible(double pixels, double belowPixels);

// GL side. The list `part` draws now under the current model-view matrix: its coarse list
// when detail by size is on, it has one, GL renders (not feedback or selection) and it is
// small on screen; else listId.
int listToDraw(const Kivolet& part);

// Reads the projection, viewport and render mode once for the scene pass it spans (when the
// first part with a coarse list asks), so that each part reads only its model-view matrix;
// outside one, each part reads them itself. The pass changes neither while it lasts.
class ScreenViewForPass {
  public:
    ScreenViewForPass();
    ~ScreenViewForPass();
    ScreenViewForPass(const ScreenViewForPass&) = delete;
    ScreenViewForPass& operator=(const ScreenViewForPass&) = delete;

  private:
    bool outermost;
};

} // namespace kivo
