// texgen: writes the viewer's texture images, every one generated procedurally.
//
//     texgen <output-folder>
//
// Output is deterministic: all randomness comes from fixed seeds fed to a local hash and
// PRNG, never from rand() or the clock, so a rebuild reproduces the same bytes.
//
// Floors and body materials are drawn with GL_REPEAT across many tiles, so every noise
// term below is periodic over the image and every stroke wraps around its edges.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_PERLIN_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_perlin.h>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTau = 2.0f * kPi;

// ---------------------------------------------------------------------------------------
// Small maths helpers

struct Rgb {
    float r, g, b;
};

Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb mix(Rgb a, Rgb b, float t) { return a * (1.0f - t) + b * t; }
Rgb grey(float v) { return {v, v, v}; }

float clamp01(float x) { return std::min(1.0f, std::max(0.0f, x)); }
float lerp(float a, float b, float t) { return a + (b - a) * t; }
float fract(float x) { return x - std::floor(x); }
float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
int wrapIndex(int i, int n) {
    i %= n;
    return i < 0 ? i + n : i;
}

// ---------------------------------------------------------------------------------------
// Deterministic randomness

uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}
uint32_t hash2(int a, int b, uint32_t seed) {
    return hash32(static_cast<uint32_t>(a) * 0x8da6b343u ^
                  hash32(static_cast<uint32_t>(b) * 0xd8163841u ^ hash32(seed)));
}
float unitFromHash(uint32_t h) { return static_cast<float>(h >> 8) * (1.0f / 16777216.0f); }
// Uniform in [0,1) for an integer lattice point.
float hashUnit(int a, int b, uint32_t seed) { return unitFromHash(hash2(a, b, seed)); }

// splitmix64: tiny, fast and good enough for placing strokes.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    float uniform() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

  private:
    uint64_t state_;
};

// ---------------------------------------------------------------------------------------
// Periodic noise. u and v are texture coordinates; the noise repeats every 1.0 in both.

// Gradient noise with px cells across u and py across v (powers of two up to 256, a limit
// of stb_perlin's wrapping). z is off the lattice so the integer grid does not show.
float noise(float u, float v, int px, int py, int seed) {
    return stb_perlin_noise3_seed(u * static_cast<float>(px), v * static_cast<float>(py), 0.5f, px,
                                  py, 0, seed & 255);
}

// Fractal sum of `octaves` periodic noise layers, each twice the frequency of the last.
// Layers beyond stb_perlin's 256-cell wrap limit are skipped to keep the result periodic.
// Returns roughly [-1, 1] with a standard deviation near 0.3.
float fbm(float u, float v, int px, int py, int octaves, float gain, int seed) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int k = 0; k < octaves && px <= 256 && py <= 256; ++k) {
        sum += amp * noise(u, v, px, py, seed + 31 * k);
        norm += amp * amp;
        amp *= gain;
        px *= 2;
        py *= 2;
    }
    return norm > 0.0f ? 0.7f * sum / std::sqrt(norm) : 0.0f;
}

// Like fbm but sums absolute values, which gives creased, billowy shapes.
float turbulence(float u, float v, int period, int octaves, float gain, int seed) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int k = 0; k < octaves && period <= 256; ++k) {
        sum += amp * std::fabs(noise(u, v, period, period, seed + 31 * k));
        norm += amp;
        amp *= gain;
        period *= 2;
    }
    return norm > 0.0f ? sum / norm : 0.0f;
}

