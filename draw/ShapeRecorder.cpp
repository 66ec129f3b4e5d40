#include "draw/ShapeRecorder.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeCapture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kivo {

RecordingChoices recordingChoices;

namespace recorder {

namespace {

// Column-major 4 x 4, as GL keeps it; built from the same float arguments GL would get.
struct Matrix {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    void translate(double x, double y, double z) {
        for (int r = 0; r < 4; ++r)
            m[12 + r] += m[r] * x + m[4 + r] * y + m[8 + r] * z;
    }
    void scale(double x, double y, double z) {
        for (int r = 0; r < 4; ++r)
            m[r] *= x, m[4 + r] *= y, m[8 + r] *= z;
    }
    void apply(const double in[3], double out[3]) const {
        for (int r = 0; r < 3; ++r)
            out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
    }
    // A normal goes through the inverse transpose of the upper 3 x 3: the cofactor matrix,
    // divided by the determinant; only the determinant's sign matters before normalising.
    void applyToNormal(const double in[3], double out[3]) const {
        auto at = [this](int r, int c) { return m[4 * c + r]; };
        auto cofactor = [&](int r, int c) {
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            return at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
        };
        const double det =
            at(0, 0) * cofactor(0, 0) + at(0, 1) * cofactor(0, 1) + at(0, 2) * cofactor(0, 2);
        const double sign = det < 0 ? -1.0 : 1.0;
        for (int r = 0; r < 3; ++r)
            out[r] =
                sign * (cofactor(r, 0) * in[0] + cofactor(r, 1) * in[1] + cofactor(r, 2) * in[2]);
    }
};

float f(double v) { return static_cast<float>(v); }

// A vertex as it goes into the list: texture coordinates, normal and position already
// transformed.
struct Corner {
    float tex[2], norm[3], at[3];
};

// A primitive of a baked shape with the texture and colour it was asked under.
struct Primitive {
    unsigned mode;
    bool textured, coloured;
    int texture;
    float colour[4];
    std::vector<Corner> corners;
    bool turnedRound = false; // written with every facet's winding reversed
};

struct State {
    bool inShape = false;
    bool bake = false;
    std::vector<Matrix> modelView{Matrix{}};
    double texScale[2] = {1, 1}, texShiftT = 0;
    // Wanted by the builder, and last recorded into the list (baking only).
    int wantedTexture = 0, recordedTexture = 0;
    bool textureWanted = false, textureRecorded = false;
    float wantedColour[4] = {1, 1, 1, 1}, recordedColour[4] = {1, 1, 1, 1};
    bool colourWanted = false, colourRecorded = false;
    bool fillRecorded = false;
    // The mode of the primitives recorded since the last command that is not a vertex
    // attribute; 0 when there are none.
    unsigned runMode = 0;
    double tex[2] = {0, 0}, norm[3] = {0, 0, 1};
    ShapeBounds bounds;
    // What the capture needs of each primitive, whether baking or not: the texture last
    // bound and the colour last set while recording the shape.
    ShapeCapture* capture = nullptr;
    int boundTexture = 0;
    float currentColour[4] = {1, 1, 1, 1};
    // Baking keeps the shape's primitives here and writes them into the list at its end.
    bool opaque = false;
    bool orientFacets = false;
    bool imageLists = false;
    bool grouped = false; // written as triangles gathered by texture
    std::vector<Primitive> primitives;
    std::vector<ImageRun> imageRuns;
};
State state;

// The last shape's primitives and image runs, until writeImageRuns writes the runs' lists.
struct PendingRuns {
    std::vector<Primitive> primitives;
    std::vector<ImageRun> runs;
    bool grouped = false; // as triangles gathered by texture, else primitive by primitive
} pending;

void grow(ShapeBounds& b, const double p[3]) {
    for (int i = 0; i < 3; ++i) {
        b.low[i] = b.known ? std::min(b.low[i], p[i]) : p[i];
        b.high[i] = b.known ? std::max(b.high[i], p[i]) : p[i];
    }
    b.reachAroundZ = std::max(b.reachAroundZ, std::hypot(p[0], p[1]));
    b.known = true;
}

bool sameColour(const float a[4], const float b[4]) { return std::equal(a, a + 4, b); }

// Records the texture and colour the builder asked for, where they differ from the list's.
void recordWantedState() {
    if (state.textureWanted &&
        (!state.textureRecorded || state.recordedTexture != state.wantedTexture)) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(state.wantedTexture));
        state.recordedTexture = state.wantedTexture;
        state.textureRecorded = true;
        state.runMode = 0;
    }
    if (state.colourWanted &&
        (!state.colourRecorded || !sameColour(state.recordedColour, state.wantedColour))) {
        glColor4fv(state.wantedColour);
        std::copy(state.wantedColour, state.wantedColour + 4, state.recordedColour);
        state.colourRecorded = true;
    }
}

