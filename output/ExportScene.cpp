/*
 * Turns the live scene into sampled tracks from which an animated scene file can be written.
 * sceneTracks lists the parts and devices once, with parents ahead of their children; takeSample
 * is then called at each time step, and adds one placement to each track. CycleFinder::sampled may
 * look at the tracks after each sample to find where the motion repeats, and keepFirstSamples cuts
 * them to a length. The tracks point at the live parts, which must outlive them. The remaining
 * functions check, wind, size and convert the geometry that goes with the tracks.
 */
#include "output/ExportScene.h"

#include "linkage/Linkage.h"
#include "mechanism/KivoDev.h"
#include "mechanism/Kivolet.h"
#include "mechanism/PartNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kivo {

namespace {

// The placement a part is drawn with in its parent's frame: its pose, then its lift along
// its own z. A hidden part is drawn at no size.
Trs placementOf(const Kivolet& part, bool hidden) {
    // The matrix is stored by columns: m[4 * c + r] is row r of column c, and m[12] to m[14] hold
    // the position. A column (0, 2, 0) gives scale 2 and axis (0, 1, 0). A column of no length
    // takes the matching unit axis, so nothing is divided by zero.
    const double* m = part.pose.m;
    Trs out;
    double axis[3][3];
    for (int c = 0; c < 3; ++c) {
        const double length = std::sqrt(m[4 * c] * m[4 * c] + m[4 * c + 1] * m[4 * c + 1] +
                                        m[4 * c + 2] * m[4 * c + 2]);
        // Only the scale tells that a part is hidden; its position and rotation go on as usual.
        out.s[c] = hidden ? 0.0 : length;
        for (int r = 0; r < 3; ++r)
            axis[c][r] = length > 0 ? m[4 * c + r] / length : (r == c ? 1.0 : 0.0);
    }
    // The z column still carries its scale here, so a lift of 3 on a part scaled by 2 along z
    // moves it by 6.
    for (int r = 0; r < 3; ++r)
        out.t[r] = m[12 + r] + m[8 + r] * part.lift;
    quaternionOfAxes(axis, out.r);
    return out;
}

bool finite(const Trs& p) {
    for (double v :
         {p.t[0], p.t[1], p.t[2], p.r[0], p.r[1], p.r[2], p.r[3], p.s[0], p.s[1], p.s[2]})
        if (!std::isfinite(v)) return false;
    return true;
}

// A device among parts draws nothing there: it has its own node, among the devices.
bool isDevice(const Kivolet& part) { return dynamic_cast<const KivoDev*>(&part) != nullptr; }

// Adds the device, then its parts, then the devices it carries, each with the index of its parent.
// An index is used because emplace_back may move the tracks in memory. A device at 4 with two
// parts puts them at 5 and 6, and its first carried device at 7, all three with parent 4.
void addDevice(KivoDev& device, int parent, std::vector<Track>& tracks) {
    tracks.emplace_back(&device, true, parent);
    const int self = static_cast<int>(tracks.size()) - 1;
    for (Kivolet* part : device.parts)
        if (!isDevice(*part)) tracks.emplace_back(part, false, self);
    for (KivoDev* carried : device.carried)
        addDevice(*carried, self, tracks);
}

const double* channelOf(const Trs& p, int which) {
    return which == 0 ? p.t : which == 1 ? p.r : p.s;
}

} // namespace

