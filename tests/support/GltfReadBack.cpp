/*
 * Reads an exported glTF file and works out where each of its nodes lands, beside where the live
 * scene draws the same part, so that a test can compare the two. readBack parses the file, and
 * matchNodes pairs its nodes with parts by position in drawing order. For each pair, worldOf
 * climbs the file's node tree while drawnWorld multiplies the library's placements; both give
 * column-major matrices to apply to the points of cornersOf. The library side reads the global
 * freeParts and devices as they stand, so the scene must be in the state that the compared sample
 * was taken from.
 */
#include "support/GltfReadBack.h"

#include "mechanism/PartNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

using namespace kivo;

Matrix identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Gives a * b, so b acts on a point first and a second. Row r of column c is element 4 * c + r,
// and out must start at zero because the loops add to it.
Matrix times(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                out[4 * c + r] += a[4 * k + r] * b[4 * c + k];
    return out;
}

// Builds translation * rotation * scale: a point is scaled, turned, then moved. q must have unit
// length for rot to be a pure rotation. A quarter turn about z, q = (0, 0, 0.7071, 0.7071), gives
// rot the first column (0, 1, 0), so the x axis goes to y.
Matrix fromTrs(const double t[3], const double q[4], const double s[3]) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double rot[9] = {
        1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
        2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
        2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    Matrix m = identity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[4 * c + r] = rot[3 * c + r] * s[c];
    for (int r = 0; r < 3; ++r)
        m[12 + r] = t[r];
    return m;
}

// Treats p as a point with w = 1, so the translation in elements 12 to 14 counts. The bottom row
// is not read, which suits matrices made of turns, scales and moves.
std::array<double, 3> apply(const Matrix& m, const std::array<double, 3>& p) {
    std::array<double, 3> out{};
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    return out;
}

Matrix drawnPlacement(Kivolet& part) {
    // Comes before lift and pose are read, so that whatever it changes in them is in the result.
    part.recompute();
    Matrix lift = identity();
    lift[14] = part.lift;
    Matrix pose;
    std::copy(part.pose.m, part.pose.m + 16, pose.begin());
    // As the right-hand factor the lift acts first, along the part's own z axis; swapped, it would
    // run along the parent's z.
    return times(pose, lift);
}

// Takes (x, y, z) to (x, z, -y), a turn and not a mirroring: (1, 2, 3) goes to (1, 3, -2).
Matrix yUp() { return {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}; }

void updateDevices(float t) {
    for (KivoDev* device : devices)
        device->update(t);
}

// The process id keeps test processes running side by side apart; within one process the same name
// gives the same path again.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("kivo-export-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

namespace {
// Reports success and leaves the image without decoded pixels, since returning false would make
// the load fail.
bool noImageDecoding(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                     const unsigned char*, int, void*) {
    return true;
}
} // namespace