// Periodic cellular noise: distances (in cell units) to the nearest and second-nearest
// feature point, plus a hash identifying the nearest cell.
struct Cellular {
    float f1, f2;
    uint32_t id;
};
Cellular cellular(float u, float v, int cells, uint32_t seed) {
    const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    Cellular out{1e9f, 1e9f, 0u};
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int cx = ix + dx, cy = iy + dy;
            const uint32_t h = hash2(wrapIndex(cx, cells), wrapIndex(cy, cells), seed);
            const float fx = static_cast<float>(cx) + 0.1f + 0.8f * unitFromHash(h);
            const float fy = static_cast<float>(cy) + 0.1f + 0.8f * unitFromHash(hash32(h));
            const float d = std::hypot(fx - x, fy - y);
            if (d < out.f1) {
                out.f2 = out.f1;
                out.f1 = d;
                out.id = h;
            } else if (d < out.f2) {
                out.f2 = d;
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Images and scalar fields

struct Image {
    int w = 0, h = 0;
    std::vector<Rgb> px;
    Image(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height)) {}
    Rgb& at(int x, int y) { return px[static_cast<size_t>(y * w + x)]; }
    const Rgb& at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

struct Field {
    int w = 0, h = 0;
    std::vector<float> v;
    Field(int width, int height, float fill = 0.0f)
        : w(width), h(height), v(static_cast<size_t>(width * height), fill) {}
    float& at(int x, int y) { return v[static_cast<size_t>(y * w + x)]; }
    float at(int x, int y) const { return v[static_cast<size_t>(y * w + x)]; }
    // Reads with wrap-around, matching how the texture repeats.
    float wrapped(int x, int y) const { return at(wrapIndex(x, w), wrapIndex(y, h)); }
};

// Calls f(u, v, x, y) for every pixel; u and v sample the unit square on a regular grid
// whose period is exactly the image size, so periodic functions give seamless images.
template <class F> Image render(int w, int h, F f) {
    Image img(w, h);
    for (int y = 0; y < h; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
        for (int x = 0; x < w; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            img.at(x, y) = f(u, v, x, y);
        }
    }
    return img;
}

template <class F> Field fill(int w, int h, F f) {
    Field field(w, h);
    for (int y = 0; y < h; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
        for (int x = 0; x < w; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            field.at(x, y) = f(u, v, x, y);
        }
    }
    return field;
}

// Box blur along x with wrap-around (running sum, so cost does not grow with radius).
Field blurX(const Field& in, int radius) {
    Field out(in.w, in.h);
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    for (int y = 0; y < in.h; ++y) {
        float sum = 0.0f;
        for (int k = -radius; k <= radius; ++k)
            sum += in.wrapped(k, y);
        for (int x = 0; x < in.w; ++x) {
            out.at(x, y) = sum * norm;
            sum += in.wrapped(x + radius + 1, y) - in.wrapped(x - radius, y);
        }
    }
    return out;
}

Field transpose(const Field& in) {
    Field out(in.h, in.w);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            out.at(y, x) = in.at(x, y);
    return out;
}

Field blur(const Field& in, int radius) {
    return transpose(blurX(transpose(blurX(in, radius)), radius));
}

// Lambert shading of a height field lit from the upper left, 1.0 on flat ground.
// `strength` scales height differences per pixel into slope.
Field bumpShade(const Field& height, float strength) {
    const float lx = -0.45f, ly = -0.45f, lz = 0.77f;
    Field out(height.w, height.h);
    for (int y = 0; y < height.h; ++y) {
        for (int x = 0; x < height.w; ++x) {
            const float dx =
                (height.wrapped(x + 1, y) - height.wrapped(x - 1, y)) * 0.5f * strength;
            const float dy =
                (height.wrapped(x, y + 1) - height.wrapped(x, y - 1)) * 0.5f * strength;
            const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
            const float diffuse = (-dx * lx - dy * ly + lz) / len;
            out.at(x, y) = std::max(0.0f, diffuse) / lz;
        }
    }
    return out;
}

// Distance from p to segment ab, and the position t in [0,1] of the closest point.
std::pair<float, float> segmentDistance(float px, float py, float ax, float ay, float bx,
                                        float by) {
    const float ex = bx - ax, ey = by - ay;
    const float len2 = ex * ex + ey * ey;
    float t = len2 > 0.0f ? ((px - ax) * ex + (py - ay) * ey) / len2 : 0.0f;
    t = clamp01(t);
    return {std::hypot(px - (ax + t * ex), py - (ay + t * ey)), t};
}

// A thin stroke along a polyline (pixel coordinates, may extend past the edges, where it
// wraps). Adds `value` times antialiased coverage, tapered towards both ends.
void addStroke(Field& f, const std::vector<float>& pts, float halfWidth, float value) {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (size_t i = 0; i + 1 < pts.size(); i += 2) {
        minX = std::min(minX, pts[i]);
        maxX = std::max(maxX, pts[i]);
        minY = std::min(minY, pts[i + 1]);
        maxY = std::max(maxY, pts[i + 1]);
    }
    const float pad = halfWidth + 1.5f;
    const int x0 = static_cast<int>(std::floor(minX - pad)),
              x1 = static_cast<int>(std::ceil(maxX + pad));
    const int y0 = static_cast<int>(std::floor(minY - pad)),
              y1 = static_cast<int>(std::ceil(maxY + pad));
    const size_t segments = pts.size() / 2 - 1;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            float best = 1e9f, along = 0.0f;
            for (size_t s = 0; s < segments; ++s) {
                const auto [d, t] = segmentDistance(cx, cy, pts[2 * s], pts[2 * s + 1],
                                                    pts[2 * s + 2], pts[2 * s + 3]);
                if (d < best) {
                    best = d;
                    along = (static_cast<float>(s) + t) / static_cast<float>(segments);
                }
            }
            // Coverage of a pixel by a line of the given half width, a linear ramp
            // one pixel wide standing in for exact area.
            const float coverage = clamp01(halfWidth + 0.5f - best);
            if (coverage <= 0.0f) continue;
            const float taper = std::sqrt(std::max(0.0f, std::sin(kPi * along)));
            f.at(wrapIndex(x, f.w), wrapIndex(y, f.h)) += value * coverage * taper;
        }
    }
}

// A gently curving polyline of `pieces` segments starting at (x, y).
std::vector<float> wanderingLine(Rng& rng, float x, float y, float angle, float length, int pieces,
                                 float bend) {
    std::vector<float> pts{x, y};
    const float step = length / static_cast<float>(pieces);
    for (int i = 0; i < pieces; ++i) {
        angle += rng.range(-bend, bend);
        x += std::cos(angle) * step;
        y += std::sin(angle) * step;
        pts.push_back(x);
        pts.push_back(y);
    }
    return pts;
}

// Per-pixel white noise in [-1, 1]; indexing by pixel keeps it periodic.
float grain(int x, int y, uint32_t seed) { return 2.0f * hashUnit(x, y, seed) - 1.0f; }

// ---------------------------------------------------------------------------------------
// Floors (512 x 512)

