#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivo {

class LoopSolver;

// A point in a linkage's own plane, in the user's units.
struct Point2 {
    double x = 0, y = 0;
};

// A driver's value for a time in seconds: a crank's angle in degrees, or a slider's
// distance along its track in the linkage's units.
using DriverFunction = std::function<double(double seconds)>;
// start + rate * t.
DriverFunction linear(double start, double rate);

// A planar linkage: joints in the plane, bars, plates and sliders that tie them, and
// drivers that set a crank's angle or a slider's place over time. SolveSpace's constraint
// solver moves it; pure (no GL), so it runs and tests without a window.
//
// Each independent loop (joints tied to each other only through fixed or driven joints)
// is solved as a system of its own, built once; an update changes only the driven values
// and starts from the previous pose, so the linkage keeps its assembly mode. An element
// added after updates have started rebuilds the systems from the pose solved last, so the
// mode is kept then too. A driver that moved far since the last solve is walked there in
// small steps: crankStepDegrees for a crank (at most one turn, the angle taken modulo a
// turn in the direction it moved), slideStepFraction of the track for a slider, never more
// than maxStepsPerFrame steps in one update (a slider further off than that gets there over
// the next updates). A crank held at a dead point is also walked the other way round, to
// come back where its angle is reachable that way; while it stays held, that walk is not
// taken again towards an angle past where it last stuck, so a held update costs about one
// solve.
//
// A loop of more joints than the solver takes at once (LoopSolver::mostJoints, about a
// thousand) is put together block by block when it splits (SolveOrder.h), each block from
// the joints placed before it and nearest where its own joints are; in each update a
// block's joints start from where the joints they hang from carry them, so a long chain
// keeps its assembly however far its end swings.
//
// Every element may have a name (given to its builder or later with nameJoint and the
// like); one without reads as its kind and number: "joint 3", "bar 2", "plate 0",
// "slider 1", "crank 0" or "slide 1" (a driver's number among the drivers). A plate's bars
// read as their plate, a bar a crank made as its crank, a slider a slide made as its slide.
//
// What it cannot do it says in one "kivo:" line naming the linkage and the element: an
// unreachable driver value, naming the value the update asked for (it keeps the last good
// pose, one line per episode); joints that cannot be put together at all (it holds them as
// they are and tries again, silently, each update), or more joints than the solver takes
// at once: a loop that does not split, or a block of joints that depend on each other
// (never tried again); degrees of freedom that its drivers do not match
// (drivers that work against each other are named; it holds still in the pose the drivers
// that came first give it, solved from the pose it had, so that no bar is stretched);
// redundant constraints (left out), refused lengths, joints and plates.
class LinkageModel {
  public:
    static constexpr double crankStepDegrees = 5;
    static constexpr double slideStepFraction = 0.02;
    static constexpr int maxStepsPerFrame = 100;

    struct Joint {
        Point2 given; // where the user put it: the first guess
        bool fixed = false;
        bool driven = false;
        std::string name = {}; // empty: none given
    };
    struct Bar {
        int a, b;
        double length;
        int plate = -1; // the plate it stiffens, or -1 for a bar of its own
        int crank = -1; // the driver that made it (a crank's own bar), or -1
        std::string name = {};
    };
    struct Slider {
        int joint, lineA, lineB; // joint stays on the line through lineA and lineB
        int slide = -1;          // the driver that made it (a slide's track), or -1
        std::string name = {};
    };
    struct Driver {
        bool crank;       // else a slider along the fixed line lineA-lineB
        int pivot, joint; // crank: pivot (fixed) and tip; slider: the driven joint
        int lineA, lineB;
        double radius; // crank length
        DriverFunction value;
        double current = 0; // the value the pose was solved for (radians for a crank)
        int bar = -1;       // a crank's bar, pivot to tip; -1 for a slider
        // What the pose shows, in the function's units (see driverValue).
        double shown = 0;
        // Added to the function's value: where a hand let go of the driver (releaseDriver).
        double offset = 0;
        // Held by hand (holdDriver): the value the pose is solved for instead of the
        // function's.
        bool held = false;
        double heldValue = 0;
        std::string name = {};
        // Works against drivers that came before it: its joint is solved as a free one,
        // from the pose the others give (see build).
        bool overruled = false;
    };

    explicit LinkageModel(std::string name);
    ~LinkageModel();
    LinkageModel(LinkageModel&&) noexcept;
    LinkageModel& operator=(LinkageModel&&) noexcept;