tinygltf::Model readBack(const std::string& path) {
    tinygltf::TinyGLTF reader;
    reader.SetImageLoader(noImageDecoding, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    const bool binary = path.size() > 4 && path.substr(path.size() - 4) == ".glb";
    const bool read = binary ? reader.LoadBinaryFromFile(&model, &err, &warn, path)
                             : reader.LoadASCIIFromFile(&model, &err, &warn, path);
    // An expectation does not end the test, so after a failed read the caller still gets the
    // model, perhaps empty.
    EXPECT_TRUE(read) << err;
    EXPECT_EQ(warn, "");
    return model;
}

// Returns a pointer into the model's own buffer, valid only while the model lives unchanged. The
// accessor must hold tightly packed 32-bit floats, as no stride is applied. count is in elements:
// 10 of a three-component accessor means 30 floats.
const float* floatsOf(const tinygltf::Model& model, int accessor, std::size_t& count) {
    const tinygltf::Accessor& a = model.accessors.at(accessor);
    const tinygltf::BufferView& v = model.bufferViews.at(a.bufferView);
    count = a.count;
    return reinterpret_cast<const float*>(model.buffers.at(v.buffer).data.data() + v.byteOffset +
                                          a.byteOffset);
}

NodeTrs nodeRest(const tinygltf::Model& model, int node) {
    const tinygltf::Node& n = model.nodes.at(node);
    NodeTrs out;
    // A value the file leaves out is an empty vector here, so nothing is copied and the default of
    // NodeTrs stays.
    std::copy(n.translation.begin(), n.translation.end(), out.t);
    std::copy(n.rotation.begin(), n.rotation.end(), out.q);
    std::copy(n.scale.begin(), n.scale.end(), out.s);
    return out;
}

// k is the index of a key, not a time, and must be below the count of every channel that moves the
// node. Interpolation must be LINEAR because it stores one value per key, which the index k * n +
// c relies on: for a rotation at k = 2 it reads floats 8 to 11.
NodeTrs nodeTrsAt(const tinygltf::Model& model, int node, std::size_t k) {
    NodeTrs out = nodeRest(model, node);
    for (const tinygltf::Animation& animation : model.animations) {
        for (const tinygltf::AnimationChannel& channel : animation.channels) {
            if (channel.target_node != node) continue;
            const tinygltf::AnimationSampler& sampler = animation.samplers.at(channel.sampler);
            EXPECT_EQ(sampler.interpolation, "LINEAR");
            std::size_t count = 0;
            const float* values = floatsOf(model, sampler.output, count);
            EXPECT_LT(k, count);
            const int n = channel.target_path == "rotation" ? 4 : 3;
            double* into = channel.target_path == "translation" ? out.t
                           : channel.target_path == "rotation"  ? out.q
                                                                : out.s;
            for (int c = 0; c < n; ++c)
                into[c] = values[k * n + c];
        }
    }
    return out;
}

Matrix nodeAt(const tinygltf::Model& model, int node, std::size_t k) {
    const NodeTrs p = nodeTrsAt(model, node, k);
    return fromTrs(p.t, p.q, p.s);
}

Matrix worldOf(const tinygltf::Model& model, int node, const std::function<Matrix(int)>& localOf) {
    Matrix world = localOf(node);
    // glTF nodes list their children but not their parent, so each step searches all nodes for the
    // one holding child. up starts at 0 only to enter the loop; it stays -1 once no parent is
    // found, which ends the climb at the root.
    for (int child = node, up = 0; up >= 0; child = up) {
        up = -1;
        for (std::size_t n = 0; n < model.nodes.size() && up < 0; ++n) {
            const std::vector<int>& children = model.nodes[n].children;
            if (std::find(children.begin(), children.end(), child) != children.end())
                up = static_cast<int>(n);
        }
        // The parent goes on the left, since its placement acts after everything gathered below
        // it.
        if (up >= 0) world = times(localOf(up), world);
    }
    return world;
}

namespace {
// The parts in a list that draw a shape of their own: a device among them draws nothing
// there (it has its node among the devices).
std::vector<Kivolet*> drawnParts(const std::vector<Kivolet*>& list) {
    std::vector<Kivolet*> out;
    for (Kivolet* part : list)
        if (!dynamic_cast<KivoDev*>(part)) out.push_back(part);
    return out;
}

// Adds the device, then its parts, then its carried devices in depth. chain is passed by value so
// that siblings do not see each other's additions, and the device joins it only after its own
// visit is stored, as it is not drawn inside itself.
void walkDevice(const tinygltf::Model& model, KivoDev& device, std::vector<Kivolet*> chain,
                int node, std::vector<Visit>& out) {
    out.push_back({&device, true, chain, node});
    chain.push_back(&device);
    const std::vector<int>& children = model.nodes.at(node).children;
    const std::vector<Kivolet*> parts = drawnParts(device.parts);
    // Returns from this call on a mismatch, before children is indexed past its end. With 3 parts
    // and 1 carried device, children 0 to 2 are the parts and 3 is the device.
    ASSERT_EQ(children.size(), parts.size() + device.carried.size());
    std::size_t i = 0;
    for (Kivolet* part : parts)
        out.push_back({part, false, chain, children[i++]});
    for (KivoDev* carried : device.carried)
        walkDevice(model, *carried, chain, children[i++], out);
}
} // namespace

std::vector<Visit> matchNodes(const tinygltf::Model& model) {
    std::vector<Visit> out;
    EXPECT_EQ(model.scenes.at(0).nodes.size(), 1u);
    const int root = model.scenes.at(0).nodes.at(0);
    std::vector<int> top = model.nodes.at(root).children;
    // The floor, when exported, is the root's first child and no part of the scene.
    if (!top.empty() && model.nodes.at(top[0]).name == "floor") top.erase(top.begin());
    // So is the stage's camera, its last child.
    if (!top.empty() && model.nodes.at(top.back()).camera >= 0) top.pop_back();
    const std::vector<Kivolet*> free = drawnParts(freeParts);
    EXPECT_EQ(top.size(), free.size() + devices.size());
    // The fatal gtest assertions need a void function, so the early return is written out; the
    // caller then gets an empty list.
    if (top.size() != free.size() + devices.size()) return out;
    std::size_t i = 0;
    for (Kivolet* part : free)
        out.push_back({part, false, {}, top[i++]});
    for (KivoDev* device : devices)
        walkDevice(model, *device, {}, top[i++], out);
    // Each node carries the name the library gives the part or device.
    for (const Visit& visit : out)
        EXPECT_EQ(model.nodes.at(visit.node).name, nameOf(*visit.part));
    return out;
}

// The chain runs outermost first and each placement is multiplied on the right, giving yUp * outer
// * inner * part. This is the same product that worldOf builds from the other end.
Matrix drawnWorld(const Visit& visit) {
    Matrix world = yUp();
    for (Kivolet* outer : visit.chain)
        world = times(world, drawnPlacement(*outer));
    return times(world, drawnPlacement(*visit.part));
}

std::vector<std::array<double, 3>> cornersOf(const Kivolet& part) {
    std::vector<std::array<double, 3>> points{{0, 0, 0}};
    const ShapeBounds& b = part.shapeBounds;
    // Bits 0, 1 and 2 of corner choose the high side in x, y and z: corner 5 is high x, low y,
    // high z. With the origin in front this gives nine points, in the part's own frame.
    for (int corner = 0; corner < 8; ++corner)
        points.push_back({corner & 1 ? b.high[0] : b.low[0], corner & 2 ? b.high[1] : b.low[1],
                          corner & 4 ? b.high[2] : b.low[2]});
    return points;
}