Image groundMarble(int n) {
    return render(n, n, [](float u, float v, int x, int y) {
        // Veins follow the zero crossings of a sine whose phase is pushed around by
        // fractal noise; integer wave numbers keep the phase periodic over the tile.
        const float warp = fbm(u, v, 2, 2, 6, 0.5f, 11);
        const float detail = turbulence(u, v, 4, 5, 0.5f, 12);
        const float phase = kTau * (1.0f * u + 1.0f * v) + 7.0f * warp + 1.5f * detail;
        const float vein = std::pow(1.0f - std::fabs(std::sin(phase)), 10.0f);
        // A softer halo around the main veins, where the grey bleeds into the white.
        const float halo = std::pow(1.0f - std::fabs(std::sin(phase)), 3.0f);
        const float phase2 = kTau * (2.0f * u - 1.0f * v) + 6.0f * fbm(u, v, 2, 2, 6, 0.55f, 13) +
                             1.5f * turbulence(u, v, 8, 4, 0.5f, 16);
        const float hair = std::pow(1.0f - std::fabs(std::sin(phase2)), 40.0f);
        const float cloud = fbm(u, v, 4, 4, 6, 0.55f, 14);

        Rgb c = mix(Rgb{0.94f, 0.935f, 0.925f}, Rgb{0.85f, 0.855f, 0.86f},
                    clamp01(0.5f + 1.2f * cloud));
        c = mix(c, Rgb{0.78f, 0.79f, 0.81f}, 0.35f * halo);
        c = mix(c, Rgb{0.48f, 0.50f, 0.54f}, 0.70f * vein);
        c = mix(c, Rgb{0.62f, 0.63f, 0.66f}, 0.45f * hair);
        return c + grey(0.008f * grain(x, y, 15));
    });
}

Image groundTiles(int n) {
    const int tiles = 4;
    const float tilePx = static_cast<float>(n) / static_cast<float>(tiles);
    const float grout = 3.0f; // half width of the grout line, pixels
    return render(n, n, [=](float u, float v, int x, int y) {
        const float gx = u * static_cast<float>(tiles), gy = v * static_cast<float>(tiles);
        const int tx = static_cast<int>(gx), ty = static_cast<int>(gy);
        const float fx = (gx - static_cast<float>(tx)) * tilePx;
        const float fy = (gy - static_cast<float>(ty)) * tilePx;
        // Distances to each edge of this tile, in pixels.
        const float left = fx, right = tilePx - fx, top = fy, bottom = tilePx - fy;
        const float edge = std::min(std::min(left, right), std::min(top, bottom));

        const float tint = hashUnit(tx, ty, 21) - 0.5f;
        Rgb tile = mix(Rgb{0.86f, 0.83f, 0.77f}, Rgb{0.80f, 0.76f, 0.69f}, 0.5f + tint);
        tile = tile * (1.0f + 0.035f * fbm(u, v, 8, 8, 4, 0.5f, 22 + tx + 4 * ty));
        tile = tile + grey(0.012f * grain(x, y, 23));
        // A slight rounded bevel: lit on the upper and left edges, shaded on the others.
        const float bevel = 1.0f - smoothstep(grout, grout + 5.0f, edge);
        float light = 0.0f;
        if (edge == left || edge == top) light = 0.07f;
        if (edge == right || edge == bottom) light = -0.09f;
        tile = tile * (1.0f + light * bevel);

        Rgb mortar = Rgb{0.58f, 0.57f, 0.55f} * (1.0f + 0.08f * fbm(u, v, 64, 64, 2, 0.5f, 24));
        mortar = mortar + grey(0.03f * grain(x, y, 25));
        return mix(mortar, tile, smoothstep(grout - 0.7f, grout + 0.7f, edge));
    });
}

// One layer of scattered stones: in a random share of the cells of a periodic cellular
// grid, a stone of random radius and tone around the cell's feature point. Returns the
// stone's tone offset times its coverage, or 0 where there is none.
float stones(float u, float v, int size, int cells, float share, float minRadius, float maxRadius,
             uint32_t seed) {
    const Cellular c = cellular(u, v, cells, seed);
    const uint32_t h = hash32(c.id ^ 0x51ed27u);
    if (unitFromHash(h) > share) return 0.0f;
    const float radius = lerp(minRadius, maxRadius, unitFromHash(hash32(h)));
    const float pixelsPerCell = static_cast<float>(size) / static_cast<float>(cells);
    const float coverage = clamp01((radius - c.f1) * pixelsPerCell + 0.5f);
    return coverage * (unitFromHash(hash32(h + 7u)) - 0.35f);
}

Image groundAsphalt(int n) {
    return render(n, n, [n](float u, float v, int x, int y) {
        const float blotch = fbm(u, v, 4, 4, 4, 0.5f, 31);
        // A slight wobble of the lookup makes the stones irregular rather than round.
        const float su = u + 0.004f * fbm(u, v, 32, 32, 2, 0.5f, 39);
        const float sv = v + 0.004f * fbm(u, v, 32, 32, 2, 0.5f, 40);
        const float wear = fbm(u, v, 2, 2, 3, 0.5f, 32);
        float value = 0.23f + 0.03f * blotch + 0.02f * wear;
        // Grit of several sizes in dark binder; some stones light, a few darker pits.
        value += 0.20f * stones(su, sv, n, 40, 0.45f, 0.15f, 0.38f, 33);
        value += 0.18f * stones(su, sv, n, 96, 0.55f, 0.15f, 0.42f, 34);
        value += 0.14f * stones(su, sv, n, 200, 0.6f, 0.2f, 0.45f, 38);
        value += 0.04f * grain(x, y, 35) + 0.025f * grain(x / 2, y / 2, 36);
        const float warm = 0.008f * fbm(u, v, 8, 8, 2, 0.5f, 37);
        return Rgb{value + warm, value, value - warm * 0.5f};
    });
}

