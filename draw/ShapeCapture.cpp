#include "draw/ShapeCapture.h"

#include "draw/Gl.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace kivo {

bool shapeCaptureWanted = false;

std::size_t CapturedShape::triangleCount() const {
    std::size_t count = 0;
    for (const CapturedSurface& s : surfaces)
        count += s.indices.size() / 3;
    return count;
}

// Per surface, the index of each distinct vertex, keyed by its bytes: only a vertex alike
// in every attribute is shared, so nothing the list draws changes.
struct ShapeCapture::Lookup {
    std::vector<std::map<std::string, std::uint32_t>> bySurface;
};

ShapeCapture::ShapeCapture() : lookup(new Lookup) {}

ShapeCapture::~ShapeCapture() { delete lookup; }

void ShapeCapture::begin(unsigned newMode, int texture, const float colour[4]) {
    mode = newMode;
    primitive.clear();
    surface = nullptr;
    const int wanted = texture > 0 ? texture : 0;
    for (std::size_t i = 0; i < shape.surfaces.size(); ++i) {
        CapturedSurface& s = shape.surfaces[i];
        if (s.texture == wanted && std::equal(colour, colour + 4, s.colour)) surface = &s;
    }
    if (surface) return;
    shape.surfaces.emplace_back();
    lookup->bySurface.emplace_back();
    surface = &shape.surfaces.back();
    surface->texture = wanted;
    std::copy(colour, colour + 4, surface->colour);
}

void ShapeCapture::vertex(const CapturedVertex& v) {
    if (!surface) return;
    const std::size_t which = static_cast<std::size_t>(surface - shape.surfaces.data());
    std::string key(sizeof v, '\0');
    std::memcpy(&key[0], &v, sizeof v);
    auto& indexOf = lookup->bySurface[which];
    auto found = indexOf.find(key);
    if (found == indexOf.end()) {
        found = indexOf.emplace(key, static_cast<std::uint32_t>(surface->vertices.size())).first;
        surface->vertices.push_back(v);
    }
    primitive.push_back(found->second);
}

void ShapeCapture::end() {
    if (!surface) return;
    const std::vector<std::uint32_t>& p = primitive;
    const std::size_t n = p.size();
    std::vector<std::uint32_t>& out = surface->indices;
    // A triangle with a vertex twice (a strip's join, a cone's tip) covers nothing.
    auto triangle = [&out](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        if (a != b && b != c && a != c) out.insert(out.end(), {a, b, c});
    };
    switch (mode) {
    case GL_TRIANGLES:
        for (std::size_t i = 0; i + 2 < n; i += 3)
            triangle(p[i], p[i + 1], p[i + 2]);
        break;
    case GL_TRIANGLE_STRIP:
        // Every other triangle is wound the other way round, as GL keeps them facing alike.
        for (std::size_t i = 0; i + 2 < n; ++i)
            if (i % 2 == 0)
                triangle(p[i], p[i + 1], p[i + 2]);
            else
                triangle(p[i + 1], p[i], p[i + 2]);
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        for (std::size_t i = 1; i + 1 < n; ++i)
            triangle(p[0], p[i], p[i + 1]);
        break;
    case GL_QUADS:
        // Cut on the diagonal from the second corner to the fourth, as GL cuts a quad: a
        // facet that is not flat, or whose attributes do not vary evenly across it, then
        // shows in a viewer as in the window.
        for (std::size_t i = 0; i + 3 < n; i += 4) {
            triangle(p[i], p[i + 1], p[i + 3]);
            triangle(p[i + 1], p[i + 2], p[i + 3]);
        }
        break;
    case GL_QUAD_STRIP:
        for (std::size_t i = 0; i + 3 < n; i += 2) {
            triangle(p[i], p[i + 1], p[i + 3]);
            triangle(p[i], p[i + 3], p[i + 2]);
        }
        break;
    default: // points and lines
        break;
    }
    primitive.clear();
    surface = nullptr;
}

CapturedShape ShapeCapture::take() {
    CapturedShape taken = std::move(shape);
    shape = CapturedShape{};
    lookup->bySurface.clear();
    surface = nullptr;
    return taken;
}

} // namespace kivo
