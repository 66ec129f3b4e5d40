#include "output/GltfExport.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/Report.h"
#include "draw/ShapeCapture.h"
#include "frame/FrameTime.h"
#include "frame/Window.h"
#include "linkage/Linkage.h"
#include "mechanism/KivoDev.h"
#include "output/ExportScene.h"
#include "output/PngFile.h"
#include "scenery/Ground.h"
#include "view/Camera.h"

// The format's model and writer, built here without its image decoding and encoding:
// images are handed to it as PNG bytes already, encoded by our own stb_image_write.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <streambuf>
#include <tuple>

namespace kivo {

namespace {

double linearFromSrgb(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Builds the model: buffers, accessors and the rest, all in one buffer.
class ModelBuilder {
  public:
    tinygltf::Model model;

    ModelBuilder() {
        model.asset.version = "2.0";
        model.asset.generator = "kivo";
        model.buffers.emplace_back();
        tinygltf::Sampler repeat;
        repeat.wrapS = repeat.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
        repeat.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        repeat.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
        model.samplers.push_back(repeat);
    }

    int view(const void* data, std::size_t size, int target) {
        std::vector<unsigned char>& bytes = model.buffers[0].data;
        while (bytes.size() % 4)
            bytes.push_back(0);
        tinygltf::BufferView v;
        v.buffer = 0;
        v.byteOffset = bytes.size();
        v.byteLength = size;
        v.target = target;
        const auto* begin = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), begin, begin + size);
        model.bufferViews.push_back(v);
        return static_cast<int>(model.bufferViews.size()) - 1;
    }

    // `components` floats per element; with bounds, min and max of each component.
    int floats(const std::vector<float>& values, int components, int type, int target,
               bool bounds) {
        tinygltf::Accessor a;
        a.bufferView = view(values.data(), values.size() * sizeof(float), target);
        a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        a.count = values.size() / components;
        a.type = type;
        if (bounds) {
            a.minValues.assign(components, 0);
            a.maxValues.assign(components, 0);
            for (std::size_t i = 0; i < values.size(); ++i) {
                const int c = static_cast<int>(i % components);
                const double v = values[i];
                a.minValues[c] = i < std::size_t(components) ? v : std::min(a.minValues[c], v);
                a.maxValues[c] = i < std::size_t(components) ? v : std::max(a.maxValues[c], v);
            }
        }
        model.accessors.push_back(a);
        return static_cast<int>(model.accessors.size()) - 1;
    }

