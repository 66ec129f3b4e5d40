#pragma once

#include "draw/ShapeCapture.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

class JointTrace;
class Kivolet;

// The scene as an export samples it: its nodes in drawing order, each node's placements
// kept as the file will keep them, and the checks that keep a number that is not finite out
// of the file.

// A node's placement as glTF keeps it: translation, rotation (x, y, z, w), scale.
struct Trs {
    double t[3] = {0, 0, 0};
    double r[4] = {0, 0, 0, 1};
    double s[3] = {1, 1, 1};
};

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
    // A linkage's trace: its joint's place at every sample (x, y in its device's frame, as
    // the window draws the trace), from which the node's line strip is made.
    const JointTrace* trace = nullptr;
    std::vector<double> tracePoints;

    Track(Kivolet* p, bool d, int up) : part(p), device(d), parent(up) {}
    void add(Trs placement);
};

// The line strip of a trace's node, x, y, z in its device's frame: the path its joint took
// over the samples, a place met again at once kept once (as the window keeps them), the
// latest trace capacity of them, at the height the window draws the trace. Empty for a node
// that is no trace, or when fewer than 2 places are left: such a trace has no node.
std::vector<float> traceStrip(const Track& track);

// The unit quaternion (x, y, z, w) of the rotation whose columns are the three unit axes
// axis[0], axis[1], axis[2].
void quaternionOfAxes(const double axis[3][3], double q[4]);

// The scene's nodes in the order they are drawn: free parts, then each device with its
// parts and, inside it, the devices it carries.
std::vector<Track> sceneTracks(std::size_t expectedSamples);

// Each node's name in the file: the part's or device's name (nameOf).
std::vector<std::string> nodeNames(const std::vector<Track>& tracks);

// Takes one sample of every node at animation time `seconds`, and each trace's newest place.
// Empty when every placement and place is finite, else what a kivo: line says of the first
// that is not (a NaN in the file would make it unreadable).
std::string takeSample(std::vector<Track>& tracks, double seconds);

// Empty when every vertex of every kept shape is finite, else what a kivo: line says.
std::string nonFiniteVertex(const std::vector<Track>& tracks);

// The surface's triangles, each wound counter-clockwise seen from the side its vertex
// normals face, as glTF takes a triangle's front: the library's builders wind some faces
// either way, since the window draws both sides alike, but a viewer lights a face seen
// from behind with its normal turned round, and it shows dark. A triangle with no area
// stays as it is.
std::vector<std::uint32_t> facingTheirNormals(const CapturedSurface& surface);

// Watches the samples as they are taken for the motion's cycle: the fewest samples P after
// which every node's placement comes back, checked over a second cycle (sample k + P equal
// to sample k for every k up to P, or up to checkedSamples of a long cycle), within a
// ten-thousandth of the scene's size (and a rotation within 2e-4 radians). Found once
// P + min(P, checkedSamples) + 1 samples are in; a scene that never moved has none.
class CycleFinder {
  public:
    static constexpr std::size_t checkedSamples = 300;

    // After each takeSample.
    void sampled(const std::vector<Track>& tracks);
    std::size_t period() const { return found; }
    // Some node's placement has differed from the first sample's.
    bool sawMotion() const { return moved; }

  private:
    std::vector<std::size_t> candidates; // periods whose first return is confirmed so far
    std::size_t found = 0;
    double tolerance = 0;
    bool moved = false;
};

// Keeps only the first `samples` samples of every node.
void keepFirstSamples(std::vector<Track>& tracks, std::size_t samples);

// The most the file can take: every node moving on all three channels at every sample
// (40 bytes a sample), its times, and the meshes' vertices and indices.
double largestFileBytes(const std::vector<Track>& tracks, double samples);

} // namespace kivo