// Ridged fractal noise: sharp crests where the noise crosses zero.
float ridged(float u, float v, int period, int octaves, float gain, int seed) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int k = 0; k < octaves && period <= 256; ++k) {
        const float r = 1.0f - std::fabs(noise(u, v, period, period, seed + 31 * k));
        sum += amp * r * r;
        norm += amp;
        amp *= gain;
        period *= 2;
    }
    return norm > 0.0f ? sum / norm : 0.0f;
}

Image groundRock(int n) {
    // Height: ridged crests and rounded lumps at several scales, cut by a few cracks.
    // Shading that height gives the rough relief.
    Field crack(n, n);
    Field height = fill(n, n, [&](float u, float v, int x, int y) {
        const float wu = u + 0.04f * fbm(u, v, 4, 4, 4, 0.5f, 41);
        const float wv = v + 0.04f * fbm(u, v, 4, 4, 4, 0.5f, 42);
        const Cellular c = cellular(wu, wv, 4, 43);
        // Cracks follow cell borders but only where a noise field lets them, so they
        // run out instead of closing into polygons.
        const float open = smoothstep(-0.05f, 0.15f, fbm(u, v, 4, 4, 3, 0.5f, 44));
        const float k = (1.0f - smoothstep(0.0f, 0.025f, c.f2 - c.f1)) * open;
        crack.at(x, y) = k;
        const float lumps = fbm(u, v, 4, 4, 7, 0.6f, 45);
        const float crests = ridged(wu, wv, 4, 6, 0.6f, 46);
        const float rough = fbm(u, v, 32, 32, 4, 0.6f, 50);
        return 0.5f * lumps + 0.5f * crests + 0.12f * rough - 0.3f * k;
    });
    const Field shade = bumpShade(height, 0.03f * static_cast<float>(n));
    return render(n, n, [&](float u, float v, int x, int y) {
        const float h = height.at(x, y);
        const float tone = fbm(u, v, 2, 2, 4, 0.5f, 47);
        Rgb base =
            mix(Rgb{0.47f, 0.45f, 0.42f}, Rgb{0.60f, 0.58f, 0.55f}, smoothstep(-0.2f, 0.6f, h));
        base = mix(base, Rgb{0.58f, 0.52f, 0.44f}, clamp01(0.5f + 1.5f * tone) * 0.45f);
        const float grit = 0.04f * grain(x, y, 48) + 0.03f * fbm(u, v, 64, 64, 2, 0.5f, 49);
        const float s = lerp(1.0f, shade.at(x, y), 0.65f);
        return base * (s * (1.0f - 0.4f * crack.at(x, y))) + grey(grit);
    });
}

Image groundIndustrial(int n) {
    // Diamond (tread) plate: a raised lug in each cell, lugs turned +45 and -45 degrees in a
    // checkerboard. An even cell count keeps the checkerboard periodic.
    const int cells = 8;
    const float cellPx = static_cast<float>(n) / static_cast<float>(cells);
    Field height = fill(n, n, [&](float u, float v, int, int) {
        const float gx = u * static_cast<float>(cells), gy = v * static_cast<float>(cells);
        const int cx = static_cast<int>(gx), cy = static_cast<int>(gy);
        const float lx = gx - static_cast<float>(cx) - 0.5f,
                    ly = gy - static_cast<float>(cy) - 0.5f;
        const float s = ((cx + cy) & 1) ? 1.0f : -1.0f;
        // Rotate into the lug's frame: a along the lug, b across it.
        const float a = (lx + s * ly) * 0.70710678f, b = (-s * lx + ly) * 0.70710678f;
        const float halfLength = 0.34f, radius = 0.085f;
        const float along = std::max(0.0f, std::fabs(a) - halfLength);
        // The lug narrows towards its tips like a lens.
        const float tipNarrow = 1.0f - 0.45f * std::pow(std::fabs(a) / (halfLength + radius), 2.0f);
        const float d = std::hypot(along, b / std::max(0.25f, tipNarrow)) / radius;
        return std::sqrt(std::max(0.0f, 1.0f - d * d));
    });
    const Field shade = bumpShade(height, 0.06f * cellPx);
    return render(n, n, [&](float u, float v, int x, int y) {
        // Brushed, slightly dirty steel.
        const float streak = 0.03f * fbm(u, v, 2, 64, 3, 0.5f, 51);
        const float dirt = smoothstep(0.0f, 0.6f, fbm(u, v, 4, 4, 5, 0.55f, 52));
        float value = 0.60f + streak + 0.015f * grain(x, y, 53);
        value *= 1.0f - 0.12f * dirt;
        const float h = height.at(x, y);
        // Lug tops are polished by wear.
        value += 0.05f * smoothstep(0.6f, 1.0f, h);
        const float s = lerp(1.0f, shade.at(x, y), 0.8f);
        const float lit = value * s;
        return Rgb{lit * 0.97f, lit * 0.99f, lit * 1.03f};
    });
}

// ---------------------------------------------------------------------------------------
// Materials (256 x 256 bodies, 128 x 128 gear variants)

// Millimetre graph ruling: 6.4 pixels to the millimetre, so 256 pixels hold 4 cm and
// 128 pixels 2 cm, and lines land at the same places on every repeat.
constexpr float kPxPerMm = 6.4f;
const Rgb kPaperWhite{0.95f, 0.95f, 0.92f};
const Rgb kRuleColor{0.22f, 0.45f, 0.58f};