    int indices(const std::vector<std::uint32_t>& values) {
        tinygltf::Accessor a;
        a.bufferView = view(values.data(), values.size() * sizeof(std::uint32_t),
                            TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
        a.count = values.size();
        a.type = TINYGLTF_TYPE_SCALAR;
        model.accessors.push_back(a);
        return static_cast<int>(model.accessors.size()) - 1;
    }

    // The glTF texture of a texture object, its image read back from GL as loaded; -1
    // when the object holds no image.
    int texture(int id) {
        if (id <= 0) return -1;
        const auto known = textures.find(id);
        if (known != textures.end()) return known->second;
        int made = -1;
        GLint previous = 0, width = 0, height = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        if (width > 0 && height > 0) {
            std::vector<unsigned char> rgba(std::size_t(width) * height * 4);
            glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            glPopClientAttrib();
            // GL's first row is at t = 0 and glTF's first row at v = 0: the rows go out in
            // GL's order, so the texture coordinates stay as they are.
            const std::vector<unsigned char> png = encodePng(width, height, 4, rgba.data());
            if (!png.empty()) {
                tinygltf::Image image;
                image.mimeType = "image/png";
                image.bufferView = view(png.data(), png.size(), 0);
                model.images.push_back(image);
                tinygltf::Texture t;
                t.sampler = 0;
                t.source = static_cast<int>(model.images.size()) - 1;
                model.textures.push_back(t);
                made = static_cast<int>(model.textures.size()) - 1;
            }
        }
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        textures[id] = made;
        return made;
    }

    int material(int textureId, const float colour[4]) {
        const auto key = std::make_tuple(textureId, colour[0], colour[1], colour[2], colour[3]);
        const auto known = materials.find(key);
        if (known != materials.end()) return known->second;
        tinygltf::Material m;
        auto& pbr = m.pbrMetallicRoughness;
        // The window shows its colours' numbers as they are, which a screen takes as sRGB;
        // glTF's base colour is linear light, so the same colour is turned into it.
        // A material whose image is missing shows its colour in the window (-1 names it).
        float shown[3] = {colour[0], colour[1], colour[2]};
        if (textureId == -1)
            for (int i = 0; i < 3; ++i)
                shown[i] *= missingImageColour[i];
        pbr.baseColorFactor = {linearFromSrgb(shown[0]), linearFromSrgb(shown[1]),
                               linearFromSrgb(shown[2]), colour[3]};
        pbr.metallicFactor = 0;
        pbr.roughnessFactor = 0.8;
        pbr.baseColorTexture.index = texture(textureId);
        // The window draws both sides of every surface, and blends where alpha is below 1.
        m.doubleSided = true;
        const bool translucent =
            colour[3] < 1 || (pbr.baseColorTexture.index >= 0 && !isOpaqueTexture(textureId));
        m.alphaMode = translucent ? "BLEND" : "OPAQUE";
        model.materials.push_back(m);
        const int index = static_cast<int>(model.materials.size()) - 1;
        materials[key] = index;
        return index;
    }

    // A mesh of the shape's surfaces; -1 when it has no triangles.
    int mesh(const CapturedShape& shape, const float tint[3] = nullptr) {
        tinygltf::Mesh mesh;
        for (const CapturedSurface& surface : shape.surfaces) {
            if (surface.indices.empty()) continue;
            std::vector<float> positions, normals, texCoords;
            for (const CapturedVertex& v : surface.vertices) {
                positions.insert(positions.end(), v.position, v.position + 3);
                normals.insert(normals.end(), v.normal, v.normal + 3);
                texCoords.insert(texCoords.end(), v.texCoord, v.texCoord + 2);
            }
            tinygltf::Primitive p;
            p.mode = TINYGLTF_MODE_TRIANGLES;
            p.attributes["POSITION"] =
                floats(positions, 3, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER, true);
            p.attributes["NORMAL"] =
                floats(normals, 3, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER, false);
            // The part's tint multiplies the colour its list was recorded with, as the
            // window's current colour does.
            float colour[4] = {surface.colour[0], surface.colour[1], surface.colour[2],
                               surface.colour[3]};
            for (int i = 0; tint && i < 3; ++i)
                colour[i] *= tint[i];
            p.material = material(surface.texture, colour);
            if (model.materials[p.material].pbrMetallicRoughness.baseColorTexture.index >= 0)
                p.attributes["TEXCOORD_0"] =
                    floats(texCoords, 2, TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER, false);
            p.indices = indices(facingTheirNormals(surface));
            mesh.primitives.push_back(p);
        }
        if (mesh.primitives.empty()) return -1;
        model.meshes.push_back(mesh);
        return static_cast<int>(model.meshes.size()) - 1;
    }

    // A mesh of one line strip through `points` (x, y, z each) in one unlit colour, as the
    // window draws a trace: with no light on it, its colour's numbers show as they are.
    int lineStrip(const std::vector<float>& points, const float colour[3]) {
        tinygltf::Material m;
        m.name = "trace";
        m.pbrMetallicRoughness.baseColorFactor = {
            linearFromSrgb(colour[0]), linearFromSrgb(colour[1]), linearFromSrgb(colour[2]), 1};
        m.pbrMetallicRoughness.metallicFactor = 0;
        m.extensions["KHR_materials_unlit"] = tinygltf::Value(tinygltf::Value::Object());
        if (std::find(model.extensionsUsed.begin(), model.extensionsUsed.end(),
                      "KHR_materials_unlit") == model.extensionsUsed.end())
            model.extensionsUsed.push_back("KHR_materials_unlit");
        model.materials.push_back(m);
        tinygltf::Primitive p;
        p.mode = TINYGLTF_MODE_LINE_STRIP;
        p.attributes["POSITION"] =
            floats(points, 3, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER, true);
        p.material = static_cast<int>(model.materials.size()) - 1;
        tinygltf::Mesh mesh;
        mesh.primitives.push_back(p);
        model.meshes.push_back(mesh);
        return static_cast<int>(model.meshes.size()) - 1;
    }

  private:
    std::map<int, int> textures;
    std::map<std::tuple<int, float, float, float, float>, int> materials;
};

// The floor: one square of 200 x 200 at z = 0, its image repeated as on the tiles.
CapturedShape floorShape() {
    CapturedShape shape;
    CapturedSurface s;
    s.texture = ground->texture;
    s.colour[3] = ground->alpha;
    const float r = 20 * ground->repeatsPerTile;
    const float corners[4][2] = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
    for (const auto& c : corners)
        s.vertices.push_back(
            {{c[0], c[1], 0}, {0, 0, 1}, {(c[0] + 100) / 200 * r, (c[1] + 100) / 200 * r}});
    s.indices = {0, 1, 2, 0, 2, 3};
    shape.surfaces.push_back(s);
    return shape;
}

// The view the program starts from (where R returns) as the file's camera: a child of the
// root, so it stands in the library's frame, looking at the stage camera's target, whose
// place its extras keep for a viewer that orbits it. None when the view is not a number.
void addStageCamera(tinygltf::Model& model) {
    const CameraView start = cameraStart();
    const EyePosition offset = orbitEye(start.distance, start.azimuth, start.elevation);
    const double target[3] = {cameraTarget.x, cameraTarget.y, cameraTarget.z};
    const double eye[3] = {target[0] + offset.x, target[1] + offset.y, target[2] + offset.z};
    auto unit = [](double v[3]) {
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (!(length > 1e-12) || !std::isfinite(length)) return false;
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
        return true;
    };
    // glTF's camera looks along its -z with +y up: -z towards the target, x level.
    double forward[3] = {-offset.x, -offset.y, -offset.z};
    if (!unit(forward)) return;
    double right[3] = {forward[1], -forward[0], 0};          // forward x (0, 0, 1)
    if (!unit(right)) right[0] = 1, right[1] = right[2] = 0; // looking straight down or up
    const double up[3] = {right[1] * forward[2] - right[2] * forward[1],
                          right[2] * forward[0] - right[0] * forward[2],
                          right[0] * forward[1] - right[1] * forward[0]};
    const double axes[3][3] = {{right[0], right[1], right[2]},
                               {up[0], up[1], up[2]},
                               {-forward[0], -forward[1], -forward[2]}};
    double q[4];
    quaternionOfAxes(axes, q);

    tinygltf::Camera camera;
    camera.type = "perspective";
    camera.perspective.yfov = cameraFieldOfView * 3.14159265358979323846 / 180;
    camera.perspective.aspectRatio = aspectRatio(windowWidth, windowHeight);
    camera.perspective.znear = nearPlaneDistance(start.distance, start.elevation, target[2]);
    camera.perspective.zfar = farPlaneDistance(cameraFarthest());
    model.cameras.push_back(camera);
    tinygltf::Node node;
    node.name = "camera";
    node.camera = static_cast<int>(model.cameras.size()) - 1;
    node.translation.assign(eye, eye + 3);
    node.rotation.assign(q, q + 4);
    tinygltf::Value::Array point;
    for (double c : target)
        point.emplace_back(c);
    tinygltf::Value::Object extras;
    extras["target"] = tinygltf::Value(point);
    node.extras = tinygltf::Value(extras);
    model.nodes.push_back(node);
    model.nodes[0].children.push_back(static_cast<int>(model.nodes.size()) - 1);
}

// The model of the sampled scene.
tinygltf::Model buildModel(std::vector<Track>& tracks, double fps, bool withFloor) {
    ModelBuilder b;
    // Room for the animation's keys at once, so the buffer does not grow by doubling past
    // the file's size.
    std::size_t keyBytes = tracks.empty() ? 0 : tracks[0].samples * sizeof(float);
    for (const Track& track : tracks)
        for (const std::vector<float>& keys : track.keys)
            keyBytes += keys.size() * sizeof(float) + 4;
    b.model.buffers[0].data.reserve(keyBytes + largestFileBytes(tracks, 0));
    tinygltf::Node root;
    root.name = "kivo";
    // z up to y up: a quarter turn about x, (x, y, z) -> (x, z, -y).
    const double half = std::sqrt(0.5);
    root.rotation = {-half, 0, 0, half};
    b.model.nodes.push_back(root);
    if (withFloor && ground) {
        tinygltf::Node floor;
        floor.name = "floor";
        floor.mesh = b.mesh(floorShape());
        b.model.nodes.push_back(floor);
        b.model.nodes[0].children.push_back(static_cast<int>(b.model.nodes.size()) - 1);
    }
    std::vector<int> nodeOf(tracks.size(), -1);
    const std::vector<std::string> names = nodeNames(tracks);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Track& track = tracks[i];
        tinygltf::Node node;
        node.name = names[i];
        if (track.trace) {
            // A trace is its path over the export, drawn whole from the first sample.
            const std::vector<float> strip = traceStrip(track);
            if (strip.empty()) continue; // no line to draw: no node, and none of its keys
            node.mesh = b.lineStrip(strip, track.trace->colour);
        } else if (!track.device && track.part->capturedShape) {
            node.mesh = b.mesh(*track.part->capturedShape, track.part->tint);
        }
        const Trs& first = track.first;
        node.translation.assign(first.t, first.t + 3);
        node.rotation.assign(first.r, first.r + 4);
        node.scale.assign(first.s, first.s + 3);
        b.model.nodes.push_back(node);
        nodeOf[i] = static_cast<int>(b.model.nodes.size()) - 1;
        const int parentNode = track.parent < 0 ? 0 : nodeOf[track.parent];
        b.model.nodes[parentNode].children.push_back(nodeOf[i]);
    }
    addStageCamera(b.model);

