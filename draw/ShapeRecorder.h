#pragma once

#include <vector>

namespace kivo {

class ShapeCapture;

// How this library's own parts and floor are recorded into display lists. Every choice
// draws the same triangles with the same attributes; they differ in how many commands a
// list holds and which state it touches. All are on by default; the frame benchmark turns
// them off one by one to measure each.
struct RecordingChoices {
    bool strips = true;              // one strip per cone side and sphere band, not one per facet
    bool oneFloorPrimitive = true;   // the floor as one primitive, not 400 tile-list calls
    bool opaqueWithoutBlend = true;  // lists of opaque parts switch blending off around them
    bool sharedImageBinding = true;  // caps bind the body texture when both hold one image
    bool bakedTransforms = true;     // transforms applied to the vertices while recording
    bool clipOnlyAcrossFloor = true; // a device entirely on the kept side is drawn unclipped
    // Baked opaque shapes give their facets as triangles, gathered by texture, with their
    // colours per vertex: a list binds each of its images once and draws each as one run.
    bool groupedByTexture = true;
    // Closed opaque parts are drawn on screen with the faces turned away from the eye culled:
    // behind their own front faces they are never seen, yet each is rasterized and
    // depth-tested. Lists are unchanged; only the frame step's passes cull.
    bool cullClosedSolids = true;
    // A baked opaque shape's images (grouped, or already drawn one after another) are written
    // each into a list of its own, which the shape's list binds and calls in turn; on screen
    // a device then draws one image's facets of all its parts before the next image's
    // (drawPartsByImage), instead of binding every image once per part.
    bool drawnByImage = true;
};
extern RecordingChoices recordingChoices;

// The box that holds every vertex a recorded shape emits, in the shape's own frame.
struct ShapeBounds {
    bool known = false;
    double low[3] = {0, 0, 0};
    double high[3] = {0, 0, 0};
    // The farthest any vertex lies from the shape's z axis (0: not known): a gear's circle,
    // which holds it however it turns, where its box would reach past its teeth.
    double reachAroundZ = 0;
};

// Every command the solids and this library's shape builders issue goes through here. Outside
// a part's recording each call is the GL call of the same name. While a part of this library
// is recorded (beginShape .. endShape) the matrices are also followed on the processor, so
// that the shape's bounds are known; with baking on, the model-view and texture matrices are
// applied to the vertices here instead of being recorded, and a texture or colour is recorded
// only when it changes.
namespace recorder {

// `opaque`: nothing of the shape blends, so its facets may be drawn in another order (each
// is depth-tested against the others alike). With `capture`, every primitive of the shape is
// also handed to it as triangles in the shape's frame (the export keeps them); the list is
// recorded as without it. With `orientFacets` (baking only), a primitive whose facets all
// wind against their normals is written turned round: GL tells front from back by winding
// alone, and the solids wind some faces either way.
// With `imageLists` (the shape's list compiled, not executed), an opaque baked shape
// puts each texture's facets into a list of its own (see RecordedShape::imageRuns).
void beginShape(bool bake, bool opaque = false, ShapeCapture* capture = nullptr,
                bool orientFacets = false, bool imageLists = false);
// One texture's facets of a shape, in a list of their own that binds nothing.
struct ImageRun {
    int texture = 0;
    int list = 0;
};
// What recording a shape learnt of it.
struct RecordedShape {
    ShapeBounds bounds;
    // Every facet of the list winds counter-clockwise seen from the side its normals point
    // to (facets of no area aside): on a closed surface with outward normals, the faces
    // turned away from the eye are then the ones GL sees wound clockwise.
    bool facesOutward = false;
    // The shape's facets texture by texture, when written so: the shape's list binds each
    // texture and calls its run's list. The runs' lists are written by writeImageRuns, once
    // the shape's own list is closed (a list cannot be opened inside another).
    std::vector<ImageRun> imageRuns;
};
RecordedShape endShape();
void writeImageRuns();
bool baking();
// The texture a surface of the shape being recorded binds for `id`: the body texture in
// place of another object made from the same image, when that choice is on.
int textureFor(int id);

void pushMatrix();
void popMatrix();
void translate(double x, double y, double z);
void scale(double x, double y, double z);
// Texture matrix: (s, t) -> (sx * s, sy * t + ty), the factors already final.
void textureTransform(double sx, double sy, double ty);
void bindTexture(int id);
void colour(float r, float g, float b, float a);
// Polygon mode fill and texturing on, as every textured solid starts.
void fillTextured();

void begin(unsigned mode);
void texCoord(double s, double t);
void normal(double x, double y, double z);
void vertex(double x, double y, double z);
void end();

} // namespace recorder

} // namespace kivo
