/*
 * Keeps the settings the shape builders share and passes texture calls on to the recorder. Two
 * tables keyed by texture id are filled by the note functions and read by the lookups until
 * forgetTextures empties both. The common scale is read when a transform is set, so
 * setTextureScale has to come first.
 */
#include "draw/DrawState.h"

#include "draw/ShapeRecorder.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace kivo {

bool cartoonStyle = false;
bool texturedStyle = true;
bool darkBackground = false;

bool stageSetUpCalled = false;
bool cullClosedParts = false;
int segmentCount = 32;
double textureScale = 1.0;
int nextListId = 0;

int bodyTexture = 0;
int roundTexture = 0;
int subgearTexture = 0;
int gearTexture = 0;

int takeListId() { return ++nextListId; }

// The value is returned before the step down, so the first call gives 16777216 and the next
// 16777215.
int takeExtraListId() {
    static int nextExtra = 1 << 24;
    return nextExtra--;
}

void bindTexture(int id) { recorder::bindTexture(id); }

void setTextureScale(double scale) { textureScale = scale; }

void setTextureTransform(double sx, double sy, double ty) {
    recorder::textureTransform(sx * textureScale, sy * textureScale, ty);
}

namespace {
std::map<int, bool>& opacity() {
    static std::map<int, bool> table;
    return table;
}
std::map<int, int>& sameImages() {
    static std::map<int, int> table;
    return table;
}
} // namespace

void noteTextureOpacity(int id, bool opaque) { opacity()[id] = opaque; }

bool isOpaqueTexture(int id) {
    if (id == -1) return true;
    const auto found = opacity().find(id);
    return found != opacity().end() && found->second;
}

namespace {
int generation = 0;
} // namespace

int textureGeneration() { return generation; }

void forgetTextures() {
    ++generation;
    opacity().clear();
    sameImages().clear();
}

void noteSameImage(int id, int sameAs) { sameImages()[id] = sameAs; }

// Follows one link only: with 7 noted as 5 and 5 as 3, asking for 7 gives 5.
int sameImageTexture(int id) {
    const auto found = sameImages().find(id);
    return found == sameImages().end() ? id : found->second;
}

// 2.5 gives 3; 0.2 rounds to 0 and is raised to 1, so a surface keeps at least one whole image.
int repeatCount(double x) {
    const float rounded = std::round(static_cast<float>(x));
    return rounded < 1.0f ? 1 : static_cast<int>(rounded);
}

// Radius 1 with tiles 2 wide comes to about 3.14, hence 3 repeats.
int repeatsAround(double radius, double tileSize) {
    return repeatCount(static_cast<float>(6.283185307179586 * radius / tileSize));
}

// glibc's rand() reaches RAND_MAX (2^31 - 1), not 32767: scaling by RAND_MAX keeps both
// ends of the range reachable and nothing beyond them.
float randomBetween(float low, float high) {
    return low + static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX) * (high - low);
}

} // namespace kivo
