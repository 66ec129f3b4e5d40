#include "draw/DrawState.h"

#include "draw/Gl.h"

#include <cmath>
#include <cstdlib>

namespace kivo {

bool cartoonStyle = false;
bool texturedStyle = true;
bool darkBackground = false;

bool stageSetUpCalled = false;
int segmentCount = 32;
double textureScale = 1.0;
int nextListId = 0;

int bodyTexture = 0;
int roundTexture = 0;
int subgearTexture = 0;
int gearTexture = 0;

int takeListId() { return ++nextListId; }

void bindTexture(int id) { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id)); }

void setTextureScale(double scale) { textureScale = scale; }

void setTextureTransform(double sx, double sy, double ty) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0.0f, static_cast<float>(ty), 0.0f);
    glScalef(static_cast<float>(sx * textureScale), static_cast<float>(sy * textureScale), 1.0f);
    glMatrixMode(GL_MODELVIEW);
}

int repeatCount(double x) {
    const float rounded = std::round(static_cast<float>(x));
    return rounded < 1.0f ? 1 : static_cast<int>(rounded);
}

int repeatsAround(double radius, double tileSize) {
    return repeatCount(static_cast<float>(6.283185307179586 * radius / tileSize));
}

// glibc's rand() reaches RAND_MAX (2^31 - 1), not 32767: scaling by RAND_MAX keeps both
// ends of the range reachable and nothing beyond them.
float randomBetween(float low, float high) {
    return low + static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX) * (high - low);
}

} // namespace kivo
