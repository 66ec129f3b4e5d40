#include "output/GltfExport.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/Report.h"
#include "draw/ShapeCapture.h"
#include "frame/FrameTime.h"
#include "mechanism/KivoDev.h"
#include "output/PngFile.h"
#include "scenery/Ground.h"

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
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <map>
#include <ostream>
#include <streambuf>
#include <tuple>
#include <typeinfo>

namespace kivo {

namespace {

// A node's placement as glTF keeps it: translation, rotation (x, y, z, w), scale.
struct Trs {
    double t[3] = {0, 0, 0};
    double r[4] = {0, 0, 0, 1};
    double s[3] = {1, 1, 1};
};

// The placement a part is drawn with in its parent's frame: its pose, then its lift along
// its own z. A hidden part is drawn at no size.
Trs placementOf(const Kivolet& part, bool hidden) {
    const double* m = part.pose.m;
    Trs out;
    double axis[3][3];
    for (int c = 0; c < 3; ++c) {
        const double length = std::sqrt(m[4 * c] * m[4 * c] + m[4 * c + 1] * m[4 * c + 1] +
                                        m[4 * c + 2] * m[4 * c + 2]);
        out.s[c] = hidden ? 0.0 : length;
        for (int r = 0; r < 3; ++r)
            axis[c][r] = length > 0 ? m[4 * c + r] / length : (r == c ? 1.0 : 0.0);
    }
    for (int r = 0; r < 3; ++r)
        out.t[r] = m[12 + r] + m[8 + r] * part.lift;
    // The unit quaternion of the rotation whose columns are the axes (Shepperd's method:
    // the largest of the four candidates keeps the division well away from zero).
    auto R = [&axis](int r, int c) { return axis[c][r]; };
    const double trace = R(0, 0) + R(1, 1) + R(2, 2);
    double* q = out.r;
    if (trace > 0) {
        const double k = 2 * std::sqrt(1 + trace);
        q[3] = k / 4, q[0] = (R(2, 1) - R(1, 2)) / k, q[1] = (R(0, 2) - R(2, 0)) / k,
        q[2] = (R(1, 0) - R(0, 1)) / k;
    } else if (R(0, 0) > R(1, 1) && R(0, 0) > R(2, 2)) {
        const double k = 2 * std::sqrt(1 + R(0, 0) - R(1, 1) - R(2, 2));
        q[3] = (R(2, 1) - R(1, 2)) / k, q[0] = k / 4, q[1] = (R(0, 1) + R(1, 0)) / k,
        q[2] = (R(0, 2) + R(2, 0)) / k;
    } else if (R(1, 1) > R(2, 2)) {
        const double k = 2 * std::sqrt(1 + R(1, 1) - R(0, 0) - R(2, 2));
        q[3] = (R(0, 2) - R(2, 0)) / k, q[0] = (R(0, 1) + R(1, 0)) / k, q[1] = k / 4,
        q[2] = (R(1, 2) + R(2, 1)) / k;
    } else {
        const double k = 2 * std::sqrt(1 + R(2, 2) - R(0, 0) - R(1, 1));
        q[3] = (R(1, 0) - R(0, 1)) / k, q[0] = (R(0, 2) + R(2, 0)) / k,
        q[1] = (R(1, 2) + R(2, 1)) / k, q[2] = k / 4;
    }
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int i = 0; i < 4; ++i)
        q[i] /= length;
    return out;
}

bool finite(const Trs& p) {
    for (double v :
         {p.t[0], p.t[1], p.t[2], p.r[0], p.r[1], p.r[2], p.r[3], p.s[0], p.s[1], p.s[2]})
        if (!std::isfinite(v)) return false;
    return true;
}

// One node of the export and the placements it was sampled at, kept as the file keeps
// them: the first placement, and for each of translation, rotation and scale the floats of
// every sample only once that channel has moved. A node that stands still costs one
// placement however long the export, so memory follows the file's size, not the scene's.
struct Track {
    Kivolet* part = nullptr;
    bool device = false;
    int parent = -1; // index into the tracks; -1: the root
    Trs first;
    std::size_t samples = 0;
    std::size_t expectedSamples = 0; // room made at once for a channel that starts to move
    std::vector<float> keys[3];      // translation, rotation, scale: empty while unmoved
    double lastRotation[4] = {0, 0, 0, 1};

    Track(Kivolet* p, bool d, int up) : part(p), device(d), parent(up) {}

