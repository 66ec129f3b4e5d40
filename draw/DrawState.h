#pragma once

namespace kivo {

// Drawing state shared by every shape builder. Shapes are recorded into display
// lists once, so these values only matter at the moment a primitive is recorded.

// Render style, fixed by the stage set-up before any part is built.
extern bool cartoonStyle;   // untextured, flat-shaded, outlined in black
extern bool texturedStyle;  // textures, blending, fog; always !cartoonStyle
extern bool darkBackground; // black instead of white clear and fog colour

// setupStage has run, with or without a window. Parts built after a set-up that found no
// window have no context either, but that failure has been reported already.
extern bool stageSetUpCalled;

// The frame step's passes on screen: parts that are closed opaque solids skip the faces
// turned away from the eye (hidden behind their own front faces). Off everywhere else, so
// feedback and selection read every face of a list.
extern bool cullClosedParts;

extern int segmentCount;    // facets around every round primitive (initially 32)
extern double textureScale; // common factor of both texture-space scales (initially 1.0)
extern int nextListId;      // last display-list id handed out (initially 0)

// Material texture ids: 0 until loaded, -1 for an image that could not be read.
// The colour a surface whose material image is missing (texture id -1) shows, instead of
// white on a white floor: a warm orange that says "no image here" at a glance.
constexpr float missingImageColour[3] = {0.9f, 0.55f, 0.2f};
extern int bodyTexture;    // surfaces of parts
extern int roundTexture;   // cylinder caps
extern int subgearTexture; // a gear's hub rings
extern int gearTexture;    // a gear's toothed faces

// Hands out the next display-list id.
int takeListId();
// Hands out an id for a list a part keeps besides its shape's (its shape in less detail, its
// images' facets), counting down from 2^24: the shapes' own ids stay consecutive, and the
// ids glGenLists hands out (past the highest in use) never meet one of these.
int takeExtraListId();

// Binds a texture id as stored, -1 included (that draws the surface untextured).
void bindTexture(int id);
void setTextureScale(double scale);
// Loads the texture matrix so that (s, t) maps to (sx*k*s, sy*k*t + ty), k = textureScale.
// Leaves the model-view matrix current.
void setTextureTransform(double sx, double sy, double ty);

// What the texture loader learnt about its texture objects: whether an image is wholly
// opaque, and which object already holds the same image (same file, same filters).
void noteTextureOpacity(int id, bool opaque);
bool isOpaqueTexture(int id); // -1 (no image) is opaque; an id never noted is not
void noteSameImage(int id, int sameAs);
int sameImageTexture(int id); // the first object made from id's image; id itself if none
// Forgets what was noted of texture objects: they went with their GL context, and a new
// context hands out the same names again.
void forgetTextures();
// Counts forgetTextures calls: texture ids kept from an earlier count name nothing now.
int textureGeneration();

// Nearest whole number of repeats (halves away from zero, taken in float), at least 1.
int repeatCount(double x);
// Whole number of tiles of width tileSize around a circle of the given radius, at least 1.
int repeatsAround(double radius, double tileSize);
// A pseudo-random value in [low, high] from the runtime's unseeded rand().
float randomBetween(float low, float high);

} // namespace kivo
