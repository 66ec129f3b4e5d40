#pragma once

#include <cstdint>

namespace kivo {

// The floor: 20 x 20 tiles of 10 x 10 units in the plane z = 0, covering -100..100.
// Textured style: one of five ground images under fog; the marble, tile and plain
// kinds are translucent mirrors. Line style: a light blue grid.
class Ground {
  public:
    int32_t listId = 0;       // the floor list; the unit-tile list is listId - 1
    int texture = -1;         // the floor's image; -1: none (the line style, a plain floor)
    float repeatsPerTile = 1; // the image's repeats across one 10 x 10 tile
    float alpha = 1;          // the floor's colour's alpha (a mirror lets the reflection through)

    // kind 1 marble, 2 tiles, 3 asphalt, 4 rock, 5 industrial; anything else is a plain
    // white mirror floor. Needs the GL context and the style flags of the stage.
    explicit Ground(int kind);
    void draw() const;
};

// The stage's one floor; null until set-up builds it.
extern Ground* ground;
// The floor is a translucent mirror, so the frame step draws the scene's reflection.
extern bool mirrorFloor;

} // namespace kivo