    // Each returns the new element's number, or -1 when refused (with a message). `name`,
    // when not empty, is the element's name (as nameJoint and the like give it).
    int joint(double x, double y, std::string name = {});      // free: (x, y) is the first guess
    int fixedJoint(double x, double y, std::string name = {}); // pinned to the frame
    int bar(int a, int b, std::string name = {}); // as long as the joints are apart now
    int bar(int a, int b, double length, std::string name = {});
    // Keeps three or more joints rigid, as they lie now: 2n - 3 distances, each joint tied
    // to the two before it. Returns the plate's number; its bars are listed in bars().
    // Joints that all lie on one line make no rigid plate: refused when every joint is
    // within collinearSpan of the plate's span (its two joints furthest apart) from the
    // line through those two.
    static constexpr double collinearSpan = 1e-6;
    int plate(const std::vector<int>& joints, std::string name = {});
    // Keeps `joint` on the line through lineA and lineB (fixed or moving).
    int slider(int joint, int lineA, int lineB, std::string name = {});
    // Turns the bar pivot-tip about the fixed pivot: angle(t) in degrees from the +x axis.
    // A bar between the two already there is the one it turns (its length the crank's);
    // otherwise it makes one. Returns the driver's number; crankBar gives the bar's.
    int crank(int pivot, int tip, DriverFunction angle, std::string name = {});
    // Moves `joint` along the line from fixed lineA towards fixed lineB: place(t) is its
    // distance from lineA. Draws as a slider on that track.
    int slide(int joint, int lineA, int lineB, DriverFunction place, std::string name = {});

    // Names an element (a number that is none is said in a kivo: line and ignored). A
    // driver's number is the one crank or slide returned.
    void nameJoint(int joint, std::string name);
    void nameBar(int bar, std::string name);
    void namePlate(int plate, std::string name);
    void nameSlider(int slider, std::string name);
    void nameDriver(int driver, std::string name);
    // An element's name as a person reads it: the one given, or the default above.
    std::string jointName(int joint) const;
    std::string barName(int bar) const;
    std::string plateName(int plate) const;
    std::string sliderName(int slider) const;
    std::string driverName(int driver) const;
    // Whether the name was given (for a plate's bar, a crank's bar or a slide's slider, to
    // it or to what it belongs to) rather than made up.
    bool hasJointName(int joint) const;
    bool hasBarName(int bar) const;
    bool hasPlateName(int plate) const;
    bool hasSliderName(int slider) const;
    bool hasDriverName(int driver) const;
    // The joint given that name (the first, if several), or -1.
    int jointNamed(const std::string& name) const;
    // Number of plates made.
    int plates() const { return plateTotal; }

    // Solves the pose for time t (seconds); the same t as the last update solves nothing.
    void update(double t);
    // A driver's value in the pose solved last, in its function's units: a crank's angle
    // in degrees, unwrapped, as its function gives it (730 after two turns and 10 degrees
    // of `linear(0, 365)`), a slider's distance along its track. It is the function's value
    // whenever the pose reached it; while the linkage holds (a dead point), it follows the
    // held pose without a jump. Before the first update: the given pose's own value. Reads
    // well to drive something else from the linkage (a gear from the crankshaft). 0 for a
    // number that is no driver.
    double driverValue(int driver) const;
    // Takes a driver out of its function's hands: from the next update on, the pose is
    // solved for `value` (the function's units: a crank's angle in degrees, unwrapped, or a
    // slider's distance), walked there in steps as a function's change is, so the linkage
    // keeps its assembly mode and stops at a dead point. That update solves even at the
    // time of the last one (a paused animation). A number that is no driver, or a value
    // that is not finite, is ignored.
    void holdDriver(int driver, double value);
    // Gives the driver back to its function, which goes on from where it was let go: its
    // value from now on is the function's plus the difference, at the last update's time,
    // between the value it was held at and the function's own.
    void releaseDriver(int driver);
    bool driverHeld(int driver) const;
    // The bar a crank driver turns (pivot to tip), for attaching parts to the crank; -1 for
    // a slide or a number that is no driver.
    int crankBar(int driver) const;
    // A joint's solved position (its given one before the first update).
    Point2 position(int joint) const;
    // A joint's velocity (units per second) at time t: a central difference of poses
    // solved from the current one, which is left as it was.
    Point2 velocity(int joint, double t);
    // Solves every pose over one sweep of the drivers (a crank's turn, a slider's track)
    // from the current pose, in `samples` steps, and returns them; the current pose and
    // drivers are left as they were and nothing is reported.
    std::vector<std::vector<Point2>> sweep(int samples);