// Ink coverage of the ruling at a coordinate given in millimetres.
float ruleInk(float mm) {
    const float nearest = std::round(mm);
    const float dPx = std::fabs(mm - nearest) * kPxPerMm;
    const int index = static_cast<int>(nearest);
    float halfWidth = 0.45f, strength = 0.30f; // millimetre
    if (index % 10 == 0) {
        halfWidth = 0.85f, strength = 0.85f; // centimetre
    } else if (index % 5 == 0) {
        halfWidth = 0.55f, strength = 0.55f; // half centimetre
    }
    return strength * clamp01(halfWidth + 0.5f - dPx);
}

// The metric look keeps a flat paper background so its lines are crisp; those flat runs
// are what makes the RLE variant of TGA worthwhile for these images.
Image materialMetric(int n) {
    return render(n, n, [](float, float, int x, int y) {
        const float mmX = (static_cast<float>(x) + 0.5f) / kPxPerMm;
        const float mmY = (static_cast<float>(y) + 0.5f) / kPxPerMm;
        const float ink = std::max(ruleInk(mmX), ruleInk(mmY));
        return mix(kPaperWhite, kRuleColor, ink);
    });
}

// For round caps: rings every millimetre from the centre, with a protractor scale of
// radial ticks (every 5 degrees, longer every 10 and 30) round the rim.
Image materialMetricRound(int n) {
    const float centre = static_cast<float>(n) * 0.5f;
    return render(n, n, [=](float, float, int x, int y) {
        const float dx = static_cast<float>(x) + 0.5f - centre;
        const float dy = static_cast<float>(y) + 0.5f - centre;
        const float rPx = std::hypot(dx, dy);
        float ink = ruleInk(rPx / kPxPerMm);

        // Cross hairs through the centre.
        const float cross = std::min(std::fabs(dx), std::fabs(dy));
        ink = std::max(ink, 0.55f * clamp01(0.55f + 0.5f - cross) * (rPx < centre ? 1.0f : 0.0f));

        const float rimOuter = centre - 2.0f;
        const float angleDeg = (std::atan2(dy, dx) + kPi) * (180.0f / kPi);
        const float tickIndex = std::round(angleDeg / 5.0f);
        const int tick = static_cast<int>(tickIndex) % 72;
        const float tickLen = tick % 6 == 0 ? 0.22f : (tick % 2 == 0 ? 0.13f : 0.08f);
        const float tickDist = std::fabs(angleDeg - tickIndex * 5.0f) * (kPi / 180.0f) * rPx;
        const float tickWidth = tick % 6 == 0 ? 0.8f : 0.5f;
        if (rPx < rimOuter && rPx > rimOuter - tickLen * centre)
            ink = std::max(ink, 0.9f * clamp01(tickWidth + 0.5f - tickDist));
        // Rim circle.
        ink = std::max(ink, 0.9f * clamp01(0.9f + 0.5f - std::fabs(rPx - rimOuter)));
        return mix(kPaperWhite, kRuleColor, ink);
    });
}

// Scratched metal: mottled grey with many fine scratches, most brighter than the surface
// (fresh metal), some darker (grime caught in grooves).
Image materialScratch(int n, uint64_t seed) {
    const float scale = static_cast<float>(n) / 256.0f;
    Field scratches(n, n);
    Rng rng(seed);
    // A dominant polishing direction plus random ones.
    const float mainAngle = rng.range(0.0f, kPi);
    const int count = static_cast<int>(1400.0f * scale * scale);
    for (int i = 0; i < count; ++i) {
        const float x = rng.range(0.0f, static_cast<float>(n));
        const float y = rng.range(0.0f, static_cast<float>(n));
        const float angle =
            rng.uniform() < 0.55f ? mainAngle + rng.range(-0.25f, 0.25f) : rng.range(0.0f, kTau);
        const float length =
            scale * (rng.uniform() < 0.15f ? rng.range(40.0f, 110.0f) : rng.range(5.0f, 35.0f));
        const float halfWidth = rng.range(0.2f, 0.55f);
        const float value =
            rng.uniform() < 0.75f ? rng.range(0.05f, 0.14f) : -rng.range(0.04f, 0.1f);
        addStroke(scratches, wanderingLine(rng, x, y, angle, length, 4, 0.08f), halfWidth, value);
    }
    const int period = std::max(1, n / 64);
    return render(n, n, [&](float u, float v, int x, int y) {
        const float mottle = 0.035f * fbm(u, v, period, period, 5, 0.55f, 61);
        const float brushed = 0.015f * fbm(u, v, period, 16 * period, 3, 0.5f, 62);
        float value = 0.52f + mottle + brushed + 0.012f * grain(x, y, 63);
        value += std::max(-0.15f, std::min(0.22f, scratches.at(x, y)));
        return Rgb{value * 0.98f, value, value * 1.03f};
    });
}

