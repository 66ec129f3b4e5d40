// library_view PROGRAM SECONDS MASK.png [PICTURE.png [PARTS.png]]: the library's own view
// of one program's parts at an animation time, to hold an export's picture against.
//
// Sets the stage up as PROGRAM does (style_gears, style_scratch or style_linkage), builds
// its device, places it at SECONDS as the program's loop does, and draws the parts alone
// from the stage camera's start view (which those programs keep while nobody drags): no
// floor, no reflection, no fog, no clipping at the floor, no traced paths. MASK.png gets
// the pixels the parts cover (read from the depth buffer, so no colour of a part can pass
// for background) white on black; PICTURE.png, when given, the drawn parts on white, lit
// as the window lights them; PARTS.png, when given, which part each pixel shows, numbered
// as an export names its nodes ("part N"), N in red (low byte) and green (high byte),
// black where no part shows. Prints the camera that drew them, in the library's frame:
//   eye X Y Z / target X Y Z / up 0 0 1 / near N / far F / size W H
// Exit status 1 with a kivo: line when it cannot draw or write.
#include "draw/Gl.h"
#include "draw/Report.h"
#include "linkage/JansenWalker.h"
#include "mechanism/GearTrain.h"
#include "mechanism/KivoDev.h"
#include "mechanism/PartNames.h"
#include "mechanism/Pusher.h"
#include "output/PngFile.h"
#include "stage/Stage.h"
#include "view/Camera.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ProgramSetUp {
    const char* name;
    int ground, materials;
    // Devices have no virtual destructor: shared_ptr deletes through the type it was made as.
    std::shared_ptr<kivo::KivoDev> (*build)();
};

// As the programs in apps/ set their stages up.
const ProgramSetUp programs[] = {
    {"style_gears", kivo::grounds::tiles, kivo::materials::wood,
     []() -> std::shared_ptr<kivo::KivoDev> { return std::make_shared<kivo::GearTrain>(); }},
    {"style_scratch", kivo::grounds::marble, kivo::materials::scratch,
     []() -> std::shared_ptr<kivo::KivoDev> { return std::make_shared<kivo::Pusher>(10, 1); }},
    {"style_linkage", kivo::grounds::tiles, kivo::materials::wood,
     []() -> std::shared_ptr<kivo::KivoDev> { return std::make_shared<kivo::JansenWalker>(); }},
};

bool write(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
    const std::string why =
        kivo::writePngFile(path, width, height, rgb, kivo::PngCreation::Replace);
    if (why.empty()) return true;
    kivo::reportProblem("could not write " + path + ": " + why);
    return false;
}

// A device among parts draws nothing there; the export gives it no part node.
void addDrawnParts(const std::vector<kivo::Kivolet*>& list, std::vector<kivo::Kivolet*>& parts) {
    for (kivo::Kivolet* part : list)
        if (!dynamic_cast<kivo::KivoDev*>(part)) parts.push_back(part);
}

void addDeviceParts(const kivo::KivoDev& device, std::vector<kivo::Kivolet*>& parts) {
    addDrawnParts(device.parts, parts);
    for (const kivo::KivoDev* carried : device.carried)
        addDeviceParts(*carried, parts);
}

// The parts in the order an export writes their nodes: the free parts, then each device's
// parts and the devices it carries, depth first; numbered from 1 in that order, each printed
// with the name its node has ("part N NAME").
std::vector<kivo::Kivolet*> numberedParts() {
    std::vector<kivo::Kivolet*> parts;
    addDrawnParts(kivo::freeParts, parts);
    for (const kivo::KivoDev* device : kivo::devices)
        addDeviceParts(*device, parts);
    return parts;
}

// The scene's first pass only: the after-ground pass draws lines no export holds (a
// linkage's traced paths).
void drawParts() { kivo::drawScene(); }

