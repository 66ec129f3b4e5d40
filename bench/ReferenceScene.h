#pragma once

// The Pusher scene written by hand in plain GL display lists of strips and fans: the
// yardstick the library's own lists are measured against. Same stage state, textures,
// sizes and facet counts; transforms applied while the lists are written.

namespace kivo {
class Pusher;
}

// Records one list per kind of part. Needs the stage set up (context and textures).
void buildReferenceLists();
// Draws the Pusher's five parts at its poses, as the device pass does (no registry).
void drawReferencePusher(kivo::Pusher& pusher);
