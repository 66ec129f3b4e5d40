/*
 * Builds the drawable parts of a planar linkage and moves them with its solved joints. The
 * constructor solves a first pose, sweeps the drivers to give crossing pieces separate layers,
 * then makes the beams, pins and slider parts from that. From then on data flows one way: update()
 * has the model solve for a time, and place() reads the joint positions and writes the pose of
 * each part, trace and attached part. Beams and slider parts share the model's numbering, while
 * pins have a list of their own joints, so these vectors must keep their order.
 */
#include "linkage/Linkage.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/Report.h"
#include "linkage/PartPlacement.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kivo {

namespace {
// Enough poses over one sweep of the drivers to see every crossing of bars a few units
// long turning by a few degrees a sample.
constexpr int layeringSamples = 120;

float distanceOf(Point2 a, Point2 b) {
    return static_cast<float>(std::hypot(b.x - a.x, b.y - a.y));
}
} // namespace

// The lower clamp keeps the ring from being empty, which the modulo in add() and point() relies
// on. The whole ring is allocated here, so adding points later allocates nothing.
JointTrace::JointTrace(int joint, int capacity, double z)
    : tracedJoint(joint), ring(std::clamp(capacity, 2, mostPoints)), height(z) {}

// Writes at `next` and wraps round, so a full ring loses its oldest point. With a capacity of 3,
// the fourth point lands in slot 0, leaving next = 1 and count = 3.
void JointTrace::add(Point2 p) {
    if (count > 0) {
        const Point2 last = point(count - 1);
        if (last.x == p.x && last.y == p.y) return;
    }
    ring[next] = p;
    next = (next + 1) % static_cast<int>(ring.size());
    count = std::min(count + 1, static_cast<int>(ring.size()));
}

// Counts back from the write position; adding n keeps the left side of % from going negative. With
// n = 3, next = 1 and count = 3, i = 0 gives (1 - 3 + 0 + 3) % 3 = slot 1, the oldest. The caller
// keeps i within 0 to size() - 1.
Point2 JointTrace::point(int i) const {
    const int n = static_cast<int>(ring.size());
    return ring[(next - count + i + n) % n];
}

void JointTrace::drawAfterGround() {
    if (!visible || count < 2) return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(2);
    glColor3fv(colour);
    glBegin(GL_LINE_STRIP);
    // Going from oldest to newest through point() keeps the strip in order of time; reading the
    // ring's slots directly would draw a line across the place where it wraps.
    for (int i = 0; i < count; ++i) {
        const Point2 p = point(i);
        glVertex3d(p.x, p.y, height);
    }
    glEnd();
    glPopAttrib();
}

