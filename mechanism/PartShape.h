#pragma once

#include <functional>
#include <initializer_list>

namespace kivo {

class Kivolet;

// Records `draw` into a new display list with a fresh id and returns the id.
int recordList(const std::function<void()>& draw);

// Records this library's own part shape into a new list: sets the part's listId and the
// bounds of what the list draws. The shape's commands go through the recorder, so the
// choices of RecordingChoices apply to it.
// `images` are the texture ids the shape binds: blending stays on for it if one of them
// may be translucent; none given means the body and cap materials.
// A `closed` surface hides its inside from every view and its normals point outward; when it
// is opaque and baked too, its facets are wound to face the way their normals point, and its
// faces turned away from the eye may be culled on screen.
enum class Surface { open, closed };
void recordShape(Kivolet& part, const std::function<void()>& draw,
                 std::initializer_list<int> images = {}, Surface surface = Surface::open);
// Records the same part's shape in less detail into a new list, its coarseListId, as
// recordShape records the full one (after it): listId, the bounds and the captured shape
// stay the full shape's, which holds the coarse one; the part counts as a closed solid only
// if both lists do.
void recordCoarseShape(Kivolet& part, const std::function<void()>& draw,
                       std::initializer_list<int> images = {}, Surface surface = Surface::open);
// The mode recordShape opens its lists in: GL_COMPILE. Tests that read the commands as they
// are recorded ask for GL_COMPILE_AND_EXECUTE; the lists themselves replay in feedback and
// selection modes too (see recorder::begin).
extern unsigned shapeListMode;

// Sets segmentCount for the current style: one count for the textured style, another for
// the line style.
void useSegments(int textured, int lineStyle);

} // namespace kivo
