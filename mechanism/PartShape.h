#pragma once

// Opens the display list of a part's shape with a fresh id and the facet count of the
// current style; returns the id. Close it with glEndList.
int beginPartShape(int texturedSegments, int cartoonSegments);