// Which part each pixel shows: every part drawn alone, its pixels those where its depth is
// the whole scene's (the same triangles through the same transforms land on the same
// depth). Where two parts tie, the one numbered first keeps the pixel.
bool partMap(const std::vector<float>& sceneDepth, int width, int height,
             std::vector<unsigned char>& map) {
    const std::vector<kivo::Kivolet*> parts = numberedParts();
    std::vector<bool> shown;
    for (const kivo::Kivolet* part : parts)
        shown.push_back(part->visible);
    map.assign(sceneDepth.size() * 3, 0);
    std::vector<float> depth(sceneDepth.size());
    bool read = true;
    for (std::size_t k = 0; k < parts.size() && read; ++k) {
        if (!shown[k]) continue;
        for (std::size_t i = 0; i < parts.size(); ++i)
            parts[i]->visible = i == k;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawParts();
        glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        read = glGetError() == GL_NO_ERROR;
        const std::size_t number = k + 1;
        for (std::size_t i = 0; i < depth.size(); ++i)
            if (depth[i] < 1.0f && depth[i] == sceneDepth[i] && !map[3 * i] && !map[3 * i + 1]) {
                map[3 * i] = static_cast<unsigned char>(number & 255);
                map[3 * i + 1] = static_cast<unsigned char>(number >> 8);
            }
    }
    for (std::size_t i = 0; i < parts.size(); ++i)
        parts[i]->visible = shown[i];
    if (!read) kivo::reportProblem("could not read a part's depth back");
    return read;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr,
                     "usage: library_view PROGRAM SECONDS MASK.png [PICTURE.png [PARTS.png]]\n");
        return 2;
    }
    const ProgramSetUp* program = nullptr;
    for (const ProgramSetUp& p : programs)
        if (std::string(argv[1]) == p.name) program = &p;
    char* end = nullptr;
    const double seconds = std::strtod(argv[2], &end);
    if (!program || *end != '\0' || !(seconds >= 0)) {
        kivo::reportProblem(std::string("no program ") + argv[1] + " or no time " + argv[2]);
        return 2;
    }

    kivo::setupStage("kivo library view", true, true, program->ground, program->materials);
    if (!kivo::stageHasWindow()) return 1;
    const std::shared_ptr<kivo::KivoDev> device = program->build();
    device->update(static_cast<float>(seconds)); // as the program's loop hands the time on

    const int width = kivo::windowWidth, height = kivo::windowHeight;
    const kivo::Vec4 target = kivo::cameraTarget;
    const kivo::EyePosition offset =
        kivo::orbitEye(kivo::cameraDistance, kivo::cameraAzimuth, kivo::cameraElevation);
    const double eye[3] = {target.x + offset.x, target.y + offset.y, target.z + offset.z};
    const double nearPlane =
        kivo::nearPlaneDistance(kivo::cameraDistance, kivo::cameraElevation, target.z);
    const double farPlane = kivo::farPlaneDistance(kivo::cameraFarthest());

    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kivo::cameraFieldOfView, kivo::aspectRatio(width, height), nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], target.x, target.y, target.z, 0, 0, 1);
    glDisable(GL_FOG);
    glDisable(GL_CLIP_PLANE0);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawParts();
    glFinish();

    std::vector<float> depth(static_cast<std::size_t>(width) * height);
    std::vector<unsigned char> picture(depth.size() * 3), mask(depth.size() * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, picture.data());
    if (glGetError() != GL_NO_ERROR) {
        kivo::reportProblem("could not read the drawn parts back");
        return 1;
    }
    std::size_t covered = 0;
    for (std::size_t i = 0; i < depth.size(); ++i) {
        const unsigned char value = depth[i] < 1.0f ? 255 : 0;
        covered += value != 0;
        mask[3 * i] = mask[3 * i + 1] = mask[3 * i + 2] = value;
    }
    if (!write(argv[3], width, height, mask) ||
        (argc >= 5 && !write(argv[4], width, height, picture)))
        return 1;
    if (argc == 6) {
        std::vector<unsigned char> parts;
        if (!partMap(depth, width, height, parts) || !write(argv[5], width, height, parts))
            return 1;
    }

    std::printf("eye %.9g %.9g %.9g\ntarget %.9g %.9g %.9g\nup 0 0 1\nnear %.9g\nfar %.9g\n"
                "size %d %d\ncovered %zu\n",
                eye[0], eye[1], eye[2], target.x, target.y, target.z, nearPlane, farPlane, width,
                height, covered);
    const std::vector<kivo::Kivolet*> parts = numberedParts();
    for (std::size_t i = 0; i < parts.size(); ++i)
        std::printf("part %zu %s\n", i + 1, kivo::nameOf(*parts[i]).c_str());
    kivo::shutdownStage();
    return 0;
}
