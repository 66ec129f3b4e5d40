/*
 * Gives the GL tests a stage to draw on and ways to examine what was drawn. Geometry is captured
 * through GL's feedback mode, which returns transformed vertices instead of pixels, and is turned
 * into primitives that the comparing, measuring and counting helpers take as plain data. Other
 * helpers read pixels, textures and window positions, or record GL state so that two moments can
 * be compared. Apart from the helpers that work on captured primitives alone, nearly everything
 * here needs the current context that setupTestStage or setupStage provides.
 */
#include "support/GlTest.h"

#include "draw/Gl.h"
#include "stage/Stage.h"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <thread>

using namespace kivo;

namespace {
constexpr double range = 250.0; // object units that the capture maps straight through

// Undoes the mapping that captureFeedback sets up and moves i on to the next vertex. Window x and
// y are the object values plus 250. Depth runs from 0 at z = 250 to 1 at z = -250, so z = 3
// arrives as 0.494 and comes back as 250 * (1 - 0.988) = 3.
FeedbackVertex readVertex(const std::vector<GLfloat>& buf, std::size_t& i) {
    FeedbackVertex v;
    v.x = buf[i] - range;
    v.y = buf[i + 1] - range;
    v.z = range * (1.0 - 2.0 * buf[i + 2]);
    v.r = buf[i + 3];
    v.g = buf[i + 4];
    v.b = buf[i + 5];
    v.a = buf[i + 6];
    v.s = buf[i + 7];
    v.t = buf[i + 8];
    v.p = buf[i + 9];
    // Eleven values are stepped over though ten are kept: the last texture coordinate, q, is
    // dropped.
    i += 11; // x y z, r g b a, s t r q
    return v;
}
} // namespace

// Runs draw in feedback mode under an orthographic view of the cube from -250 to 250, so the
// vertices come back in the units draw used, after its own transforms. Geometry outside the cube
// is clipped. The caller's matrices, matrix mode and viewport are put back before the buffer is
// decoded.
std::vector<FeedbackPrimitive> captureFeedback(const std::function<void()>& draw) {
    // About 4.19 million floats. A triangle takes 35 (token, vertex count and three vertices of
    // 11), which leaves room for nearly 120,000 triangles.
    std::vector<GLfloat> buf(4 << 20);
    glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    glViewport(0, 0, static_cast<GLsizei>(2 * range), static_cast<GLsizei>(2 * range));
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-range, range, -range, range, -range, range);
    // Saved but not reset: draw starts with the caller's texture matrix, and its changes are
    // undone afterwards.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // GL requires the buffer before feedback mode is entered and refuses to change it while that
    // mode is on.
    glFeedbackBuffer(static_cast<GLsizei>(buf.size()), GL_3D_COLOR_TEXTURE, buf.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative number if the
    // buffer was too small.
    const GLint used = glRenderMode(GL_RENDER);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // Thrown only after the matrices and attributes are restored, so an overflow leaves the
    // context as the caller had it.
    if (used < 0) throw std::runtime_error("feedback buffer overflow");

    std::vector<FeedbackPrimitive> prims;
    for (std::size_t i = 0; i < static_cast<std::size_t>(used);) {
        const auto token = static_cast<GLenum>(buf[i++]);
        if (token == GL_POLYGON_TOKEN) {
            // The count is read rather than taken as 3, because clipping at the cube can give a
            // triangle more corners.
            const auto n = static_cast<std::size_t>(buf[i++]);
            FeedbackPrimitive p{FeedbackPrimitive::Polygon, {}};
            for (std::size_t k = 0; k < n; ++k)
                p.vertices.push_back(readVertex(buf, i));
            prims.push_back(p);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            // A reset token marks a line that restarts the stipple pattern. Its data have the same
            // layout, so both kinds become a Line.
            FeedbackPrimitive p{FeedbackPrimitive::Line, {}};
            p.vertices.push_back(readVertex(buf, i));
            p.vertices.push_back(readVertex(buf, i));
            prims.push_back(p);
        } else if (token == GL_POINT_TOKEN) {
            prims.push_back({FeedbackPrimitive::Point, {readVertex(buf, i)}});
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            // Steps over the single value that follows a pass-through token.
            ++i;
        } else {
            // Bitmap and pixel tokens end up here. Going on after an unhandled token would read
            // its data as further tokens.
            throw std::runtime_error("unexpected feedback token");
        }
    }
    return prims;
}