Linkage::Linkage(LinkageModel model, LinkageLook look) : linkage(std::move(model)), style(look) {
    setName(linkage.name());
    // Solve the first pose, then see where the bars go over a sweep of the drivers, so
    // that crossing pieces get layers of their own.
    linkage.update(0);
    // Also fills pieceOfBar and pieceOfSlider, which layerOfBar() looks up together with
    // layerOfPiece. No layer can be asked for before this line and the next have run.
    const std::vector<LinkagePiece> pieces = linkagePieces(linkage, pieceOfBar, pieceOfSlider);
    // The sweep puts the model's pose back when it is done, so the lengths measured below belong
    // to the first pose.
    layerOfPiece = assignLayers(pieces, linkage.sweep(layeringSamples));

    // The factor 1.5 for the hub's height appears again in layerHeight() and place(); the three
    // must change together or hubs and pins no longer fit the layers.
    const float hubDiameter = style.barWidth * 1.5f;
    const float hubHeight = style.barThickness * 1.5f;
    for (const LinkageModel::Bar& bar : linkage.bars())
        beams.push_back(std::make_unique<Beam>(static_cast<float>(bar.length * style.scale),
                                               style.barWidth, style.barThickness, hubDiameter,
                                               hubHeight, 0.0f));
    // A pin through every joint where pieces of different layers meet, from the lowest of
    // their layers to the highest.
    const int jointCount = static_cast<int>(linkage.joints().size());
    // The extreme starting values mark a joint that no piece has noted: its low stays above its
    // high, so the test below gives it no pin.
    std::vector<int> low(jointCount, INT_MAX), high(jointCount, INT_MIN);
    auto note = [&](int joint, int layer) {
        low[joint] = std::min(low[joint], layer);
        high[joint] = std::max(high[joint], layer);
    };
    for (size_t b = 0; b < linkage.bars().size(); ++b) {
        note(linkage.bars()[b].a, layerOfBar(static_cast<int>(b)));
        note(linkage.bars()[b].b, layerOfBar(static_cast<int>(b)));
    }
    // Just the sliding joint is noted here; the ends of the track get a pin only if bars meet
    // there in different layers.
    for (size_t s = 0; s < linkage.sliders().size(); ++s)
        note(linkage.sliders()[s].joint, layerOfPiece[pieceOfSlider[s]]);
    for (int j = 0; j < jointCount; ++j) {
        if (low[j] >= high[j]) continue;
        // The pin reaches 0.7 hub heights past the outer layers at each end. With the default
        // look, layers 0 and 2 give 0.38 + 0.15 * 1.4 = 0.59, and place() starts it at -0.105, so
        // it ends at 0.485.
        const float length =
            static_cast<float>(layerHeight(high[j]) - layerHeight(low[j])) + hubHeight * 1.4f;
        pins.push_back(std::make_unique<Rail>(length, style.pinDiameter, 0, 0));
        pinJoint.push_back(j);
        pinLowLayer.push_back(low[j]);
    }
    for (const LinkageModel::Slider& s : linkage.sliders()) {
        // The track's length is taken once, from the first pose; place() later moves and turns the
        // track but does not resize it.
        const float length = distanceOf(linkage.position(s.lineA), linkage.position(s.lineB)) *
                             static_cast<float>(style.scale);
        if (style.pistons) {
            const float diameter =
                style.pistonDiameter > 0 ? style.pistonDiameter : style.barWidth * 3;
            // One length serves all the sliders. It is also how place() tells pistons from
            // sleeves, so it must stay 0 when the look has no pistons.
            pistonLength = style.pistonLength > 0 ? style.pistonLength : diameter;
            bores.push_back(std::make_unique<Bore>(length, diameter * 1.04f, diameter * 1.3f));
            pistons.push_back(std::make_unique<Rail>(pistonLength, diameter, 0.0f, 0.0f));
            // These plain pointers stay good while the owning vectors grow, because the parts
            // themselves live on the heap.
            sliderTracks.push_back(bores.back().get());
            sliderBlocks.push_back(pistons.back().get());
            continue;
        }
        const float d = style.barWidth * 0.6f;
        tracks.push_back(std::make_unique<Rail>(length, d, d * 1.4f, d * 1.4f));
        blocks.push_back(std::make_unique<Tube>(style.barWidth * 2, d * 1.8f, style.barWidth * 0.3f,
                                                d * 1.2f, style.barWidth * 0.3f));
        sliderTracks.push_back(tracks.back().get());
        sliderBlocks.push_back(blocks.back().get());
    }
    // The count has to match the parts made above: one for each beam and pin, and two for each
    // slider in either style.
    adopt(static_cast<int>(beams.size() + pins.size() + 2 * sliderTracks.size()));
    nameParts();
    // Runs before any trace or attachment exists, so the look's colour tints the linkage's own
    // pieces and leaves later additions as they are.
    for (Kivolet* part : parts)
        part->setTint(style.colour[0], style.colour[1], style.colour[2]);
    place();
}

void Linkage::nameParts() {
    for (size_t b = 0; b < beams.size(); ++b)
        if (linkage.hasBarName(static_cast<int>(b)))
            beams[b]->setName(linkage.barName(static_cast<int>(b)));
    for (size_t p = 0; p < pins.size(); ++p)
        if (linkage.hasJointName(pinJoint[p]))
            pins[p]->setName(linkage.jointName(pinJoint[p]) + " pin");
    for (size_t s = 0; s < sliderBlocks.size(); ++s) {
        if (!linkage.hasSliderName(static_cast<int>(s))) continue;
        const std::string name = linkage.sliderName(static_cast<int>(s));
        sliderBlocks[s]->setName(name);
        sliderTracks[s]->setName(name + " track");
    }
}

void Linkage::colourBar(int bar, float red, float green, float blue) {
    if (bar < 0 || bar >= static_cast<int>(beams.size())) {
        reportProblem("linkage '" + linkage.name() + "': no bar " + std::to_string(bar) +
                      " to colour; nothing changed");
        return;
    }
    beams[bar]->setTint(red, green, blue);
}