void Track::add(Trs placement) {
    // Each rotation on the same side as the one before, so that interpolating between
    // them never turns the long way round.
    double* q = placement.r;
    // q and -q are the same rotation, so a negative dot product with the last one is cured by
    // flipping all four signs: (0, 0, 0, -1) after (0, 0, 0, 1) is stored as (0, 0, 0, 1).
    if (samples > 0 && q[0] * lastRotation[0] + q[1] * lastRotation[1] + q[2] * lastRotation[2] +
                               q[3] * lastRotation[3] <
                           0)
        for (double& c : placement.r)
            c = -c;
    std::copy(q, q + 4, lastRotation);
    if (samples == 0) first = placement;
    for (int which = 0; which < 3; ++which) {
        const int n = which == 1 ? 4 : 3;
        const double* now = channelOf(placement, which);
        const double* was = channelOf(first, which);
        std::vector<float>& into = keys[which];
        // A channel stays empty while it equals the first sample, compared as the floats that
        // would be stored. At the first change the earlier samples are filled in: a position that
        // holds for samples 0 to 4 and moves at 5 gets 15 floats of the old value, then 3 of the
        // new.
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

// Takes unit axes as columns and gives x, y, z, w. The identity has trace 3, so k is 4 and w is 1.
// A half turn about x has trace -1 and takes the second branch, where k is 4, x is 1 and w is 0.
void quaternionOfAxes(const double axis[3][3], double q[4]) {
    // Shepperd's method: the largest of the four candidates keeps the division well away
    // from zero.
    auto R = [&axis](int r, int c) { return axis[c][r]; };
    const double trace = R(0, 0) + R(1, 1) + R(2, 2);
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
    // Axes that are not quite perpendicular give a quaternion whose length is not quite 1.
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int i = 0; i < 4; ++i)
        q[i] /= length;
}

std::vector<Track> sceneTracks(std::size_t expectedSamples) {
    std::vector<Track> tracks;
    for (Kivolet* part : freeParts)
        if (!isDevice(*part)) tracks.emplace_back(part, false, -1);
    for (KivoDev* device : devices)
        addDevice(*device, -1, tracks);
    // Done once the list is complete, and before the first sample, since Track::add reserves by
    // expectedSamples.
    for (Track& track : tracks) {
        track.expectedSamples = expectedSamples;
        if (!track.device) track.trace = dynamic_cast<const JointTrace*>(track.part);
    }
    return tracks;
}

// One name for each track in the same order, so an index serves both lists.
std::vector<std::string> nodeNames(const std::vector<Track>& tracks) {
    std::vector<std::string> names;
    for (const Track& track : tracks)
        names.push_back(nameOf(*track.part));
    return names;
}

// Returns an empty string, or the reason it stopped. The clock must already stand at `seconds`,
// which is used only in the messages. After a failure the tracks ahead of the bad one have one
// sample more than the rest, so sampling must not go on with them.
std::string takeSample(std::vector<Track>& tracks, double seconds) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Track& track = tracks[i];
        // Brings the pose up to date before it is read below.
        track.part->recompute();
        char when[32];
        std::snprintf(when, sizeof when, "%g", seconds);
        // A device's own visible flag is not consulted when it draws its parts.
        Trs placement = placementOf(*track.part, !track.device && !track.part->visible);
        if (track.trace) {
            // The window draws a trace in its device's frame, whatever the part's pose.
            placement = Trs{};
            if (!track.part->visible) placement.s[0] = placement.s[1] = placement.s[2] = 0;
            const JointTrace& trace = *track.trace;
            if (trace.size() > 0) { // none ever, for a joint the linkage does not have
                const Point2 p = trace.point(trace.size() - 1);
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(trace.z()))
                    return describePart(*track.part) +
                           " has a traced place that is not a finite number at " + when + " s";
                // A place is stored even when it repeats the last one, which keeps one pair per
                // sample, as keepFirstSamples counts on; traceStrip drops the repeats later.
                track.tracePoints.push_back(p.x);
                track.tracePoints.push_back(p.y);
            }
        }
        if (!finite(placement))
            return describePart(*track.part) + " has a placement that is not a finite number at " +
                   when + " s";
        track.add(placement);
    }
    return "";
}

std::string nonFiniteVertex(const std::vector<Track>& tracks) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Kivolet& part = *tracks[i].part;
        if (tracks[i].device || !part.capturedShape) continue;
        for (const CapturedSurface& surface : part.capturedShape->surfaces)
            for (const CapturedVertex& v : surface.vertices)
                for (float f : {v.position[0], v.position[1], v.position[2], v.normal[0],
                                v.normal[1], v.normal[2], v.texCoord[0], v.texCoord[1]})
                    if (!std::isfinite(f))
                        return describePart(part) + " has a vertex that is not a finite number";
    }
    return "";
}

namespace {
// Channel `which` of sample k, as the file keeps it.
const float* sampleOf(const Track& track, int which, std::size_t k, float (&first)[4]) {
    // The result points into the track's keys, or into the caller's buffer when the channel is
    // constant. Comparing two samples therefore takes two buffers.
    const int n = which == 1 ? 4 : 3;
    if (!track.keys[which].empty()) return track.keys[which].data() + k * n;
    const double* was = channelOf(track.first, which);
    for (int c = 0; c < n; ++c)
        first[c] = static_cast<float>(was[c]);
    return first;
}

bool sameSample(const std::vector<Track>& tracks, std::size_t a, std::size_t b, double tolerance) {
    for (const Track& track : tracks) {
        float firstA[4], firstB[4];
        for (int which = 0; which < 3; ++which) {
            const float* x = sampleOf(track, which, a, firstA);
            const float* y = sampleOf(track, which, b, firstB);
            if (which == 1) {
                // q and -q are one rotation; a component moves by half the angle turned.
                double same = 0, opposite = 0;
                for (int c = 0; c < 4; ++c) {
                    same = std::max(same, std::abs(double(x[c]) - y[c]));
                    opposite = std::max(opposite, std::abs(double(x[c]) + y[c]));
                }
                // Written as "not within" so that a NaN counts as a difference.
                if (!(std::min(same, opposite) <= 1e-4)) return false;
                continue;
            }
            // Positions are judged relative to the size of the scene, scales by a fixed amount. A
            // part that is hidden in one sample and shown at ordinary size in the other differs in
            // scale, so the samples do not match.
            const double allowed = which == 0 ? tolerance : 1e-4;
            for (int c = 0; c < 3; ++c)
                if (!(std::abs(double(x[c]) - y[c]) <= allowed)) return false;
        }
    }
    return true;
}
} // namespace