    void add(Trs placement) {
        // Each rotation on the same side as the one before, so that interpolating between
        // them never turns the long way round.
        double* q = placement.r;
        if (samples > 0 && q[0] * lastRotation[0] + q[1] * lastRotation[1] +
                                   q[2] * lastRotation[2] + q[3] * lastRotation[3] <
                               0)
            for (double& c : placement.r)
                c = -c;
        std::copy(q, q + 4, lastRotation);
        if (samples == 0) first = placement;
        for (int which = 0; which < 3; ++which) {
            const int n = which == 1 ? 4 : 3;
            const double* now = channel(placement, which);
            const double* was = channel(first, which);
            std::vector<float>& into = keys[which];
            if (into.empty()) {
                bool same = true;
                for (int c = 0; c < n; ++c)
                    same = same && static_cast<float>(now[c]) == static_cast<float>(was[c]);
                if (same) continue;
                into.reserve(std::max(expectedSamples, samples + 1) * n);
                for (std::size_t k = 0; k < samples; ++k)
                    for (int c = 0; c < n; ++c)
                        into.push_back(static_cast<float>(was[c]));
            }
            for (int c = 0; c < n; ++c)
                into.push_back(static_cast<float>(now[c]));
        }
        ++samples;
    }

    static const double* channel(const Trs& p, int which) {
        return which == 0 ? p.t : which == 1 ? p.r : p.s;
    }
};

// The scene's nodes in the order they are drawn: free parts, then each device with its
// parts and, inside it, the devices it carries.
void addDevice(KivoDev& device, int parent, std::vector<Track>& tracks) {
    tracks.emplace_back(&device, true, parent);
    const int self = static_cast<int>(tracks.size()) - 1;
    for (Kivolet* part : device.parts)
        tracks.emplace_back(part, false, self);
    for (KivoDev* carried : device.carried)
        addDevice(*carried, self, tracks);
}

std::vector<Track> sceneTracks(std::size_t expectedSamples) {
    std::vector<Track> tracks;
    for (Kivolet* part : freeParts)
        tracks.emplace_back(part, false, -1);
    for (KivoDev* device : devices)
        addDevice(*device, -1, tracks);
    for (Track& track : tracks)
        track.expectedSamples = expectedSamples;
    return tracks;
}

// A node's name in the file, which a kivo: line uses too: "part 3", "device 1".
std::vector<std::string> nodeNames(const std::vector<Track>& tracks) {
    std::vector<std::string> names;
    int deviceNumber = 0, partNumber = 0;
    for (const Track& track : tracks)
        names.push_back(track.device ? "device " + std::to_string(++deviceNumber)
                                     : "part " + std::to_string(++partNumber));
    return names;
}

// What a user would call the part's kind: its class without the namespace.
std::string kindOf(const Kivolet& part) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(part).name(), nullptr, nullptr, &status);
    std::string kind = status == 0 && demangled ? demangled : typeid(part).name();
    std::free(demangled);
    const std::size_t colons = kind.rfind("::");
    return colons == std::string::npos ? kind : kind.substr(colons + 2);
}

// Takes one sample of every node. Empty when every placement is finite, else what a kivo:
// line says of the first that is not (a NaN in the file would make it unreadable).
std::string takeSample(std::vector<Track>& tracks, double seconds) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Track& track = tracks[i];
        track.part->recompute();
        // A device's own visible flag is not consulted when it draws its parts.
        const Trs placement = placementOf(*track.part, !track.device && !track.part->visible);
        if (!finite(placement)) {
            char when[32];
            std::snprintf(when, sizeof when, "%g", seconds);
            return nodeNames(tracks)[i] + " (a " + kindOf(*track.part) +
                   ") has a placement that is not a finite number at " + when + " s";
        }
        track.add(placement);
    }
    return "";
}

// Empty when every vertex of every kept shape is finite, else what a kivo: line says.
std::string nonFiniteVertex(const std::vector<Track>& tracks) {
    const std::vector<std::string> names = nodeNames(tracks);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Kivolet& part = *tracks[i].part;
        if (tracks[i].device || !part.capturedShape) continue;
        for (const CapturedSurface& surface : part.capturedShape->surfaces)
            for (const CapturedVertex& v : surface.vertices)
                for (float f : {v.position[0], v.position[1], v.position[2], v.normal[0],
                                v.normal[1], v.normal[2], v.texCoord[0], v.texCoord[1]})
                    if (!std::isfinite(f))
                        return names[i] + " (a " + kindOf(part) +
                               ") has a vertex that is not a finite number";
    }
    return "";
}