    // True while the last update could not reach its driver values: past a dead point, while
    // the joints were never put together, or with drivers that work against each other.
    bool holding() const { return holdingPose; }
    // Number of independent loops solved apart.
    int loops() const;
    // Number of systems an update solves: the loops, each split where it can be into blocks
    // solved one after another (see SolveOrder.h).
    int systems() const { return static_cast<int>(frameSolvers.size()); }
    const std::string& name() const { return linkageName; }
    const std::vector<Joint>& joints() const { return jointList; }
    const std::vector<Bar>& bars() const { return barList; }
    const std::vector<Slider>& sliders() const { return sliderList; }
    const std::vector<Driver>& drivers() const { return driverList; }
    // Solver calls made since the model was built (each loop's solve counts one).
    long solves() const { return solveCount; }

  private:
    std::string linkageName;
    std::vector<Joint> jointList;
    std::vector<Bar> barList;
    std::vector<Slider> sliderList;
    std::vector<Driver> driverList;
    std::vector<Point2> pose;                              // the solved positions, one per joint
    std::vector<std::unique_ptr<LoopSolver>> loopSolvers;  // one per independent loop
    std::vector<std::unique_ptr<LoopSolver>> blockSolvers; // loops split in solving order
    std::vector<LoopSolver*> frameSolvers;                 // what an update solves, in order
    // Parallel to frameSolvers: the blocks of a loop too large to solve at once, whose joints
    // start each solve carried along with the joints they hang from (see solveAll).
    std::vector<char> carried;
    bool built = false;
    bool holdingPose = false;
    bool quiet = false; // sweeps and velocity probes report nothing
    bool solvedOnce = false;
    bool assembled = false;        // every loop has been put together once
    bool assemblyHopeless = false; // a loop or block too large for the solver: never retried
    bool overDriven = false;       // drivers that work against each other: it never moves
    // Where the last walk the other way round stuck, from which pose and driver values.
    struct DeadEnd {
        std::vector<double> from, stuckAt;
        std::vector<Point2> pose;
    };
    DeadEnd otherWayEnd;
    bool otherWayKnown = false;
    double lastTime = 0;
    int plateTotal = 0;
    std::vector<std::string> plateNames;
    long solveCount = 0;

    bool validJoint(int j, const std::string& what);
    // How a kivo: line names an element: "joint 'b'" for a given name, else its default.
    std::string jointSaid(int joint) const;
    std::string barSaid(int bar) const; // with its joints: "bar 'rod' (joint 'a' to joint 'b')"
    std::string sliderSaid(int slider) const;
    std::string driverSaid(int driver) const;
    std::string plateSaid(int plate) const;
    void build();
    // Builds the systems from the drivers not overruled and puts the linkage together;
    // returns its freedoms less its drivers, with the lines it would say in `said` and in
    // `fighting` the bars between known joints (one driven) that only a stretch could keep.
    int buildSystems(std::vector<std::string>& said, std::vector<int>& fighting);
    bool known(int joint) const; // fixed, or driven by a driver not overruled
    void solveFor(double t);
    void followShownValues(const std::vector<double>& before);
    void placeDriven(const std::vector<double>& values);

    // Solves every system in order; `from` is the pose before the driven joints were placed.
    bool solveAll(const std::vector<Point2>& from);
    std::vector<double> driverValues() const;
    // What the pose should show at time t, in the function's units: the held value, or
    // the function's plus where it was let go.
    static double wantedValue(const Driver& d, double t);
    bool heldValueChanged = false; // a hand moved a driver: solve even at the same time
    // Reached every target; went as far as one update's steps take it; or stuck on the
    // way, the pose left at the last good step (and stuckAt, if given, the values it failed
    // at).
    enum class Walk { reached, partway, stuck };
    Walk walkTo(const std::vector<double>& targets, bool allowReverse,
                std::vector<double>* stuckAt = nullptr);
    bool walkOtherWay(const std::vector<double>& targets);
    bool otherWayBlocked(const std::vector<double>& otherWay) const;
    void assemble(const std::vector<double>& targets);
    std::string describe(int driver, double value) const;
};

} // namespace kivo