// Records a model-view selection between primitives of different modes that nothing else
// separates.
void separateRun(unsigned mode) {
    // Mesa (22.3) joins the primitives of a list that no state command separates into one
    // draw. Replayed in GL_SELECT or GL_FEEDBACK mode, such a draw keeps only the first
    // primitive's mode when its primitives differ: what follows a strip's fan is dropped, or
    // the process crashes. Shapes meet such runs wherever a strip is followed by quads with
    // nothing between (a gear's hub rings and walls), and baked shapes record so few state
    // commands that they meet them everywhere (always where a material set has no images,
    // which records a single binding). A model-view selection, which the parts' draw has made
    // already, costs next to nothing and separates the runs; primitives of one mode still
    // join. Unbaked shapes may issue state commands of their own between primitives, so for
    // them this only ever adds a harmless command.
    if (state.inShape) {
        if (state.runMode != 0 && state.runMode != mode) glMatrixMode(GL_MODELVIEW);
        state.runMode = mode;
    }
}

// The triangles GL cuts a primitive of this mode into, as indices into its vertices; false
// for modes that are not made of triangles.
bool triangleCorners(unsigned mode, std::size_t count, std::vector<std::size_t>& out) {
    out.clear();
    switch (mode) {
    case GL_TRIANGLES:
        for (std::size_t i = 0; i + 2 < count; i += 3)
            out.insert(out.end(), {i, i + 1, i + 2});
        return true;
    case GL_TRIANGLE_STRIP: // every other triangle turned back, as GL keeps a strip's facing
        for (std::size_t i = 0; i + 2 < count; ++i)
            if (i % 2)
                out.insert(out.end(), {i + 1, i, i + 2});
            else
                out.insert(out.end(), {i, i + 1, i + 2});
        return true;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        for (std::size_t i = 1; i + 1 < count; ++i)
            out.insert(out.end(), {0, i, i + 1});
        return true;
    case GL_QUADS:
        for (std::size_t i = 0; i + 3 < count; i += 4)
            out.insert(out.end(), {i, i + 1, i + 3, i + 1, i + 2, i + 3});
        return true;
    case GL_QUAD_STRIP:
        for (std::size_t i = 0; i + 3 < count; i += 2)
            out.insert(out.end(), {i, i + 1, i + 3, i, i + 3, i + 2});
        return true;
    default:
        return false;
    }
}

// How a primitive's facets wind against their normals: +1 all counter-clockwise seen from
// the side the normals point to, -1 all clockwise, 0 some each way. Facets of (almost) no
// area, such as a sphere's at its poles, face no way and count for neither.
int windingAgainstNormals(const Primitive& p) {
    std::vector<std::size_t> corners;
    triangleCorners(p.mode, p.corners.size(), corners);
    bool along = false, against = false;
    for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
        const Corner& a = p.corners[corners[i]];
        const Corner& b = p.corners[corners[i + 1]];
        const Corner& c = p.corners[corners[i + 2]];
        double u[3], v[3], n[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = double(b.at[k]) - a.at[k];
            v[k] = double(c.at[k]) - a.at[k];
            n[k] = double(a.norm[k]) + b.norm[k] + c.norm[k];
        }
        const double cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                 u[0] * v[1] - u[1] * v[0]};
        // Against the longest side squared: a sliver with one side of no length has no area
        // however long its other sides are.
        double w[3] = {v[0] - u[0], v[1] - u[1], v[2] - u[2]};
        double longest = 0;
        for (const double* side : {u, v, w})
            longest = std::max(longest, side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
        const double area =
            std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
        if (area <= 1e-6 * longest) continue;
        const double dot = cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2];
        along = along || dot > 0;
        against = against || dot < 0;
    }
    return along && against ? 0 : against ? -1 : 1;
}