namespace {
// Compares position, colour and the texture coordinates s and t, but not p. The one tolerance
// applies to all nine, so an eps chosen for lengths also decides how far colours may differ.
bool alike(const FeedbackVertex& a, const FeedbackVertex& b, double eps) {
    const double d[] = {a.x - b.x, a.y - b.y, a.z - b.z, a.r - b.r, a.g - b.g,
                        a.b - b.b, a.a - b.a, a.s - b.s, a.t - b.t};
    return std::all_of(std::begin(d), std::end(d), [eps](double v) { return std::fabs(v) <= eps; });
}

// Both primitives must have three vertices, which triangleDifference checks first. All six orders
// are accepted, including the reversed ones, so a triangle wound the other way still counts as the
// same.
bool sameTriangle(const FeedbackPrimitive& a, const FeedbackPrimitive& b, double eps) {
    const auto& u = a.vertices;
    const auto& v = b.vertices;
    static const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                     {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    return std::any_of(std::begin(orders), std::end(orders), [&](const int* o) {
        return alike(u[0], v[o[0]], eps) && alike(u[1], v[o[1]], eps) && alike(u[2], v[o[2]], eps);
    });
}

std::string describe(const FeedbackPrimitive& p) {
    std::string text;
    for (const auto& v : p.vertices)
        text += "(" + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) +
                " rgb " + std::to_string(v.r) + " " + std::to_string(v.g) + " " +
                std::to_string(v.b) + " st " + std::to_string(v.s) + " " + std::to_string(v.t) +
                ") ";
    return text;
}
} // namespace

// Keeps the polygons that cover some area as far as repeated corners tell. One with two equal
// vertices, such as those that join pieces of a triangle strip, is dropped. Corners at one place
// that differ in colour or texture coordinates do not count as equal, so such a polygon stays.
std::vector<FeedbackPrimitive> drawnTriangles(const std::vector<FeedbackPrimitive>& prims) {
    std::vector<FeedbackPrimitive> out;
    for (const auto& p : prims) {
        if (p.kind != FeedbackPrimitive::Polygon) continue;
        const auto& v = p.vertices;
        bool join = false;
        for (std::size_t i = 0; i < v.size() && !join; ++i)
            for (std::size_t k = i + 1; k < v.size() && !join; ++k)
                join = alike(v[i], v[k], 1e-9);
        if (!join) out.push_back(p);
    }
    return out;
}

// Returns an empty string when both sets hold the same triangles in whatever order, and otherwise
// describes the first difference found. Since the counts are equal by then, finding a partner for
// each drawn triangle also proves that no expected one is left over.
std::string triangleDifference(const std::vector<FeedbackPrimitive>& actual,
                               const std::vector<FeedbackPrimitive>& expected, double eps) {
    const auto a = drawnTriangles(actual);
    const auto e = drawnTriangles(expected);
    if (a.size() != e.size())
        return std::to_string(a.size()) + " triangles drawn, " + std::to_string(e.size()) +
               " expected";
    // Each expected triangle can be matched once. A triangle drawn twice therefore fails unless it
    // is also expected twice.
    std::vector<bool> used(e.size(), false);
    for (const auto& t : a) {
        if (t.vertices.size() != 3) return "a polygon of " + std::to_string(t.vertices.size());
        bool found = false;
        for (std::size_t k = 0; k < e.size() && !found; ++k) {
            if (used[k] || e[k].vertices.size() != 3 || !sameTriangle(t, e[k], eps)) continue;
            used[k] = found = true;
        }
        if (!found) return "unexpected triangle " + describe(t);
    }
    return "";
}

// Compiles build's commands into a temporary list without executing them, then captures the
// replay. What the capture sees is thus what the list recorded. GL does not nest list definitions,
// so build must not start a list of its own.
std::vector<FeedbackPrimitive> captureList(const std::function<void()>& build) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    build();
    glEndList();
    auto prims = captureFeedback([list] { glCallList(list); });
    glDeleteLists(list, 1);
    return prims;
}

Extent extentOf(const std::vector<FeedbackPrimitive>& prims) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Each minimum starts at plus infinity and each maximum at minus infinity, so the first vertex
    // replaces both. With no vertices they stay that way, and the minimum exceeds the maximum.
    Extent e{inf, -inf, inf, -inf, inf, -inf};
    for (const auto& p : prims) {
        for (const auto& v : p.vertices) {
            e.minX = std::min(e.minX, v.x), e.maxX = std::max(e.maxX, v.x);
            e.minY = std::min(e.minY, v.y), e.maxY = std::max(e.maxY, v.y);
            e.minZ = std::min(e.minZ, v.z), e.maxZ = std::max(e.maxZ, v.z);
        }
    }
    return e;
}

std::size_t countKind(const std::vector<FeedbackPrimitive>& prims, FeedbackPrimitive::Kind kind) {
    return static_cast<std::size_t>(std::count_if(
        prims.begin(), prims.end(), [kind](const FeedbackPrimitive& p) { return p.kind == kind; }));
}