    tinygltf::Animation animation;
    animation.name = "motion";
    int times = -1;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Track& track = tracks[i];
        for (int which = 0; which < 3; ++which) {
            std::vector<float>& values = track.keys[which];
            if (values.empty() || nodeOf[i] < 0) continue;
            if (times < 0) {
                std::vector<float> t;
                for (std::size_t k = 0; k < track.samples; ++k)
                    t.push_back(static_cast<float>(k / fps));
                times = b.floats(t, 1, TINYGLTF_TYPE_SCALAR, 0, true);
            }
            const int n = which == 1 ? 4 : 3;
            tinygltf::AnimationSampler sampler;
            sampler.input = times;
            sampler.output =
                b.floats(values, n, which == 1 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, 0, false);
            std::vector<float>().swap(values); // in the model's buffer now
            sampler.interpolation = "LINEAR";
            animation.samplers.push_back(sampler);
            tinygltf::AnimationChannel channel;
            channel.sampler = static_cast<int>(animation.samplers.size()) - 1;
            channel.target_node = nodeOf[i];
            channel.target_path = which == 0 ? "translation" : which == 1 ? "rotation" : "scale";
            animation.channels.push_back(channel);
        }
    }
    // A glTF animation needs at least one channel: none when nothing moves.
    if (!animation.channels.empty()) b.model.animations.push_back(animation);