// Off-white paper: soft cloudy formation, fine fibres and grain.
Image materialPaper(int n, uint64_t seed) {
    const float scale = static_cast<float>(n) / 256.0f;
    Field fibres(n, n);
    Rng rng(seed);
    const int count = static_cast<int>(2600.0f * scale * scale);
    for (int i = 0; i < count; ++i) {
        const float x = rng.range(0.0f, static_cast<float>(n));
        const float y = rng.range(0.0f, static_cast<float>(n));
        const float length = rng.range(4.0f, 18.0f);
        const float value =
            rng.uniform() < 0.5f ? rng.range(0.02f, 0.05f) : -rng.range(0.02f, 0.045f);
        addStroke(fibres, wanderingLine(rng, x, y, rng.range(0.0f, kTau), length, 3, 0.5f),
                  rng.range(0.2f, 0.45f), value);
    }
    const int period = std::max(1, n / 32);
    return render(n, n, [&](float u, float v, int x, int y) {
        const float cloud = 0.025f * fbm(u, v, period, period, 5, 0.6f, 71);
        const float tooth = 0.012f * fbm(u, v, 16 * period, 16 * period, 2, 0.5f, 72);
        const float value = cloud + tooth + fibres.at(x, y) + 0.012f * grain(x, y, 73);
        const Rgb base{0.94f, 0.925f, 0.88f};
        return base + Rgb{value, value, value * 1.1f};
    });
}

// Long-grain wood: growth rings cut lengthwise give bands along u, wavering with noise.
// The phase gains exactly `rings` over the tile in v, so the bands wrap seamlessly.
const Rgb kEarlyWood{0.80f, 0.60f, 0.39f};
const Rgb kLateWood{0.60f, 0.39f, 0.22f};

// Colour across one growth ring. `rings` is the number of rings per repeat of the phase
// (0 when it need not repeat); each ring gets its own slightly different shade.
Rgb woodTone(float ringPhase, int rings, float pores, float variation) {
    const float f = fract(ringPhase);
    // Wide pale early wood, then a narrower band of dark late wood.
    const float late = smoothstep(0.45f, 0.82f, f) * (1.0f - smoothstep(0.86f, 0.99f, f));
    const int ring = static_cast<int>(std::floor(ringPhase));
    const int next = ring + 1;
    const float shadeA = hashUnit(rings > 0 ? wrapIndex(ring, rings) : ring, 0, 87);
    const float shadeB = hashUnit(rings > 0 ? wrapIndex(next, rings) : next, 0, 87);
    const float ringShade = 0.10f * (lerp(shadeA, shadeB, smoothstep(0.0f, 1.0f, f)) - 0.5f);
    Rgb c = mix(kEarlyWood, kLateWood, 0.8f * late);
    c = c * (1.0f + variation + ringShade) * (1.0f - pores);
    return c;
}

Image materialWood(int n) {
    // Ring spacing stays the same in pixels at every image size.
    const int rings = std::max(1, 5 * n / 128);
    const int fine = std::min(256, n);
    return render(n, n, [=](float u, float v, int x, int y) {
        const float waver =
            3.0f * fbm(u, v, 1, 2, 5, 0.45f, 81) + 0.12f * fbm(u, v, 2, 16, 3, 0.5f, 82);
        const float phase = static_cast<float>(rings) * v + waver;
        // Pores: fine dark streaks along the grain.
        const float streaks = noise(u, v + 0.004f * waver, 4, fine, 83);
        const float pores =
            0.07f * smoothstep(0.1f, 0.5f, streaks) + 0.03f * fbm(u, v, 8, 64, 2, 0.5f, 86);
        const float variation = 0.05f * fbm(u, v, 2, 2, 3, 0.5f, 84);
        return woodTone(phase, rings, pores, variation) + grey(0.01f * grain(x, y, 85));
    });
}

// End grain for round caps: concentric growth rings round a slightly off-centre pith,
// faint radial rays and a small drying check.
Image materialWoodRound(int n) {
    const float nf = static_cast<float>(n);
    return render(n, n, [=](float u, float v, int x, int y) {
        const float dx = u - 0.52f, dy = v - 0.49f;
        const float r = std::hypot(dx, dy);
        const float angle = std::atan2(dy, dx);
        const float wobble = 0.012f * fbm(u, v, 4, 4, 4, 0.5f, 91);
        const float phase = (r + wobble) * 26.0f;
        Rgb c = woodTone(phase, 0, 0.0f, 0.04f * fbm(u, v, 8, 8, 3, 0.5f, 92));
        c = c * 0.97f;
        // Rays: thin lighter streaks running outwards.
        const float rayCount = 90.0f;
        const float ray = (angle + kPi) / kTau * rayCount;
        const float rayId = std::floor(ray);
        const float rayOn = hashUnit(static_cast<int>(rayId), 0, 93) < 0.35f ? 1.0f : 0.0f;
        const float rayWidthPx = std::fabs(fract(ray) - 0.5f) * (kTau / rayCount) * r * nf;
        c = c * (1.0f + 0.05f * rayOn * clamp01(0.8f - rayWidthPx) * smoothstep(0.02f, 0.1f, r));
        // A drying check: a narrow dark wedge opening towards the rim.
        {
            float da = std::fabs(angle - 0.9f);
            da = std::min(da, kTau - da);
            const float halfWidth = (0.3f + 1.8f * smoothstep(0.3f, 0.5f, r)) / nf;
            const float on = clamp01((halfWidth - da * r) * nf + 0.5f) *
                             smoothstep(0.32f, 0.40f, r) * (1.0f - smoothstep(0.48f, 0.5f, r));
            c = c * (1.0f - 0.3f * on);
        }
        // The pith.
        c = c * (1.0f - 0.25f * (1.0f - smoothstep(0.008f, 0.02f, r)));
        return c + grey(0.012f * grain(x, y, 94));
    });
}

