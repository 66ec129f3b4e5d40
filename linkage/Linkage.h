#pragma once

#include "linkage/Bore.h"
#include "linkage/LinkageModel.h"
#include "mechanism/Beam.h"
#include "mechanism/KivoDev.h"
#include "mechanism/Rail.h"
#include "mechanism/Tube.h"

#include <memory>
#include <vector>

namespace kivo {

// How a Linkage looks, in device units.
struct LinkageLook {
    double scale = 1;          // device units per unit of the linkage's description
    float barWidth = 0.3f;     // flat stock
    float barThickness = 0.1f; // along the device's z
    float pinDiameter = 0.16f;
    float layerGap = 0.04f; // between stacked hubs
    // Sliders as an engine's piston in its cylinder instead of a sleeve on a rod: the
    // cylinder spans the track (lineA to lineB), cut open on the side the bars stack, and
    // the piston, centred on the slider's joint, slides in it.
    bool pistons = false;
    float pistonDiameter = 0; // 0: three bar widths
    float pistonLength = 0;   // 0: the piston's diameter
    // Multiplies what every piece shows (bars, pins, tracks, blocks), as a part's tint does;
    // white leaves them as they are. Linkage::colourBar and the like colour one piece.
    float colour[3] = {1, 1, 1};
};

// The last positions of one joint, kept in a bounded ring and drawn as a thin line strip in
// the after-ground pass (no texture), so coupler curves show. A part of its Linkage.
class JointTrace : public Kivolet {
  public:
    // The most points a trace keeps: over 25 minutes of frames at 60 a second, 1.6 MB.
    static constexpr int mostPoints = 100000;

    // Keeps `capacity` points, at least 2 and at most mostPoints (Linkage::trace says when
    // it asks for more).
    JointTrace(int joint, int capacity, double z);
    void add(Point2 p); // skips a point equal to the last one (a paused animation)
    int size() const { return count; }
    int capacity() const { return static_cast<int>(ring.size()); }
    Point2 point(int i) const; // 0 is the oldest kept
    int joint() const { return tracedJoint; }
    // Where the line lies off the linkage's plane, along the device's z.
    double z() const { return height; }
    void drawAfterGround() override;

    // The line's colour, drawn unlit: the window shows these numbers as they are, and an
    // export gives its strip the same colour.
    float colour[3] = {0.85f, 0.15f, 0.1f};

  private:
    int tracedJoint;
    std::vector<Point2> ring;
    int next = 0, count = 0;
    double height;
};

// A device that draws and moves a planar linkage. The linkage's plane is the device's xy
// plane (x, y times look.scale), and its bars stack in layers along the device's +z, so a
// linkage stands up, lies down, rides or nests as any device does. Each bar is a Beam
// between its joints, a pin (a Rail) joins the layers at a joint, a slider is a Tube on a
// Rail along its track (or a piston in its cylinder, see LinkageLook); a plate is its bars
// in one layer. Parts of an element the model names carry that name (nameOf): a bar's
// Beam as the bar (a plate's as the plate, a crank's own as the crank), a slider's block
// (Tube or piston) as the slider and its track (Rail or cylinder) as "NAME track", a pin
// as "NAME pin" after its joint; the names are read when the device is made. Parts of
// elements without a name keep the names made from their kind ("Beam 3 of four-bar").
class Linkage : public KivoDev {
  public:
    explicit Linkage(LinkageModel model, LinkageLook look = {});
    // Lets go of every part before its members go (see KivoDev::letGo).
    ~Linkage();

    // Solves the pose for speed() * t seconds and places every part.
    void update(float t) override;
    // Keeps the last `points` positions of `joint` and draws them; returns the trace. More
    // than JointTrace::mostPoints is said in a kivo: line and kept at that many.
    JointTrace& trace(int joint, int points = 720);
    // Makes `part` ride on bar `bar`: `offset` is its pose in the bar's frame (origin at
    // the bar's first joint, x along the bar, z along the device's z). The part joins this
    // device's parts, leaving any device it belonged to; destroyed, or attached to another
    // linkage, it is let go. The linkage itself cannot ride on its own bar (refused with a
    // kivo: line).
    void attach(Kivolet& part, int bar, const Pose& offset = {});
    // Takes the part out of its parts and, if it rides on a bar, off the bar.
    void letGo(Kivolet& part) override;

    LinkageModel& model() { return linkage; }
    const LinkageLook& look() const { return style; }
    int layerOfBar(int bar) const { return layerOfPiece[pieceOfBar[bar]]; }
    double layerHeight(int layer) const;
    Beam& beamOfBar(int bar) { return *beams[bar]; }
    // The device-frame point of a joint, on the linkage's plane (z = 0).
    Vec4 jointPoint(int joint) const;
    // Colours one piece, over the look's colour: a bar's Beam, every Beam of a plate, or a
    // slider's block and track. A number that is no such piece is said in a kivo: line.
    void colourBar(int bar, float red, float green, float blue);
    void colourPlate(int plate, float red, float green, float blue);
    void colourSlider(int slider, float red, float green, float blue);
    // The driver a hand turns by grabbing `part` (a crank's bar, a driven slider's block or
    // piston) or the joint `joint` (a crank's tip, a driven slider's joint); -1 for none.
    int driverOfPart(const Kivolet& part) const;
    int driverAtJoint(int joint) const;

  private:
    struct Attachment {
        Kivolet* part;
        int bar;
        Pose offset;
    };
    LinkageModel linkage;
    LinkageLook style;
    std::vector<int> pieceOfBar, pieceOfSlider, layerOfPiece;
    std::vector<std::unique_ptr<Beam>> beams;
    std::vector<std::unique_ptr<Rail>> pins;
    std::vector<int> pinJoint, pinLowLayer;
    // Each slider's track and block: a Rail and a Tube centred on the joint, or a Bore and
    // a piston (a Rail). Owned by type (parts are never deleted through Kivolet), placed
    // through sliderTracks and sliderBlocks.
    std::vector<std::unique_ptr<Rail>> tracks, pistons;
    std::vector<std::unique_ptr<Tube>> blocks;
    std::vector<std::unique_ptr<Bore>> bores;
    std::vector<Kivolet*> sliderTracks, sliderBlocks;
    float pistonLength = 0; // 0: no pistons
    std::vector<std::unique_ptr<JointTrace>> traces;
    std::vector<Attachment> attachments;

    Point2 scaled(int joint) const;
    void place();
    void nameParts(); // from the model's names
};

} // namespace kivo