// Must be called after each successful takeSample, from the first one on: the tolerance is set at
// sample 0, and a skipped sample would go unchecked for all candidates. The first track's count
// stands for all of them.
void CycleFinder::sampled(const std::vector<Track>& tracks) {
    if (tracks.empty() || found) return;
    const std::size_t n = tracks.front().samples - 1; // the newest sample's number
    if (n == 0) {
        double size = 0;
        for (const Track& track : tracks)
            for (double c : track.first.t)
                size = std::max(size, std::abs(c));
        // With the farthest first position coordinate at 50 the tolerance is 0.005; a scene wholly
        // at the origin counts as size 1.
        tolerance = 1e-4 * (size > 0 ? size : 1);
        return;
    }
    // A candidate P holds while sample n matches sample n - P, up to n = P + its check.
    std::vector<std::size_t> kept;
    // A period of 4 becomes a candidate when sample 4 matches sample 0. Samples 5, 6 and 7 must
    // then match 1, 2 and 3, and if checkedSamples is at least 4 it is confirmed when 8 matches 4.
    // One mismatch drops it for good. Candidates stay in rising order, so the shortest that holds
    // is confirmed first.
    for (std::size_t p : candidates) {
        if (!sameSample(tracks, n, n - p, tolerance)) continue;
        if (n == p + std::min(p, CycleFinder::checkedSamples)) {
            found = p;
            return;
        }
        kept.push_back(p);
    }
    candidates = kept;
    // Matches with sample 0 count only once something has moved away from it; otherwise a scene
    // that starts at rest would offer a period of 1. A scene that stays still gets no candidate.
    if (sameSample(tracks, n, 0, tolerance)) {
        if (moved) candidates.push_back(n);
    } else {
        moved = true;
    }
}

// Constant channels have no keys to cut, as their value is in `first`. lastRotation is left at the
// last sample taken, so this belongs after sampling has ended.
void keepFirstSamples(std::vector<Track>& tracks, std::size_t samples) {
    for (Track& track : tracks) {
        if (track.samples <= samples) continue;
        track.samples = samples;
        if (track.tracePoints.size() > 2 * samples) track.tracePoints.resize(2 * samples);
        for (int which = 0; which < 3; ++which)
            if (!track.keys[which].empty())
                track.keys[which].resize(samples * (which == 1 ? 4 : 3));
    }
}

std::vector<std::uint32_t> facingTheirNormals(const CapturedSurface& surface) {
    std::vector<std::uint32_t> out = surface.indices;
    // Written as i + 2 < size so that an empty list or one or two left-over indices are passed
    // over.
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
        // For corners (0, 0, 0), (1, 0, 0), (0, 1, 0) the face points along +z; with three normals
        // of (0, 0, -1) the sum is -3 and the last two corners change places. A sum of zero, as
        // for a triangle without area, leaves the order alone.
        for (int k = 0; k < 3; ++k)
            facing += face[k] * (double(a.normal[k]) + b.normal[k] + c.normal[k]);
        if (facing < 0) std::swap(out[i + 1], out[i + 2]);
    }
    return out;
}

std::vector<float> traceStrip(const Track& track) {
    std::vector<float> strip;
    if (!track.trace) return strip;
    const std::vector<double>& p = track.tracePoints;
    // The places kept, newest first, until the trace's capacity is reached.
    const std::size_t most = static_cast<std::size_t>(track.trace->capacity());
    std::vector<std::size_t> kept;
    // Only neighbouring repeats are dropped, and they do not use up capacity: A A B B keeps B and
    // A, while A B A keeps all three.
    for (std::size_t i = p.size() / 2; i-- > 0 && kept.size() < most;)
        if (kept.empty() || p[2 * i] != p[2 * kept.back()] ||
            p[2 * i + 1] != p[2 * kept.back() + 1])
            kept.push_back(i);
    // One place alone makes no line, so the strip stays empty.
    if (kept.size() < 2) return strip;
    const float z = static_cast<float>(track.trace->z());
    // Turned back to oldest first, three floats to a place.
    for (auto i = kept.rbegin(); i != kept.rend(); ++i)
        strip.insert(strip.end(),
                     {static_cast<float>(p[2 * *i]), static_cast<float>(p[2 * *i + 1]), z});
    return strip;
}

double largestFileBytes(const std::vector<Track>& tracks, double samples) {
    // Counts each channel as if it changed: 3 + 4 + 3 floats make 40 bytes per track and sample.
    // With 5 tracks and 100 samples that is 400 + 20000 bytes. The sum is kept in double, so a
    // huge sample count cannot wrap round.
    double bytes = samples * 4 + double(tracks.size()) * samples * 40;
    for (const Track& track : tracks) {
        if (track.trace)
            bytes += std::min(samples, double(track.trace->capacity())) * 3 * sizeof(float);
        if (track.device || !track.part->capturedShape) continue;
        for (const CapturedSurface& surface : track.part->capturedShape->surfaces)
            bytes += surface.vertices.size() * sizeof(CapturedVertex) +
                     surface.indices.size() * sizeof(std::uint32_t);
    }
    return bytes;
}

} // namespace kivo