    // A scene with nothing to draw and nothing moving has no data: a buffer must hold some.
    if (b.model.buffers[0].data.empty()) b.model.buffers.clear();
    tinygltf::Scene scene;
    scene.nodes = {0};
    b.model.scenes.push_back(scene);
    b.model.defaultScene = 0;
    return std::move(b.model);
}

bool endsWith(std::string text, const std::string& tail) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The serialized file straight into bytes that the checked writer takes, without the
// copies a string stream would make on the way.
class ByteSink : public std::streambuf {
  public:
    std::vector<unsigned char> bytes;

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) bytes.push_back(static_cast<unsigned char>(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        bytes.insert(bytes.end(), s, s + n);
        return n;
    }
};

bool writeModel(const std::string& path, std::vector<Track>& tracks, double fps, bool withFloor) {
    if (const std::string why = nonFiniteVertex(tracks); !why.empty()) {
        reportProblem("cannot write " + path + ": " + why);
        return false;
    }
    ByteSink sink;
    {
        // The model is let go once serialized: at no time are more than two copies of the
        // file's data held.
        const tinygltf::Model model = buildModel(tracks, fps, withFloor);
        tracks.clear();
        if (!model.buffers.empty()) sink.bytes.reserve(model.buffers[0].data.size() + (1 << 20));
        tinygltf::TinyGLTF writer;
        std::ostream out(&sink);
        const bool binary = !endsWith(path, ".gltf");
        // Written to memory first: the format library's own file writer does not check its
        // writes, and a full disk must not leave a cut file that looks written.
        if (!writer.WriteGltfSceneToStream(&model, out, false, binary) || !out) {
            reportProblem("cannot write " + path + ": the model could not be put into glTF");
            return false;
        }
    }
    const std::string why = writeFileChecked(path, sink.bytes);
    if (!why.empty()) {
        reportProblem("cannot write " + path + ": " + why);
        return false;
    }
    return true;
}