// Brushed metal: white noise smeared along x, at two lengths, over a faint cloudiness.
Image materialMetal(int n, uint32_t seed) {
    Field raw = fill(n, n, [&](float, float, int x, int y) { return grain(x, y, seed); });
    const Field longStreaks = blurX(raw, n / 8);
    const Field shortStreaks = blurX(raw, 3);
    Field rowsOnly = fill(n, n, [&](float, float, int, int y) { return grain(0, y, seed + 1); });
    const int period = std::max(1, n / 128);
    return render(n, n, [&](float u, float v, int x, int y) {
        const float cloud = 0.03f * fbm(u, v, period, period, 4, 0.5f, static_cast<int>(seed) + 2);
        const float value = 0.70f + cloud + 0.35f * longStreaks.at(x, y) +
                            0.04f * shortStreaks.at(x, y) + 0.012f * rowsOnly.at(x, y) +
                            0.008f * raw.at(x, y);
        return Rgb{value * 0.98f, value * 0.99f, value * 1.02f};
    });
}

// Spun metal for round caps: fine concentric lathe marks and the two-lobed sheen such a
// surface shows under a light.
Image materialMetalRound(int n) {
    const float centre = static_cast<float>(n) * 0.5f;
    // One random value per quarter-pixel radius, smoothed, gives the concentric marks.
    const int bins = n * 4;
    std::vector<float> marks(static_cast<size_t>(bins));
    for (int i = 0; i < bins; ++i)
        marks[static_cast<size_t>(i)] = grain(i, 0, 101);
    std::vector<float> smooth(marks.size());
    for (int i = 0; i < bins; ++i) {
        float s = 0.0f;
        for (int k = -2; k <= 2; ++k)
            s += marks[static_cast<size_t>(std::clamp(i + k, 0, bins - 1))];
        smooth[static_cast<size_t>(i)] = s / 5.0f;
    }
    return render(n, n, [&](float u, float v, int x, int y) {
        const float dx = static_cast<float>(x) + 0.5f - centre;
        const float dy = static_cast<float>(y) + 0.5f - centre;
        const float r = std::hypot(dx, dy);
        const float angle = std::atan2(dy, dx);
        const float pos = r * 4.0f;
        const int i0 = std::min(bins - 2, static_cast<int>(pos));
        const float t = std::min(1.0f, pos - static_cast<float>(i0));
        const float ring =
            lerp(smooth[static_cast<size_t>(i0)], smooth[static_cast<size_t>(i0 + 1)], t);
        const float angular = 0.02f * noise(angle / kTau, r / centre, 8, 64, 102);
        const float sheen =
            0.06f * std::cos(2.0f * (angle - 0.6f)) * smoothstep(0.0f, 0.3f * centre, r);
        const float value = 0.70f + 0.12f * ring + angular + sheen +
                            0.02f * fbm(u, v, 2, 2, 3, 0.5f, 103) + 0.006f * grain(x, y, 104);
        return Rgb{value * 0.98f, value * 0.99f, value * 1.02f};
    });
}

// ---------------------------------------------------------------------------------------
// Gear variants: the material with a toothed wheel embossed in the middle. The wheel stays
// clear of the borders, so the images still tile like their material.

struct GearShape {
    int teeth;
    float rootRadius, tipRadius; // fractions of the image size
    float hubRadius;             // shaft hole
    int holes;                   // lightening holes in the web, 0 for none
    float holeRing, holeRadius;
};

bool insideGear(float x, float y, const GearShape& g) {
    const float r = std::hypot(x, y);
    if (r < g.hubRadius || r > g.tipRadius) return false;
    // Trapezoid teeth: position within one tooth pitch, 0.5 at the tooth's middle.
    const float t = fract((std::atan2(y, x) + kPi) / kTau * static_cast<float>(g.teeth));
    const float fromMiddle = std::fabs(t - 0.5f);
    const float topHalf = 0.17f, baseHalf = 0.30f;
    const float rise = clamp01((baseHalf - fromMiddle) / (baseHalf - topHalf));
    const float outline = g.rootRadius + (g.tipRadius - g.rootRadius) * rise;
    if (r > outline) return false;
    for (int i = 0; i < g.holes; ++i) {
        const float a = kTau * static_cast<float>(i) / static_cast<float>(g.holes);
        if (std::hypot(x - g.holeRing * std::cos(a), y - g.holeRing * std::sin(a)) < g.holeRadius)
            return false;
    }
    return true;
}

// 4 x 4 supersampled coverage of the wheel.
Field gearCoverage(int n, const GearShape& g) {
    const float nf = static_cast<float>(n);
    return fill(n, n, [&](float, float, int x, int y) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx) {
                const float px =
                    (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f) / nf - 0.5f;
                const float py =
                    (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f) / nf - 0.5f;
                hits += insideGear(px, py, g) ? 1 : 0;
            }
        return static_cast<float>(hits) / 16.0f;
    });
}

Image gearImage(const Image& material, const GearShape& g, Rgb tint) {
    const int n = material.w;
    const Field coverage = gearCoverage(n, g);
    // Blurred coverage as a height gives the wheel a soft bevel under bump shading.
    const Field shade = bumpShade(blur(coverage, 1), 1.6f);
    Image out(n, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const Rgb m = material.at(x, y) * tint;
            const Rgb inside = m * 1.04f;
            const Rgb outside = m * 0.84f;
            const float c = coverage.at(x, y);
            const float s = lerp(1.0f, shade.at(x, y), 0.6f);
            out.at(x, y) = mix(outside, inside, c) * s;
        }
    }
    return out;
}

