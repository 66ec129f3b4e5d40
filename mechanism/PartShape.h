#pragma once

#include <functional>

namespace kivo {

// Records `draw` into a new display list with a fresh id and returns the id.
int recordList(const std::function<void()>& draw);

// Sets segmentCount for the current style: one count for the textured style, another for
// the line style.
void useSegments(int textured, int lineStyle);

} // namespace kivo