// A plate has no part of its own, so its bars are found by the plate number they carry. A plate of
// four joints has 2 * 4 - 3 = 5 bars, all tinted here.
void Linkage::colourPlate(int plate, float red, float green, float blue) {
    bool found = false;
    for (size_t b = 0; b < linkage.bars().size(); ++b)
        if (linkage.bars()[b].plate == plate) {
            beams[b]->setTint(red, green, blue);
            found = true;
        }
    if (!found)
        reportProblem("linkage '" + linkage.name() + "': no plate " + std::to_string(plate) +
                      " to colour; nothing changed");
}

void Linkage::colourSlider(int slider, float red, float green, float blue) {
    if (slider < 0 || slider >= static_cast<int>(sliderBlocks.size())) {
        reportProblem("linkage '" + linkage.name() + "': no slider " + std::to_string(slider) +
                      " to colour; nothing changed");
        return;
    }
    sliderBlocks[slider]->setTint(red, green, blue);
    sliderTracks[slider]->setTint(red, green, blue);
}

Linkage::~Linkage() {
    // The linkage's own parts are members destroyed after `attachments`; each would call
    // letGo on a linkage half gone.
    for (Kivolet* part : parts)
        part->owner = nullptr;
    parts.clear();
    // Attached parts belong to someone else: they are left without an owner, not destroyed.
    attachments.clear();
}

// One layer is a hub's height plus the gap. With the default look that is 0.1 * 1.5 + 0.04 = 0.19,
// so layer 2 lies at 0.38.
double Linkage::layerHeight(int layer) const {
    return layer * (style.barThickness * 1.5 + style.layerGap);
}

Point2 Linkage::scaled(int joint) const {
    const Point2 p = linkage.position(joint);
    return {p.x * style.scale, p.y * style.scale};
}

// A joint number that does not exist gives the origin, as the model's position() returns zeros for
// it.
Vec4 Linkage::jointPoint(int joint) const {
    const Point2 p = scaled(joint);
    return {p.x, p.y, 0, 1};
}

// `t` is the time since the start, not a step. When the model cannot reach the pose asked for, it
// holds the last one and the parts are placed there again.
void Linkage::update(float t) {
    linkage.update(static_cast<double>(speed()) * t);
    place();
}

// Derives every pose afresh from the model's current joints, so it can be called at any time;
// trace() and attach() use it to put a new part right without waiting for an update.
void Linkage::place() {
    auto put = [](Kivolet& part, const Pose& pose) {
        part.pose = pose;
        part.dirty = false; // the pose is set whole, not from angles
    };
    const std::vector<LinkageModel::Bar>& bars = linkage.bars();
    for (size_t b = 0; b < bars.size(); ++b)
        put(*beams[b], poseAlongX(scaled(bars[b].a), scaled(bars[b].b),
                                  layerHeight(layerOfBar(static_cast<int>(b)))));
    const float hubHeight = style.barThickness * 1.5f;
    for (size_t p = 0; p < pins.size(); ++p) {
        const Point2 at = scaled(pinJoint[p]);
        // The second point only gives a direction: pins keep facing along x and do not turn with
        // the bars.
        put(*pins[p],
            poseAlongX(at, {at.x + 1, at.y}, layerHeight(pinLowLayer[p]) - hubHeight * 0.7));
    }
    const std::vector<LinkageModel::Slider>& sliders = linkage.sliders();
    for (size_t s = 0; s < sliders.size(); ++s) {
        const double z = layerHeight(layerOfPiece[pieceOfSlider[s]]);
        const Point2 a = scaled(sliders[s].lineA), b = scaled(sliders[s].lineB);
        Point2 at = scaled(sliders[s].joint);
        put(*sliderTracks[s], poseAlongZ(a, b, z));
        if (pistonLength >
            0) { // a piston starts half its length back, so its middle is on the joint
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            // A fraction of the track's length: a piston 0.9 long on a track of 4.5 gives 0.1,
            // which moves the start back by 0.45. A track of no length gives 0 instead of a
            // division by zero.
            const double back = length > 0 ? pistonLength * 0.5 / length : 0;
            at = {at.x - (b.x - a.x) * back, at.y - (b.y - a.y) * back};
        }
        // The block's direction is the track's, laid off from its own start point, so it stays
        // parallel to the track wherever the joint is.
        put(*sliderBlocks[s], poseAlongZ(at, {at.x + b.x - a.x, at.y + b.y - a.y}, z));
    }
    const int jointCount = static_cast<int>(linkage.joints().size());
    // The range test is needed because trace() also makes a trace for a joint that does not exist;
    // such a trace gets no points.
    for (auto& trace : traces)
        if (trace->joint() >= 0 && trace->joint() < jointCount) trace->add(scaled(trace->joint()));
    for (const Attachment& a : attachments) {
        const LinkageModel::Bar& bar = bars[a.bar];
        // The offset is applied inside the bar's frame and the pose is overwritten each time, so
        // to shift a riding part its offset must change, not its pose.
        put(*a.part,
            compose(poseAlongX(scaled(bar.a), scaled(bar.b), layerHeight(layerOfBar(a.bar))),
                    a.offset));
    }
}