const GearShape kGear{16, 0.37f, 0.46f, 0.07f, 5, 0.22f, 0.065f};
const GearShape kSubgear{10, 0.33f, 0.45f, 0.09f, 0, 0.0f, 0.0f};
const Rgb kGearTint{1.0f, 1.0f, 1.0f};
const Rgb kSubgearTint{0.97f, 0.985f, 1.02f}; // a touch cooler, to tell them apart

// ---------------------------------------------------------------------------------------
// Output

bool writeTga(const std::filesystem::path& path, const Image& img, bool rle) {
    std::vector<unsigned char> bytes(static_cast<size_t>(img.w * img.h * 3));
    for (size_t i = 0; i < img.px.size(); ++i) {
        const Rgb& c = img.px[i];
        bytes[3 * i + 0] = static_cast<unsigned char>(std::lround(clamp01(c.r) * 255.0f));
        bytes[3 * i + 1] = static_cast<unsigned char>(std::lround(clamp01(c.g) * 255.0f));
        bytes[3 * i + 2] = static_cast<unsigned char>(std::lround(clamp01(c.b) * 255.0f));
    }
    stbi_write_tga_with_rle = rle ? 1 : 0;
    return stbi_write_tga(path.string().c_str(), img.w, img.h, 3, bytes.data()) != 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* const program = argc > 0 ? argv[0] : "texgen";
    const std::string argument = argc == 2 ? argv[1] : "";
    if (argument == "--help" || argument == "-h") {
        std::printf("usage: %s <output-folder>\n", program);
        return 0;
    }
    // An option is never taken for the folder: "--help" would otherwise be filled.
    if (argc != 2 || argument.empty() || argument[0] == '-') {
        std::fprintf(stderr, "usage: %s <output-folder>\n", program);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "texgen: cannot create %s: %s\n", folder.string().c_str(),
                     ec.message().c_str());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    constexpr int kFloor = 512, kBody = 256, kGearSize = 128;
    constexpr bool kRle = true, kRaw = false;
    int written = 0;
    bool ok = true;
    auto save = [&](const char* name, const Image& img, bool rle) {
        if (writeTga(folder / name, img, rle)) {
            ++written;
        } else {
            std::fprintf(stderr, "texgen: cannot write %s\n", (folder / name).string().c_str());
            ok = false;
        }
    };

    // RLE-compressed: Ground_Tiles and the four Material_Metric images (their flat paper
    // gives real runs); every other image is written uncompressed. Both TGA encodings are
    // therefore present for the loader to read.
    save("Ground_Marble.tga", groundMarble(kFloor), kRaw);
    save("Ground_Tiles.tga", groundTiles(kFloor), kRle);
    save("Ground_Asphalt.tga", groundAsphalt(kFloor), kRaw);
    save("Ground_Rock.tga", groundRock(kFloor), kRaw);
    save("Ground_Industrial.tga", groundIndustrial(kFloor), kRaw);

    save("Material_Metric.tga", materialMetric(kBody), kRle);
    save("Material_Metric_Round.tga", materialMetricRound(kBody), kRle);
    const Image metricSmall = materialMetric(kGearSize);
    save("Material_Metric_Subgear.tga", gearImage(metricSmall, kSubgear, kSubgearTint), kRle);
    save("Material_Metric_Gear.tga", gearImage(metricSmall, kGear, kGearTint), kRle);

    save("Material_Scratch.tga", materialScratch(kBody, 0x5c7a7c4ull), kRaw);
    save("Material_Scratch_Subgear.tga",
         gearImage(materialScratch(kGearSize, 0x5c7a7c5ull), kSubgear, kSubgearTint), kRaw);
    save("Material_Scratch_Gear.tga",
         gearImage(materialScratch(kGearSize, 0x5c7a7c6ull), kGear, kGearTint), kRaw);

    save("Material_Paper.tga", materialPaper(kBody, 0x9a9e7ull), kRaw);
    const Image paperSmall = materialPaper(kGearSize, 0x9a9e8ull);
    save("Material_Paper_Subgear.tga", gearImage(paperSmall, kSubgear, kSubgearTint), kRaw);
    save("Material_Paper_Gear.tga", gearImage(paperSmall, kGear, kGearTint), kRaw);

    save("Material_Wood.tga", materialWood(kBody), kRaw);
    save("Material_Wood_Round.tga", materialWoodRound(kBody), kRaw);
    const Image woodSmall = materialWood(kGearSize);
    save("Material_Wood_Subgear.tga", gearImage(woodSmall, kSubgear, kSubgearTint), kRaw);
    save("Material_Wood_Gear.tga", gearImage(woodSmall, kGear, kGearTint), kRaw);

    save("Material_Metal.tga", materialMetal(kBody, 111), kRaw);
    save("Material_Metal_Round.tga", materialMetalRound(kBody), kRaw);
    const Image metalSmall = materialMetal(kGearSize, 112);
    save("Material_Metal_Subgear.tga", gearImage(metalSmall, kSubgear, kSubgearTint), kRaw);
    save("Material_Metal_Gear.tga", gearImage(metalSmall, kGear, kGearTint), kRaw);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("texgen: wrote %d images to %s in %.2f s\n", written, folder.string().c_str(),
                seconds);
    return ok ? 0 : 1;
}