int sampleCount(double seconds, double fps) {
    return static_cast<int>(exportSampleCount(seconds, fps));
}

std::string megabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
    return text;
}

// Empty when the file cannot outgrow maxExportBytes, else what a kivo: line says.
std::string sizeProblem(const std::vector<Track>& tracks, int samples) {
    const double bytes = largestFileBytes(tracks, samples);
    if (bytes <= maxExportBytes) return "";
    return "its " + std::to_string(tracks.size()) + " nodes over " + std::to_string(samples) +
           " samples could reach " + megabytes(bytes) + ", more than the " +
           megabytes(maxExportBytes) + " an export may hold: export fewer seconds or samples";
}

// How many samples an export takes at most, and how it ends: at a fixed count, or where
// the motion's cycle is found (at most longestCycleSeconds, else defaultExportSeconds).
struct SampleRun {
    int most = 0;
    bool cycle = false;
    CycleFinder finder;
    int defaultSamples = 0;

    SampleRun(double seconds, double fps) : cycle(seconds == wholeCycle) {
        if (!cycle) {
            most = sampleCount(seconds, fps);
            return;
        }
        // A rate so high that a minute would overflow the limit looks as far as it may.
        // A cycle of up to a minute, and its check.
        most = std::min(sampleCount(longestCycleSeconds, fps) +
                            static_cast<int>(CycleFinder::checkedSamples),
                        maxExportSamples);
        defaultSamples = std::min(sampleCount(defaultExportSeconds, fps), most);
    }
    // After each sample: true once no more are needed (the tracks then hold the samples to
    // write).
    bool complete(std::vector<Track>& tracks, int taken, const std::string& path) {
        if (!cycle) return taken >= most;
        finder.sampled(tracks);
        if (finder.period() > 0) {
            keepFirstSamples(tracks, finder.period() + 1);
            return true;
        }
        if (taken < most) return false;
        keepFirstSamples(tracks, defaultSamples);
        if (finder.sawMotion()) // a scene that stands still loops without a jump
            reportProblem(path + ": the motion does not repeat within " +
                          std::to_string(static_cast<int>(longestCycleSeconds)) +
                          " s, so the export holds the first " +
                          std::to_string(static_cast<int>(defaultExportSeconds)) +
                          " s and its loop will jump (--seconds sets the length)");
        return true;
    }
};

struct CommandLineExport {
    bool asked = false;
    bool written = false;
    bool done = false;
    std::string path;
    double fps = 30;
    int samples = 0; // taken once when asked, within maxExportSamples
    std::unique_ptr<SampleRun> run;
    bool withFloor = false;
    bool refused = false; // over a limit: said, and nothing sampled
    int steps = 0;
    std::vector<Track> tracks;
};
CommandLineExport theExport;

void giveUpExport(const std::string& why) {
    reportProblem("cannot write " + theExport.path + ": " + why);
    theExport.done = true;
    theExport.tracks.clear();
}

} // namespace

void keepShapesForExport() { shapeCaptureWanted = true; }

double exportSampleCount(double seconds, double fps) {
    const double steps = std::round(seconds * fps);
    return steps >= 1 ? steps + 1 : 2;
}

std::string exportLengthProblem(double seconds, double fps) {
    const double samples = exportSampleCount(seconds, fps);
    if (samples <= maxExportSamples) return "";
    char text[160];
    std::snprintf(text, sizeof text,
                  "%g s at %g samples a second would take %.0f samples, more than the %d an "
                  "export may hold",
                  seconds, fps, samples, maxExportSamples);
    return text;
}