// A bad joint number is reported but still yields a trace, so the caller gets a valid reference
// either way. Each call adds another trace, even for a joint that has one.
JointTrace& Linkage::trace(int joint, int points) {
    if (joint < 0 || joint >= static_cast<int>(linkage.joints().size()))
        reportProblem("linkage '" + linkage.name() + "': no joint " + std::to_string(joint) +
                      " to trace; the trace stays empty");
    // Every point is kept in memory and drawn every frame; a count far beyond what anyone
    // watches would only exhaust memory.
    if (points > JointTrace::mostPoints)
        reportProblem("linkage '" + linkage.name() + "': a trace of " + std::to_string(points) +
                      " points is more than the " + std::to_string(JointTrace::mostPoints) +
                      " a trace keeps; it keeps " + std::to_string(JointTrace::mostPoints));
    // Just above the highest bar at that joint, so the curve shows beside its own bars.
    int top = 0;
    for (size_t b = 0; b < linkage.bars().size(); ++b)
        if (linkage.bars()[b].a == joint || linkage.bars()[b].b == joint)
            top = std::max(top, layerOfBar(static_cast<int>(b)));
    traces.push_back(
        std::make_unique<JointTrace>(joint, points, layerHeight(top) + style.barThickness));
    adopt(1);
    // Gives the new trace its first point at once; the other traces skip theirs, as their joints
    // have not moved.
    place();
    return *traces.back();
}

void Linkage::attach(Kivolet& part, int bar, const Pose& offset) {
    if (bar < 0 || bar >= static_cast<int>(linkage.bars().size())) {
        reportProblem("linkage '" + linkage.name() + "': no bar " + std::to_string(bar) +
                      " to attach a part to; the part stays where it is");
        return;
    }
    if (&part == this) {
        // Its pose would be set from its own bars, inside its own frame, every update.
        reportProblem(
            "linkage '" + linkage.name() +
            "': a linkage cannot be attached to its own bar (to itself); it stays where it is");
        return;
    }
    // Letting go first also drops an earlier attachment to this linkage, so a part attached twice
    // rides on its latest bar only.
    if (part.owner) part.owner->letGo(part); // from here, or from another linkage's bar
    removeLast<Kivolet>(freeParts, &part);
    part.owner = this;
    parts.push_back(&part);
    attachments.push_back({&part, bar, offset});
    place();
}

// The attachment goes before the base class releases the part; left behind, it would have place()
// write through a pointer to a part that may be gone.
void Linkage::letGo(Kivolet& part) {
    attachments.erase(std::remove_if(attachments.begin(), attachments.end(),
                                     [&](const Attachment& a) { return a.part == &part; }),
                      attachments.end());
    KivoDev::letGo(part);
}

// Compares addresses, since a part does not know its own number. A slider's track matches nothing
// here, so grabbing it gives -1 while its block gives the driver.
int Linkage::driverOfPart(const Kivolet& part) const {
    const auto& drivers = linkage.drivers();
    for (size_t d = 0; d < drivers.size(); ++d) {
        // The pin at a driven joint (a crank's tip, a slide's block) is held as the joint.
        for (size_t p = 0; p < pins.size(); ++p)
            if (pins[p].get() == &part && pinJoint[p] == drivers[d].joint)
                return static_cast<int>(d);
        if (drivers[d].crank) {
            const int bar = drivers[d].bar;
            if (bar >= 0 && bar < static_cast<int>(beams.size()) && beams[bar].get() == &part)
                return static_cast<int>(d);
            continue;
        }
        for (size_t s = 0; s < linkage.sliders().size() && s < sliderBlocks.size(); ++s)
            if (linkage.sliders()[s].joint == drivers[d].joint && sliderBlocks[s] == &part)
                return static_cast<int>(d);
    }
    return -1;
}

// The model refuses a second driver on a joint that is already driven, so the first match is the
// only one.
int Linkage::driverAtJoint(int joint) const {
    const auto& drivers = linkage.drivers();
    for (size_t d = 0; d < drivers.size(); ++d)
        if (drivers[d].joint == joint) return static_cast<int>(d);
    return -1;
}

} // namespace kivo