// Distance from an axis parallel to z; the vertex's own z plays no part.
double radiusAbout(const FeedbackVertex& v, double cx, double cy) {
    return std::hypot(v.x - cx, v.y - cy);
}

// Counts the triangles of a flat disc at height z that have one corner at the centre and two on
// the rim. A full disc cut into 12 sectors gives 12.
std::size_t fanCount(const std::vector<FeedbackPrimitive>& prims, double cx, double cy, double z,
                     double rimRadius, double eps) {
    std::size_t count = 0;
    for (const auto& p : prims) {
        if (p.kind != FeedbackPrimitive::Polygon || p.vertices.size() != 3) continue;
        int centres = 0, rims = 0;
        for (const auto& v : p.vertices) {
            // Leaving early also rejects the triangle: with a corner uncounted, one centre and two
            // rim points cannot be reached.
            if (std::fabs(v.z - z) > eps) break;
            const double r = radiusAbout(v, cx, cy);
            if (r < eps)
                ++centres;
            else if (std::fabs(r - rimRadius) < eps)
                ++rims;
        }
        if (centres == 1 && rims == 2) ++count;
    }
    return count;
}

// Counts the distinct places on a circle at height z that vertices of any primitive touch. A
// corner shared by neighbouring triangles counts once, whatever its colour. Because eps also
// decides which points are the same, it must be smaller than the spacing of the ring's points.
std::size_t ringPoints(const std::vector<FeedbackPrimitive>& prims, double cx, double cy, double z,
                       double radius, double eps) {
    std::vector<FeedbackVertex> found;
    for (const auto& p : prims) {
        for (const auto& v : p.vertices) {
            if (std::fabs(v.z - z) > eps || std::fabs(radiusAbout(v, cx, cy) - radius) > eps)
                continue;
            const bool seen = std::any_of(found.begin(), found.end(), [&](const FeedbackVertex& f) {
                return std::fabs(f.x - v.x) < eps && std::fabs(f.y - v.y) < eps;
            });
            if (!seen) found.push_back(v);
        }
    }
    return found.size();
}

// Only the exact value 1 selects offscreen drawing; an unset variable or another value means a
// window.
bool testingOffscreen() {
    const char* wanted = std::getenv("KIVO_TEST_OFFSCREEN");
    return wanted && std::string(wanted) == "1";
}

// Asks about the target the environment chose, for tests that call setupStage themselves and so
// miss the checks in setupTestStage.
bool stageReady() { return testingOffscreen() ? stageDrawsOffscreen() : stageHasWindow(); }

// Sets up a stage on a light background, offscreen or in a window, and throws if there is none, so
// that a test stops here instead of calling GL without a context.
void setupTestStage(bool textured, int groundKind, int materialSet) {
    if (testingOffscreen()) {
        useOffscreenRendering(true);
        setupStage("kivo test", textured, true, groundKind, materialSet);
        if (!stageDrawsOffscreen()) throw std::runtime_error("no offscreen frame (see kivo: line)");
        return;
    }
    // Static because the callback captures nothing, as GLFW's plain function pointer demands, and
    // because GLFW keeps calling it after this function returns. Messages add up over all set-ups
    // in the process.
    static std::string errors;
    glfwSetErrorCallback(
        [](int code, const char* text) { errors += std::to_string(code) + ": " + text + "; "; });
    // The shared test display is only briefly out of reach at times (busy with other test
    // processes connecting and leaving), so the fixture asks more than once; setupStage's
    // own glfwInit then finds the library ready. The programs' behaviour without a display
    // is tested as whole programs.
    for (int attempt = 0; attempt < 5 && !glfwInit(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    setupStage("kivo test", textured, true, groundKind, materialSet);
    if (!stageWindow)
        throw std::runtime_error("no window (" + errors + "); run GL tests under Xvfb");
}

// Here y counts from the bottom row, as GL does, unlike the top-first images of
// backBufferRgbTopFirst. The read buffer stays set afterwards, and GlState records it, so a state
// comparison around this call can show a change.
Rgb pixelAt(int x, int y) {
    unsigned char px[4] = {0, 0, 0, 0};
    glReadBuffer(drawnColourBuffer());
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2]};
}

// Reads the texture currently bound to GL_TEXTURE_2D. With four bytes to a pixel, each row is a
// multiple of four bytes, so the default pack alignment adds no padding.
std::vector<unsigned char> levelZeroRgba() {
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) *
                                      4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::vector<unsigned char> backBufferRgbTopFirst(int width, int height) {
    const auto row = static_cast<std::size_t>(width) * 3;
    std::vector<unsigned char> rows(row * static_cast<std::size_t>(height));
    std::vector<unsigned char> topFirst(rows.size());
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // The default alignment pads rows to a multiple of four bytes. At a width of 5, a row of 15
    // bytes would take 16, shifting the rows after it and writing past the end of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(drawnColourBuffer());
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    glPopClientAttrib();
    // GL returns the bottom row first. For a height of 600, row 0 of the result comes from row 599
    // and the last from row 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row), row,
                    topFirst.begin() + static_cast<std::ptrdiff_t>(y * row));
    return topFirst;
}