bool exportGltf(const std::string& path, double seconds, double fps, bool withFloor) {
    if (!(fps > 0) || !std::isfinite(fps) ||
        (seconds != wholeCycle && (!(seconds > 0) || !std::isfinite(seconds)))) {
        reportProblem("cannot write " + path + ": seconds and frames per second must be above 0");
        return false;
    }
    // Without it the file would hold the placements and no shapes, which looks like a
    // broken export rather than a call made too late.
    if (!shapeCaptureWanted)
        reportProblem("the parts' shapes were not kept, so " + path +
                      " holds only their placements: call keepShapesForExport before building "
                      "the parts");
    if (seconds != wholeCycle)
        if (const std::string why = exportLengthProblem(seconds, fps); !why.empty()) {
            reportProblem("cannot write " + path + ": " + why);
            return false;
        }
    SampleRun run(seconds, fps);
    std::vector<Track> tracks = sceneTracks(run.most);
    if (const std::string why = sizeProblem(tracks, run.most); !why.empty()) {
        reportProblem("cannot write " + path + ": " + why);
        return false;
    }
    std::string why;
    for (int k = 0; why.empty(); ++k) {
        for (KivoDev* device : std::vector<KivoDev*>(devices))
            device->update(static_cast<float>(k / fps));
        why = takeSample(tracks, k / fps);
        if (why.empty() && run.complete(tracks, k + 1, path)) break;
    }
    for (KivoDev* device : std::vector<KivoDev*>(devices))
        device->update(0.0f);
    if (!why.empty()) {
        reportProblem("cannot write " + path + ": " + why);
        return false;
    }
    return writeModel(path, tracks, fps, withFloor);
}

void startExport(const std::string& path, double seconds, double fps, bool withFloor) {
    theExport = CommandLineExport{};
    theExport.asked = true;
    theExport.path = path;
    theExport.fps = fps;
    theExport.withFloor = withFloor;
    keepShapesForExport();
    // The command line has refused this already; a program calling in directly is told the
    // same, and the export ends at its first step like one over the size limit.
    if (seconds != wholeCycle)
        if (const std::string why = exportLengthProblem(seconds, fps); !why.empty()) {
            theExport.refused = true;
            giveUpExport(why);
            return;
        }
    theExport.run = std::make_unique<SampleRun>(seconds, fps);
    theExport.samples = theExport.run->most;
}

bool exportAskedFor() { return theExport.asked; }

bool exportFrameStep() {
    if (!theExport.asked || theExport.done) return false;
    const int samples = theExport.samples;
    // The first step comes before the program's first update: its poses are set-up's.
    if (theExport.steps == 0) {
        theExport.tracks = sceneTracks(samples);
        if (const std::string why = sizeProblem(theExport.tracks, samples); !why.empty()) {
            theExport.refused = true;
            giveUpExport(why);
            return false;
        }
    } else if (const std::string why =
                   takeSample(theExport.tracks, (theExport.steps - 1) / theExport.fps);
               !why.empty()) {
        giveUpExport(why);
        return false;
    }
    if (theExport.steps > 0 &&
        theExport.run->complete(theExport.tracks, theExport.steps, theExport.path)) {
        theExport.done = true;
        theExport.written =
            writeModel(theExport.path, theExport.tracks, theExport.fps, theExport.withFloor);
        return false;
    }
    elapsedSeconds = theExport.steps / theExport.fps;
    ++theExport.steps;
    ++frameCount;
    return true;
}

bool exportRefused() { return theExport.refused; }

bool exportFailed() {
    if (!theExport.asked || theExport.written) return false;
    if (!theExport.done && theExport.steps > 0) {
        theExport.done = true; // said once
        const std::string taken = std::to_string(theExport.steps - 1);
        const std::string howFar =
            theExport.run && theExport.run->cycle
                ? taken + " samples, before the motion's cycle was found"
                : taken + " of " + std::to_string(theExport.samples) + " samples";
        reportProblem(theExport.path + " was not written: the program ended after " + howFar);
    }
    return true;
}

} // namespace kivo