// The primitive's corners in the order that reverses every facet's winding and keeps its
// triangles: a strip starts with its first corner twice (a facet of no area), which moves
// every later facet to the other parity; fans and polygons keep their centre.
std::vector<Corner> turnedRound(const Primitive& p) {
    std::vector<Corner> out = p.corners;
    switch (p.mode) {
    case GL_TRIANGLE_STRIP:
        if (!out.empty()) out.insert(out.begin(), out.front());
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        if (out.size() > 2) std::reverse(out.begin() + 1, out.end());
        break;
    case GL_TRIANGLES:
        for (std::size_t i = 0; i + 2 < out.size(); i += 3)
            std::swap(out[i + 1], out[i + 2]);
        break;
    case GL_QUADS:
        for (std::size_t i = 0; i + 3 < out.size(); i += 4)
            std::swap(out[i + 1], out[i + 3]);
        break;
    case GL_QUAD_STRIP:
        for (std::size_t i = 0; i + 1 < out.size(); i += 2)
            std::swap(out[i], out[i + 1]);
        break;
    default:
        break;
    }
    return out;
}

// Turns round the primitives that wind against their normals; false if one winds both ways.
bool orientFacets() {
    bool outward = true;
    for (Primitive& p : state.primitives) {
        const int winding = windingAgainstNormals(p);
        p.turnedRound = winding < 0;
        outward = outward && winding != 0;
    }
    return outward;
}

void sendCorner(const Corner& c) {
    glTexCoord2fv(c.tex);
    glNormal3fv(c.norm);
    glVertex3fv(c.at);
}

void bindRecorded(int texture) {
    if (state.textureRecorded && state.recordedTexture == texture) return;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    state.recordedTexture = texture;
    state.textureRecorded = true;
    state.runMode = 0;
}

void sendPrimitive(const Primitive& p) {
    glBegin(p.mode);
    for (const Corner& c : p.turnedRound ? turnedRound(p) : p.corners)
        sendCorner(c);
    glEnd();
}

// The shape's primitives in the order they were given, each under its own texture and colour.
void writeInOrder() {
    for (const Primitive& p : state.primitives) {
        if (p.textured) bindRecorded(p.texture);
        if (p.coloured && (!state.colourRecorded || !sameColour(state.recordedColour, p.colour))) {
            glColor4fv(p.colour);
            std::copy(p.colour, p.colour + 4, state.recordedColour);
            state.colourRecorded = true;
        }
        separateRun(p.mode);
        sendPrimitive(p);
    }
}

// One texture's primitives of `primitives` as they were given: each with its colour if it has
// one, and runs of different modes separated as separateRun does.
void writeInOrderOf(const std::vector<Primitive>& primitives, int texture) {
    unsigned runMode = 0;
    const float* colour = nullptr;
    for (const Primitive& p : primitives) {
        if (!p.textured || p.texture != texture) continue;
        if (p.coloured && (!colour || !sameColour(colour, p.colour))) {
            glColor4fv(p.colour);
            colour = p.colour;
        }
        if (runMode != 0 && runMode != p.mode) glMatrixMode(GL_MODELVIEW);
        runMode = p.mode;
        sendPrimitive(p);
    }
}

// Whether an opaque shape drawn texture after texture may put each texture's primitives in
// a list of its own: every primitive textured, each texture's primitives one after another,
// and all with a colour or none (none take the colour current when the part is drawn).
bool canSplitInOrder() {
    if (!state.imageLists || !state.opaque || state.primitives.empty()) return false;
    std::vector<int> seen;
    for (std::size_t i = 0; i < state.primitives.size(); ++i) {
        const Primitive& p = state.primitives[i];
        if (!p.textured || p.coloured != state.primitives.front().coloured) return false;
        if (i > 0 && state.primitives[i - 1].texture == p.texture) continue;
        if (std::find(seen.begin(), seen.end(), p.texture) != seen.end()) return false;
        seen.push_back(p.texture);
    }
    return true;
}

// Binds `texture` in the shape's list and calls a new list, which writeImageRuns fills with
// the texture's facets once the shape's list is closed.
void callNewImageRun(int texture) {
    bindRecorded(texture);
    const ImageRun run{texture, takeExtraListId()};
    glCallList(static_cast<GLuint>(run.list));
    state.runMode = 0;
    state.imageRuns.push_back(run);
}

// The shape's list binds each texture and calls the list of its primitives.
void writeSplitInOrder() {
    for (std::size_t i = 0; i < state.primitives.size(); ++i) {
        const int texture = state.primitives[i].texture;
        if (i == 0 || state.primitives[i - 1].texture != texture) callNewImageRun(texture);
    }
}