// The surface's triangles, each wound counter-clockwise seen from the side its vertex
// normals face, as glTF takes a triangle's front: the library's builders wind some faces
// either way, since the window draws both sides alike, but a viewer lights a face seen
// from behind with its normal turned round, and it shows dark. A triangle with no area
// stays as it is.
std::vector<std::uint32_t> facingTheirNormals(const CapturedSurface& surface) {
    std::vector<std::uint32_t> out = surface.indices;
    for (std::size_t i = 0; i + 2 < out.size(); i += 3) {
        const CapturedVertex& a = surface.vertices[out[i]];
        const CapturedVertex& b = surface.vertices[out[i + 1]];
        const CapturedVertex& c = surface.vertices[out[i + 2]];
        double e1[3], e2[3], facing = 0;
        for (int k = 0; k < 3; ++k) {
            e1[k] = double(b.position[k]) - a.position[k];
            e2[k] = double(c.position[k]) - a.position[k];
        }
        const double face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        for (int k = 0; k < 3; ++k)
            facing += face[k] * (double(a.normal[k]) + b.normal[k] + c.normal[k]);
        if (facing < 0) std::swap(out[i + 1], out[i + 2]);
    }
    return out;
}

// The most the file can take: every node moving on all three channels at every sample
// (40 bytes a sample), its times, and the meshes' vertices and indices.
double largestFileBytes(const std::vector<Track>& tracks, double samples) {
    double bytes = samples * 4 + double(tracks.size()) * samples * 40;
    for (const Track& track : tracks) {
        if (track.device || !track.part->capturedShape) continue;
        for (const CapturedSurface& surface : track.part->capturedShape->surfaces)
            bytes += surface.vertices.size() * sizeof(CapturedVertex) +
                     surface.indices.size() * sizeof(std::uint32_t);
    }
    return bytes;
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
        pbr.baseColorFactor.assign(colour, colour + 4);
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
    int mesh(const CapturedShape& shape) {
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
            p.material = material(surface.texture, surface.colour);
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
    std::vector<int> nodeOf(tracks.size());
    const std::vector<std::string> names = nodeNames(tracks);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Track& track = tracks[i];
        tinygltf::Node node;
        node.name = names[i];
        if (!track.device && track.part->capturedShape)
            node.mesh = b.mesh(*track.part->capturedShape);
        const Trs& first = track.first;
        node.translation.assign(first.t, first.t + 3);
        node.rotation.assign(first.r, first.r + 4);
        node.scale.assign(first.s, first.s + 3);
        b.model.nodes.push_back(node);
        nodeOf[i] = static_cast<int>(b.model.nodes.size()) - 1;
        const int parentNode = track.parent < 0 ? 0 : nodeOf[track.parent];
        b.model.nodes[parentNode].children.push_back(nodeOf[i]);
    }

    tinygltf::Animation animation;
    animation.name = "motion";
    int times = -1;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Track& track = tracks[i];
        for (int which = 0; which < 3; ++which) {
            std::vector<float>& values = track.keys[which];
            if (values.empty()) continue;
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

struct CommandLineExport {
    bool asked = false;
    bool written = false;
    bool done = false;
    std::string path;
    double seconds = 5, fps = 30;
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
    if (!(fps > 0) || !(seconds > 0) || !std::isfinite(fps) || !std::isfinite(seconds)) {
        reportProblem("cannot write " + path + ": seconds and frames per second must be above 0");
        return false;
    }
    // Without it the file would hold the placements and no shapes, which looks like a
    // broken export rather than a call made too late.
    if (!shapeCaptureWanted)
        reportProblem("the parts' shapes were not kept, so " + path +
                      " holds only their placements: call keepShapesForExport before building "
                      "the parts");
    if (const std::string why = exportLengthProblem(seconds, fps); !why.empty()) {
        reportProblem("cannot write " + path + ": " + why);
        return false;
    }
    const int samples = sampleCount(seconds, fps);
    std::vector<Track> tracks = sceneTracks(samples);
    if (const std::string why = sizeProblem(tracks, samples); !why.empty()) {
        reportProblem("cannot write " + path + ": " + why);
        return false;
    }
    std::string why;
    for (int k = 0; k < samples && why.empty(); ++k) {
        for (KivoDev* device : std::vector<KivoDev*>(devices))
            device->update(static_cast<float>(k / fps));
        why = takeSample(tracks, k / fps);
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
    theExport.seconds = seconds;
    theExport.fps = fps;
    theExport.withFloor = withFloor;
    keepShapesForExport();
}

bool exportAskedFor() { return theExport.asked; }

bool exportFrameStep() {
    if (!theExport.asked || theExport.done) return false;
    const int samples = sampleCount(theExport.seconds, theExport.fps);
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
    if (theExport.steps == samples) {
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
        reportProblem(theExport.path + " was not written: the program ended after " +
                      std::to_string(theExport.steps - 1) + " of " +
                      std::to_string(sampleCount(theExport.seconds, theExport.fps)) + " samples");
    }
    return true;
}

} // namespace kivo
