#pragma once

#include "linkage/Linkage.h"
#include "linkage/LinkageModel.h"

#include <string>
#include <vector>

namespace kivo {

// What a mechanism file says, checked and ready to build: plain values and the linkages'
// models (pure, so they are put together while the file is read). Angles in degrees,
// lengths in the scene's units, times in seconds.

// Where in the file something was written (from 1), for errors found after reading.
struct FilePlace {
    int line = 0, column = 0;
};

struct StageSettings {
    std::string title = "kivo";
    bool textured = true;
    bool lightBackground = true;
    int floor = 2;             // grounds::tiles
    int materials = 1;         // materials::metal
    int width = 0, height = 0; // 0: the stage's own size
    bool cameraGiven = false;
    bool cameraAnglesGiven = false; // an elevation or an azimuth among them
    float cameraDistance = 20, cameraElevation = 0, cameraAzimuth = 0; // degrees
    bool targetGiven = false;
    double target[3] = {0, 0, 0};
    bool frame = true;       // frame a device over its motion
    std::string frameDevice; // empty: the whole mechanism
    double frameSeconds = 4;
    double frameMargin = 0.1;
};

// A placement: position and the four angles of a part (heading, tilt, roll, spin).
struct Placement {
    double at[3] = {0, 0, 0};
    double heading = 0, tilt = 0, roll = 0, spin = 0;
};

// Gears in mesh turn about one axis: the z of the frame their heading, tilt and roll give
// them (their spin left out), and the second's direction from the first is measured in
// that frame. How far the second's frame is turned from the first's about that axis, in
// degrees (its teeth count their spin from there), or NaN when the axes are not the same.
double meshTwist(const Placement& first, const Placement& second);

// A value over time: start + rate * t, centre + amplitude * sin(360 t / period + phase), or
// another's value times ratio (a part's spin, or a linkage driver's value).
struct MotionDescription {
    enum Kind { none, linear, oscillating, following } kind = none;
    double start = 0, rate = 0;
    double centre = 0, amplitude = 0, period = 1, phase = 0;
    std::string follow; // following: a part or a driver
    double ratio = 1;
    FilePlace place;
    double valueAt(double t) const; // linear and oscillating
};

struct PartDescription {
    enum Kind { pillar, rail, tube, beam, gear } kind = pillar;
    std::string name;
    float size[6] = {0, 0, 0, 0, 0, 0}; // the kind's constructor arguments, in order
    int teeth = 0;                      // a gear's
    Placement placement;
    double lift = 0;
    bool visible = true;
    float tint[3] = {1, 1, 1};
    int materials = 0; // 0: the stage's set
    MotionDescription turn;
    std::string meshWith; // the gear this one meshes with (it places and turns this one)
    double meshDirection = 0;
    std::string rideLinkage, rideBar; // rides on that bar
    Placement rideOffset;
    FilePlace place;
};

struct LinkageDescription {
    std::string name;
    LinkageModel model{""};
    LinkageLook look;
    std::vector<std::pair<int, int>> traces;          // joint, points kept
    std::vector<std::string> jointNames, driverNames; // by number in the model
    // A named bar a part may ride on: a bar, a crank's bar, or a plate's first bar.
    std::vector<std::pair<std::string, int>> rideableBars;
    // Colours of single pieces, over the look's: a bar (or a crank's bar), a plate or a
    // slider, by its number in the model.
    enum Piece { bar, plate, slider };
    struct PieceColour {
        Piece piece;
        int number;
        float rgb[3];
    };
    std::vector<PieceColour> colours;
    Placement placement;
    std::string rideOn; // a part of the device that holds the linkage
    Placement rideOffset;
    FilePlace place;
};

struct DeviceDescription {
    std::string name;
    Placement placement;
    std::string rideOn;   // a part of the device that holds this one
    bool planets = false; // a planet carrier round `sun`, a gear of the holding device
    std::string sun;
    int planetTeeth = 0;
    std::vector<PartDescription> parts;
    std::vector<LinkageDescription> linkages;
    std::vector<DeviceDescription> devices;
    FilePlace place;
};

struct MechanismDescription {
    std::string file;
    StageSettings stage;
    DeviceDescription top;
};

} // namespace kivo