// Whether the primitives may be written as triangles gathered by texture: an opaque shape
// of facets only, all with a colour or none (a colour is then given per vertex), and any
// untextured ones before the first binding (they draw with the caller's texture).
bool canGroup() {
    if (!state.opaque || !recordingChoices.groupedByTexture || state.primitives.empty())
        return false;
    // Textures already drawn one after another gain nothing, and strips hold fewer vertices.
    std::size_t switches = 0, textures = 0;
    for (std::size_t i = 0; i < state.primitives.size(); ++i) {
        const Primitive& p = state.primitives[i];
        bool seen = false;
        for (std::size_t k = 0; k < i && !seen; ++k)
            seen = state.primitives[k].textured == p.textured &&
                   state.primitives[k].texture == p.texture;
        textures += !seen;
        switches += i > 0 && (state.primitives[i - 1].textured != p.textured ||
                              state.primitives[i - 1].texture != p.texture);
    }
    if (switches + 1 <= textures) return false;
    std::vector<std::size_t> unused;
    bool seenTextured = false;
    for (const Primitive& p : state.primitives) {
        if (!triangleCorners(p.mode, 0, unused)) return false;
        if (p.coloured != state.primitives.front().coloured) return false;
        if (!p.textured && seenTextured) return false;
        seenTextured = seenTextured || p.textured;
    }
    return true;
}

// One texture's facets (or the untextured ones) of `primitives` as one run of triangles.
void writeRun(const std::vector<Primitive>& primitives, bool textured, int texture) {
    std::vector<std::size_t> corners;
    glBegin(GL_TRIANGLES);
    for (const Primitive& p : primitives) {
        if (p.textured != textured || (textured && p.texture != texture)) continue;
        triangleCorners(p.mode, p.corners.size(), corners);
        if (p.turnedRound)
            for (std::size_t i = 0; i + 2 < corners.size(); i += 3)
                std::swap(corners[i + 1], corners[i + 2]);
        for (std::size_t i : corners) {
            if (p.coloured) glColor4fv(p.colour);
            sendCorner(p.corners[i]);
        }
    }
    glEnd();
}

// Each texture's facets as one run of triangles, the textures in the order they were first
// asked for: a texture binding is what makes Mesa start a new draw, each costing about as
// much as a small part's vertices. With image lists, each run goes into a list of its own
// (every facet textured: untextured ones would draw with whatever texture was bound).
void writeGrouped() {
    std::vector<std::pair<bool, int>> order; // (textured, texture), first use first
    for (const Primitive& p : state.primitives) {
        const std::pair<bool, int> key{p.textured, p.texture * p.textured};
        if (std::find(order.begin(), order.end(), key) == order.end()) order.push_back(key);
    }
    const bool split = state.imageLists && std::all_of(order.begin(), order.end(),
                                                       [](const auto& key) { return key.first; });
    state.grouped = true;
    for (const auto& [textured, texture] : order) {
        if (split) {
            callNewImageRun(texture);
            continue;
        }
        if (textured) bindRecorded(texture);
        writeRun(state.primitives, textured, texture);
    }
}

} // namespace

void beginShape(bool bake, bool opaque, ShapeCapture* capture, bool orientFacets, bool imageLists) {
    state = State{};
    state.imageLists = imageLists;
    state.inShape = true;
    state.bake = bake;
    state.opaque = opaque;
    state.capture = capture;
    state.orientFacets = orientFacets;
}

RecordedShape endShape() {
    RecordedShape shape;
    if (state.bake) {
        shape.facesOutward = state.orientFacets && orientFacets();
        if (canGroup())
            writeGrouped();
        else if (canSplitInOrder())
            writeSplitInOrder();
        else
            writeInOrder();
        recordWantedState(); // the list leaves the texture and colour as asked
    }
    shape.bounds = state.bounds;
    shape.imageRuns = state.imageRuns;
    pending = {};
    if (!state.imageRuns.empty())
        pending = {std::move(state.primitives), state.imageRuns, state.grouped};
    state = State{};
    return shape;
}

void writeImageRuns() {
    for (const ImageRun& run : pending.runs) {
        glNewList(static_cast<GLuint>(run.list), GL_COMPILE);
        if (pending.grouped)
            writeRun(pending.primitives, true, run.texture);
        else
            writeInOrderOf(pending.primitives, run.texture);
        glEndList();
    }
    pending = {};
}

bool baking() { return state.bake; }

int textureFor(int id) {
    return state.inShape && recordingChoices.sharedImageBinding ? sameImageTexture(id) : id;
}

