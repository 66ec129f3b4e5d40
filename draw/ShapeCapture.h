#pragma once

#include <cstdint>
#include <vector>

namespace kivo {

// Whether parts built from now on keep their shape's triangles (for an export). Off by
// default: the lists are all a normal run needs.
extern bool shapeCaptureWanted;

// The triangles of a part's shape as its textured list draws them, kept on the processor
// for export: positions and normals in the part's own frame, texture coordinates after the
// texture transform. One surface per bound texture and colour.
struct CapturedVertex {
    float position[3];
    float normal[3];
    float texCoord[2];
};

struct CapturedSurface {
    int texture = 0; // the texture object bound; 0 or less: none
    float colour[4] = {1, 1, 1, 1};
    std::vector<CapturedVertex> vertices; // each distinct vertex once
    std::vector<std::uint32_t> indices;   // three per triangle
};

struct CapturedShape {
    std::vector<CapturedSurface> surfaces;
    std::size_t triangleCount() const;
};

// Collects the primitives of one shape as GL would cut them into triangles: strips, fans,
// quads, quad strips and polygons become indexed triangles, and a vertex met again with
// every attribute alike is shared.
class ShapeCapture {
  public:
    ShapeCapture();
    ~ShapeCapture();
    ShapeCapture(const ShapeCapture&) = delete;
    ShapeCapture& operator=(const ShapeCapture&) = delete;

    // A primitive of GL mode `mode` (GL_TRIANGLES .. GL_POLYGON), drawn with `texture`
    // bound and `colour` current. Points and lines cover nothing and are left out.
    void begin(unsigned mode, int texture, const float colour[4]);
    void vertex(const CapturedVertex& v);
    void end();

    CapturedShape take();

  private:
    struct Lookup;
    Lookup* lookup;
    CapturedShape shape;
    CapturedSurface* surface = nullptr;
    unsigned mode = 0;
    std::vector<std::uint32_t> primitive; // indices of the open primitive's vertices
};

} // namespace kivo
