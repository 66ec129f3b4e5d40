#pragma once

// An export read back with the format library, and the library's own placements to hold it
// against: a viewer's reading of the file beside what the window draws.

#include "mechanism/KivoDev.h"

// The format library's declarations only: its code is in the kivo library, built there
// without image decoding, so the images are taken as they are.
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

using Matrix = std::array<double, 16>; // column-major

Matrix identity();
Matrix times(const Matrix& a, const Matrix& b);
// A glTF node's matrix: translation, rotation (x, y, z, w), scale.
Matrix fromTrs(const double t[3], const double q[4], const double s[3]);
// The point m takes p to.
std::array<double, 3> apply(const Matrix& m, const std::array<double, 3>& p);

// Where the library draws a part, in its parent's frame: its pose, then its lift.
Matrix drawnPlacement(kivo::Kivolet& part);
// z up to y up, as a viewer of the file sees the library's scene.
Matrix yUp();

// update(t) on every device the stage updates, as the program's loop does.
void updateDevices(float t);

// A file of this test process in the temporary folder.
std::string tempPath(const std::string& name);
// The file read by the format library, which must find nothing to warn of.
tinygltf::Model readBack(const std::string& path);
// An accessor's floats in the buffer, and how many elements it has.
const float* floatsOf(const tinygltf::Model& model, int accessor, std::size_t& count);

// A node's placement as glTF keeps it.
struct NodeTrs {
    double t[3] = {0, 0, 0};
    double q[4] = {0, 0, 0, 1};
    double s[3] = {1, 1, 1};
};
// The node's own values, before any animation.
NodeTrs nodeRest(const tinygltf::Model& model, int node);
// The node's local placement at sample k: the animation's key where a channel moves it, the
// node's own value elsewhere.
NodeTrs nodeTrsAt(const tinygltf::Model& model, int node, std::size_t k);
Matrix nodeAt(const tinygltf::Model& model, int node, std::size_t k);

// The node's placement in the file's world: its local placement (from `localOf`) under that
// of every node above it, the root's turn to y up included.
Matrix worldOf(const tinygltf::Model& model, int node, const std::function<Matrix(int)>& localOf);

// One node of the scene as the library draws it, beside the node of the file.
struct Visit {
    kivo::Kivolet* part;
    bool device;
    std::vector<kivo::Kivolet*> chain; // the devices it is drawn inside, outermost first
    int node;
};
// The scene's parts and devices matched to the file's nodes, in drawing order: free parts,
// then each device with its parts and carried devices as its node's children.
std::vector<Visit> matchNodes(const tinygltf::Model& model);
// Where the window draws the visit's part now, as the file's root shows it (y up).
Matrix drawnWorld(const Visit& visit);
// The corners of the box the part's shape fills, and its origin: points to place both ways.
std::vector<std::array<double, 3>> cornersOf(const kivo::Kivolet& part);