void pushMatrix() {
    state.modelView.push_back(state.modelView.back());
    if (!state.bake) glPushMatrix();
}

void popMatrix() {
    if (state.modelView.size() > 1) state.modelView.pop_back();
    if (!state.bake) glPopMatrix();
}

void translate(double x, double y, double z) {
    state.modelView.back().translate(f(x), f(y), f(z));
    if (!state.bake) glTranslatef(f(x), f(y), f(z));
}

void scale(double x, double y, double z) {
    state.modelView.back().scale(f(x), f(y), f(z));
    if (!state.bake) glScalef(f(x), f(y), f(z));
}

void textureTransform(double sx, double sy, double ty) {
    state.texScale[0] = f(sx), state.texScale[1] = f(sy), state.texShiftT = f(ty);
    if (state.bake) return;
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0.0f, f(ty), 0.0f);
    glScalef(f(sx), f(sy), 1.0f);
    glMatrixMode(GL_MODELVIEW);
}

void bindTexture(int id) {
    state.boundTexture = id;
    if (!state.bake) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id));
        return;
    }
    state.wantedTexture = id;
    state.textureWanted = true;
}

void colour(float r, float g, float b, float a) {
    const float wanted[4] = {r, g, b, a};
    std::copy(wanted, wanted + 4, state.currentColour);
    if (!state.bake) {
        glColor4f(r, g, b, a);
        return;
    }
    const float c[4] = {r, g, b, a};
    std::copy(c, c + 4, state.wantedColour);
    state.colourWanted = true;
}

void fillTextured() {
    if (state.bake && state.fillRecorded) return;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    state.fillRecorded = state.bake;
    state.runMode = 0;
}

void begin(unsigned mode) {
    if (state.capture) state.capture->begin(mode, state.boundTexture, state.currentColour);
    if (state.bake) {
        const float* c = state.wantedColour;
        state.primitives.push_back({mode,
                                    state.textureWanted,
                                    state.colourWanted,
                                    state.wantedTexture,
                                    {c[0], c[1], c[2], c[3]},
                                    {}});
        return;
    }
    separateRun(mode);
    glBegin(mode);
}

// Kept unbaked too, for the capture.
void texCoord(double s, double t) {
    state.tex[0] = f(s), state.tex[1] = f(t);
    if (!state.bake) glTexCoord2f(f(s), f(t));
}

void normal(double x, double y, double z) {
    state.norm[0] = f(x), state.norm[1] = f(y), state.norm[2] = f(z);
    if (!state.bake) glNormal3f(f(x), f(y), f(z));
}

namespace {
// The vertex as the list draws it, in the shape's frame: the texture transform applied
// and the normal turned with the model-view and made unit length, as GL_NORMALIZE does.
void captureVertex(const double at[3]) {
    CapturedVertex v;
    double n[3];
    state.modelView.back().applyToNormal(state.norm, n);
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0)
        n[0] /= length, n[1] /= length, n[2] /= length;
    else
        n[0] = 0, n[1] = 0, n[2] = 1; // a normal of no length lights nothing: any will do
    for (int i = 0; i < 3; ++i)
        v.position[i] = f(at[i]), v.normal[i] = f(n[i]);
    v.texCoord[0] = f(state.texScale[0] * state.tex[0]);
    v.texCoord[1] = f(state.texScale[1] * state.tex[1] + state.texShiftT);
    state.capture->vertex(v);
}
} // namespace

void vertex(double x, double y, double z) {
    const double in[3] = {f(x), f(y), f(z)};
    double at[3];
    state.modelView.back().apply(in, at);
    if (state.inShape) grow(state.bounds, at);
    if (state.capture) captureVertex(at);
    if (!state.bake) {
        glVertex3f(f(x), f(y), f(z));
        return;
    }
    double n[3];
    state.modelView.back().applyToNormal(state.norm, n);
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0) n[0] /= length, n[1] /= length, n[2] /= length;
    if (state.primitives.empty()) return; // a vertex outside begin .. end draws nothing
    state.primitives.back().corners.push_back(
        {{f(state.texScale[0] * state.tex[0]),
          f(state.texScale[1] * state.tex[1] + state.texShiftT)},
         {f(n[0]), f(n[1]), f(n[2])},
         {f(at[0]), f(at[1]), f(at[2])}});
}

void end() {
    if (state.capture) state.capture->end();
    if (!state.bake) glEnd();
}

} // namespace recorder

} // namespace kivo