// Uses the matrices and viewport of the moment, so it must be called while the view that drew the
// frame is still in place. The result has its origin at the bottom left; callers working with
// top-first images must flip y.
void projectToWindow(double x, double y, double z, double& wx, double& wy) {
    GLdouble model[16], proj[16];
    GLint view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    GLdouble wz = 0;
    gluProject(x, y, z, model, proj, view, &wx, &wy, &wz);
}

// GLFW's native access (glfw3native.h would want the XRandR headers as well).
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

unsigned long stageX11Window() { return glfwGetX11Window(stageWindow); }

// Looks only among the direct children of the root, where a top-level window sits as long as no
// window manager puts it inside a frame of its own.
bool x11WindowExists(unsigned long window) {
    // The server handles one connection's requests in order. Asking over GLFW's own connection
    // means that a window GLFW has already asked to destroy is gone by the time of the query.
    Display* display = glfwGetX11Display();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned i = 0; i < count; ++i)
        found = found || children[i] == window;
    // Xlib allocates the list of children and leaves it to the caller to free.
    XFree(children);
    return found;
}

// Takes a snapshot of GL state as three plain lists. The values carry no names, so their order
// alone tells what they are: in numbers the matrices fill entries 0 to 47, three colours 48 to 59,
// and the line width is entry 60. New state must be read at the same place in each snapshot, which
// holds as long as this function alone fills them.
GlState GlState::now() {
    GlState s;
    for (GLenum matrix : {GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX}) {
        GLfloat m[16];
        glGetFloatv(matrix, m);
        s.numbers.insert(s.numbers.end(), m, m + 16);
    }
    for (GLenum name : {GL_CURRENT_COLOR, GL_FOG_COLOR, GL_LIGHT_MODEL_AMBIENT}) {
        GLfloat four[4];
        glGetFloatv(name, four);
        s.numbers.insert(s.numbers.end(), four, four + 4);
    }
    GLfloat single = 0;
    for (GLenum name : {GL_LINE_WIDTH, GL_FOG_DENSITY, GL_POINT_SIZE}) {
        glGetFloatv(name, &single);
        s.numbers.push_back(single);
    }
    GLdouble plane[4];
    // GL stores the plane in eye coordinates, fixed when it was set, so later changes to the
    // modelview matrix do not alter these numbers.
    glGetClipPlane(GL_CLIP_PLANE0, plane);
    s.numbers.insert(s.numbers.end(), plane, plane + 4);
    for (GLenum name :
         {GL_MATRIX_MODE, GL_TEXTURE_BINDING_2D, GL_BLEND_SRC, GL_BLEND_DST, GL_SHADE_MODEL,
          GL_DEPTH_FUNC, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_STRIDE, GL_UNPACK_ALIGNMENT,
          GL_FRONT_FACE, GL_RENDER_MODE, GL_DRAW_BUFFER, GL_READ_BUFFER, GL_FRAMEBUFFER_BINDING,
          GL_ACTIVE_TEXTURE, GL_DEPTH_WRITEMASK,
          // A push left behind keeps every matrix's value but overflows its stack a few
          // frames later.
          GL_MODELVIEW_STACK_DEPTH, GL_PROJECTION_STACK_DEPTH, GL_TEXTURE_STACK_DEPTH,
          GL_ATTRIB_STACK_DEPTH, GL_CLIENT_ATTRIB_STACK_DEPTH, GL_NAME_STACK_DEPTH}) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        s.integers.push_back(value);
    }
    // The polygon mode has two values, one for front and one for back faces, so it cannot go
    // through the single-value loop above.
    GLint quad[4], modes[2], scissor[4];
    glGetIntegerv(GL_VIEWPORT, quad);
    glGetIntegerv(GL_POLYGON_MODE, modes);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    s.integers.insert(s.integers.end(), quad, quad + 4);
    s.integers.insert(s.integers.end(), modes, modes + 2);
    s.integers.insert(s.integers.end(), scissor, scissor + 4);
    for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_DEPTH_TEST, GL_TEXTURE_2D, GL_FOG, GL_BLEND,
                       GL_CLIP_PLANE0, GL_CULL_FACE, GL_COLOR_MATERIAL, GL_NORMALIZE,
                       GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_POLYGON_OFFSET_FILL, GL_LINE_SMOOTH,
                       GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY})
        s.enabled.push_back(glIsEnabled(cap));
    return s;
}
