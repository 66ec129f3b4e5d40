// From YAML to a checked MechanismDescription: every key, type, range and name, and each
// linkage put together, before anything is built.
#include "draw/GearProfile.h"
#include "draw/ReadFile.h"
#include "draw/Report.h"
#include "mechfile/DrawingBudget.h"
#include "mechfile/MechanismFile.h"
#include "mechfile/YamlFields.h"
#include "view/Camera.h"

#include <sys/stat.h>
#include <yaml-cpp/eventhandler.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

namespace kivo {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double largest = 1e4;  // a size in the scene's units, a trace's width
constexpr double anyAngle = 1e9; // degrees: anything finite a person writes
constexpr double anyRate = 1e6;  // degrees (or units) a second
constexpr double anyPlace = 1e6; // a position in the scene's or a linkage's units

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> placementKeys = {"at", "heading", "tilt", "roll", "spin"};
// A driver's motion keys; a part's turn may also follow another's.
const std::vector<std::string> driverMotionKeys = {"start",     "rate",   "centre",
                                                   "amplitude", "period", "phase"};
// Built from driverMotionKeys, which has to stay defined above it: globals of one source file are
// initialised in the order they are written, and the other way round this would join a list not
// yet constructed.
const std::vector<std::string> motionKeys = joined(driverMotionKeys, {"follow", "ratio"});
// The part kinds' keys, in PartDescription::Kind's order.
const std::vector<std::string> partKinds = {"pillar", "rail", "tube", "beam", "gear"};

std::string quoted(const std::string& name) { return "'" + name + "'"; }

// Declared ahead because Reader::drawPart calls it. With `key` left empty, `container` is a list
// and `index` picks the item; with a key, `container` is a map and `index` goes unused.
FilePlace writtenPlace(const std::string& text, FilePlace container, std::size_t index,
                       const std::string& key = {});

// What a name stands for across the file (parts, devices, linkages and drivers share one
// set of names, so that any of them can be named alone).
struct NameEntry {
    // The kind decides what may refer to the name: a `follow` accepts a part or a driver, a `ride`
    // a linkage, and the stage's `frame` a device or a linkage. `place` is what an error about a
    // second use of the name points back to.
    enum Kind { part, device, linkage, driver } kind;
    FilePlace place;
    NameEntry(Kind k, FilePlace at) : kind(k), place(at) {}
};

// Turns the parsed YAML tree into a MechanismDescription in two passes. The first reads the
// sections, checks each value, fills `names` and adds up elements and facets as it goes; the
// second (resolve, then orderMotion) checks references, which may point forwards in the file. A
// mistake goes through yaml.fail, and the code after such calls relies on it not returning. One
// Reader reads one file, as its counters and names are not reset.
class Reader {
  public:
    // Keeps a reference to `fileText`, not a copy: the text has to outlive the Reader. It is read
    // again only when a facet budget error needs the place of an alias.
    Reader(const std::string& fileName, const std::string& fileText)
        : yaml(fileName), text(fileText) {}

    MechanismDescription read(const YAML::Node& root) {
        MechanismDescription d;
        d.file = yaml.file;
        if (!root || root.IsNull()) yaml.fail(FilePlace{1, 1}, "the file describes nothing");
        const Fields top(yaml, root, "the mechanism",
                         joined({"stage", "name", "parts", "linkages", "devices"}, placementKeys));
        if (top.has("stage")) d.stage = readStage(top["stage"]);
        // The default name is not entered in `names`, so a file without a `name` can still call a
        // part 'mechanism', and its `frame` cannot name the top device.
        d.top.name = top.has("name") ? yaml.name(top["name"], "name") : "mechanism";
        d.top.place = YamlReader::placeOf(root);
        readPlacement(top, d.top.placement);
        readContents(top, d.top, 1);
        // The top name goes in after the contents: when a part already has it, the clash is
        // reported at the top map and gives the part's place as the first.
        if (top.has("name")) addName(d.top.name, NameEntry(NameEntry::device, d.top.place));
        // A `ride` may name a linkage anywhere in the file, so resolve searches from the top
        // device however deep it has gone.
        topDevice = &d.top;
        // resolve goes first so that an unknown name gets its own message: orderMotion treats a
        // name it cannot find among the parts as the end of a chain.
        resolve(d.top);
        orderMotion(d.top);
        // Left to the end because the stage is read before any name is known. An empty frameDevice
        // means that the file named none, and then the top device is framed when framing is on.
        if (!d.stage.frameDevice.empty()) {
            const auto found = names.find(d.stage.frameDevice);
            if (found == names.end() || found->second.kind == NameEntry::part ||
                found->second.kind == NameEntry::driver)
                yaml.fail(frameDevicePlace,
                          "frame: no device or linkage is called " + quoted(d.stage.frameDevice));
        }
        return d;
    }

    long long drawn() const { return drawnSoFar; }

  private:
    YamlReader yaml;
    const std::string& text;
    std::map<std::string, NameEntry> names;
    // The names in the order they were entered, which `names` (sorted by name) does not keep;
    // lookUp offers them when it suggests a name.
    std::vector<std::string> nameOrder;
    int elements = 0;
    long long drawnSoFar = 0; // facets, as DrawingBudget counts them
    FilePlace frameDevicePlace;

    // The limit itself is allowed: 100000 elements pass and the next one fails. The check comes as
    // each element is read, so a file that repeats lists through aliases stops there instead of
    // being expanded to its end.
    void count(const YAML::Node& at, int n = 1) {
        elements += n;
        if (elements > mostElements)
            yaml.fail(at, "more than " + std::to_string(mostElements) +
                              " parts, joints and bars: too many to build");
    }

    // Adds what a piece will draw to what the file asks for so far, in the order the file is
    // read; the piece that takes it past the budget is the mistake, said at its place. What
    // and where that is are asked only then (`blame`): finding an alias's use reads the file
    // again.
    struct Blame {
        FilePlace place;
        std::string what;
    };
    void draw(long long facets, const std::function<Blame()>& blame) {
        drawnSoFar += facets;
        if (drawnSoFar <= mostDrawnFacets) return;
        const Blame b = blame();
        yaml.fail(b.place, b.what + " takes the drawing past its budget of " +
                               std::to_string(mostDrawnFacets) + " facets (this file asks for " +
                               std::to_string(drawnSoFar) +
                               " so far); fewer parts, gears of fewer teeth or shorter traces "
                               "keep it drawn within seconds");
    }
    void draw(long long facets, FilePlace at, const std::string& what) {
        draw(facets, [&] { return Blame{at, what}; });
    }

    // A part read from the list of `device`'s parts. Where an alias repeats the part, or the
    // whole list, the alias is the place to say.
    void drawPart(const PartDescription& p, const YAML::Node& device, const YAML::Node& list,
                  std::size_t index) {
        // The part is counted each time it is read, so a list of 10 gears repeated by 5 aliases
        // costs 60 gears here.
        draw(drawnFacets(p), [&] {
            const std::string& kind = partKinds[p.kind];
            const std::string what = p.name.empty() ? "a " + kind : kind + " " + quoted(p.name);
            auto said = [](FilePlace at) {
                return std::to_string(at.line) + ":" + std::to_string(at.column);
            };
            // An alias's node has the place of what it repeats. `listAt` is therefore where the
            // list was first written, and `written` where this device's `parts` value stands in
            // the text; a difference means that the value is an alias.
            const FilePlace listAt = YamlReader::placeOf(list);
            const FilePlace written = writtenPlace(text, YamlReader::placeOf(device), 0, "parts");
            if (written.line > 0 && said(written) != said(listAt))
                return Blame{written, what + " (of the parts repeated from " + said(listAt) + ")"};
            // The same comparison for a single item: the text's item `index` against the place the
            // part carries. Differing places mean that the item is an alias; equal ones leave the
            // part's own place as the answer.
            const FilePlace item = writtenPlace(text, listAt, index);
            if (item.line > 0 && said(item) != said(p.place))
                return Blame{item, what + " (repeating the one at " + said(p.place) + ")"};
            return Blame{p.place, what};
        });
    }

    // A named part brought in again by an alias is refused here, as its name would stand for two
    // things; parts repeated that way have to be without a name.
    void addName(const std::string& name, NameEntry entry) {
        const auto known = names.find(name);
        if (known != names.end())
            yaml.fail(entry.place, "the name " + quoted(name) + " is given twice (first at " +
                                       std::to_string(known->second.place.line) + ":" +
                                       std::to_string(known->second.place.column) + ")");
        names.emplace(name, entry);
        nameOrder.push_back(name);
    }

    StageSettings readStage(const YAML::Node& node) {
        StageSettings s;
        const Fields f(yaml, node, "stage",
                       {"title", "style", "background", "floor", "materials", "size", "camera",
                        "target", "frame"});
        if (f.has("title")) s.title = yaml.text(f["title"], "title");
        // choice gives the position of the word in its list, so the order of the lists here is
        // part of the result: 'textured' is 0, 'lines' is 1, and a `floor` of 'tiles' is stored as
        // 2.
        if (f.has("style"))
            s.textured = yaml.choice(f["style"], "style", {"textured", "lines"}) == 0;
        if (f.has("background"))
            s.lightBackground = yaml.choice(f["background"], "background", {"light", "dark"}) == 0;
        if (f.has("floor"))
            s.floor = yaml.choice(f["floor"], "floor",
                                  {"plain", "marble", "tiles", "asphalt", "rock", "industrial"});
        if (f.has("materials")) s.materials = materialSet(f["materials"], "materials");
        if (f.has("size")) {
            const YAML::Node size = f["size"];
            yaml.numbers(size, "size", 2, 16, 16384); // a pair, each in range
            s.width = yaml.integerIn(size[0], "size", 16, 16384);
            s.height = yaml.integerIn(size[1], "size", 16, 16384);
        }
        if (f.has("camera")) {
            const Fields c(yaml, f["camera"], "camera", {"distance", "elevation", "azimuth"});
            s.cameraGiven = true;
            // Either angle is enough to keep the view as the file gives it. With `distance` alone
            // this stays false, and placeFileCamera may still turn the view to face a standing
            // linkage.
            s.cameraAnglesGiven = c.has("elevation") || c.has("azimuth");
            s.cameraDistance =
                static_cast<float>(c.number("distance", startCameraDistance, 0, 1e5, true));
            // The stage's start angles are in radians, the file's in degrees: hence the conversion
            // of the defaults.
            s.cameraElevation =
                static_cast<float>(c.number("elevation", startCameraElevation * 180 / pi, -90, 90));
            s.cameraAzimuth = static_cast<float>(
                c.number("azimuth", startCameraAzimuth * 180 / pi, -anyAngle, anyAngle));
        }
        if (f.has("target")) {
            const std::vector<double> t =
                yaml.numbers(f["target"], "target", 3, -anyPlace, anyPlace);
            std::copy(t.begin(), t.end(), s.target);
            s.targetGiven = true;
            s.frame = false; // a target given is where the camera looks, unless framed too
        }
        if (f.has("frame")) {
            const YAML::Node frame = f["frame"];
            frameDevicePlace = YamlReader::placeOf(frame);
            // Tried as a truth value first, and decode stores it straight into s.frame, so the
            // branch is empty. `frame: no` switches framing off, `frame: 2.5` falls to the next
            // branch and sets frameSeconds, and a map gives device, seconds and margin.
            if (frame.IsScalar() && YAML::convert<bool>::decode(frame, s.frame)) {
            } else if (frame.IsScalar()) {
                s.frame = true;
                s.frameSeconds = yaml.numberIn(frame, "frame", 0, 3600);
            } else {
                const Fields fr(yaml, frame, "frame", {"device", "seconds", "margin"});
                s.frame = true;
                if (fr.has("device")) s.frameDevice = yaml.name(fr["device"], "device");
                s.frameSeconds = fr.number("seconds", s.frameSeconds, 0, 3600);
                s.frameMargin = fr.number("margin", s.frameMargin, 0, 0.45);
            }
        }
        return s;
    }

    int materialSet(const YAML::Node& node, const std::string& what) {
        // The stage's numbering: metal 1, metric 2, scratch 3, paper 4, wood 5.
        return 1 + yaml.choice(node, what, {"metal", "metric", "scratch", "paper", "wood"});
    }

    void readPlacement(const Fields& f, Placement& p) {
        if (f.has("at")) {
            const std::vector<double> v = yaml.numbers(f["at"], "at", 3, -anyPlace, anyPlace);
            std::copy(v.begin(), v.end(), p.at);
        }
        p.heading = f.number("heading", 0, -anyAngle, anyAngle);
        p.tilt = f.number("tilt", 0, -anyAngle, anyAngle);
        p.roll = f.number("roll", 0, -anyAngle, anyAngle);
        p.spin = f.number("spin", 0, -anyAngle, anyAngle);
    }

    // The keys every device has: its parts, linkages and devices.
    void readContents(const Fields& f, DeviceDescription& d, int depth) {
        // Parts, then linkages, then devices, whatever their order in the file: planet carriers
        // below look up their sun among parts already read.
        if (f.has("parts")) {
            const YAML::Node list = f["parts"];
            if (!list.IsSequence()) yaml.fail(list, "parts: expected a list of parts");
            std::size_t index = 0;
            for (const YAML::Node& item : list) {
                d.parts.push_back(readPart(item));
                drawPart(d.parts.back(), f.node(), list, index++);
            }
        }
        if (f.has("linkages")) {
            const YAML::Node list = f["linkages"];
            if (!list.IsSequence()) yaml.fail(list, "linkages: expected a list of linkages");
            for (const YAML::Node& item : list)
                d.linkages.push_back(readLinkage(item));
        }
        if (f.has("devices")) {
            const YAML::Node list = f["devices"];
            if (!list.IsSequence()) yaml.fail(list, "devices: expected a list of devices");
            // Asked for a `devices` key at the deepest level, even with an empty list. The top
            // device counts as level 1. The limit also bounds the recursion through readDevice,
            // and later that of resolve and orderMotion.
            if (depth >= mostNestedDevices)
                yaml.fail(list, "devices: more than " + std::to_string(mostNestedDevices) +
                                    " devices inside each other");
            for (const YAML::Node& item : list) {
                d.devices.push_back(readDevice(item, depth + 1));
                // Planets take their sizes from their sun, a part of this device (read by now).
                const DeviceDescription& carrier = d.devices.back();
                if (!carrier.planets) continue;
                // A missing sun or one that is no gear is passed over without an error here:
                // resolve reports it with its own message once the whole file is read.
                const PartDescription* sun = partIn(d, carrier.sun);
                if (sun && sun->kind == PartDescription::gear)
                    draw(planetCarrierFacets(*sun, carrier.planetTeeth), carrier.place,
                         "planet carrier " + quoted(carrier.name));
            }
        }
    }

    DeviceDescription readDevice(const YAML::Node& node, int depth) {
        count(node);
        DeviceDescription d;
        d.place = YamlReader::placeOf(node);
        // IsMap is asked first because yaml-cpp throws when a scalar is subscripted by a key; a
        // node that is no map goes on to Fields below instead.
        const bool planets = node.IsMap() && node["planets"];
        if (planets) {
            const Fields f(yaml, node, "a planet carrier", {"name", "planets"});
            d.name = yaml.name(f.need("name"), "name");
            const Fields p(yaml, f["planets"], "planets", {"sun", "teeth"});
            d.planets = true;
            d.sun = yaml.name(p.need("sun"), "sun");
            d.planetTeeth =
                yaml.integerIn(p.need("teeth"), "teeth", fewestGearTeeth, mostGearTeeth);
            // Three planets and three arms, on top of the 1 counted for the device: a carrier
            // weighs 7 elements.
            count(node, 6);
        } else {
            const Fields f(yaml, node, "a device",
                           joined({"name", "on", "parts", "linkages", "devices"}, placementKeys));
            d.name = yaml.name(f.need("name"), "name");
            readPlacement(f, d.placement);
            if (f.has("on")) d.rideOn = yaml.name(f["on"], "on");
            readContents(f, d, depth);
        }
        addName(d.name, NameEntry(NameEntry::device, d.place));
        return d;
    }

    // Each kind's sizes, in its constructor's order: key, default (NaN: required; negative:
    // worked out from the others), lowest value allowed (sizes of 0 allowed only if 0).
    struct Size {
        const char* key;
        double fallback;
        bool zeroAllowed;
    };
    // The position of an entry is the index in PartDescription::size, which drawnFacets reads by
    // number: a gear's module has to stay at 1 and its bore at 3. readSizes has room for 6
    // entries, as many as a beam uses. `need` is declared before the lists because they copy it
    // when they are first built.
    static const std::vector<Size>& sizesOf(PartDescription::Kind kind) {
        static const double need = std::nan("");
        static const std::vector<Size> pillar = {{"height", need, false},
                                                 {"diameter", 0.5, false},
                                                 {"foot-height", 0.3, true},
                                                 {"foot-diameter", 0.9, true}};
        static const std::vector<Size> rail = {{"length", need, false},
                                               {"diameter", 0.2, false},
                                               {"start-ball", 0, true},
                                               {"end-ball", 0, true}};
        static const std::vector<Size> tube = {{"length", need, false},
                                               {"diameter", 0.5, false},
                                               {"back-cone", 0, true},
                                               {"cone-diameter", -1, true},
                                               {"front-cone", 0, true}};
        static const std::vector<Size> beam = {
            {"length", need, false},    {"width", 0.5, false},    {"thickness", 0.2, false},
            {"hub-diameter", -1, true}, {"hub-height", -1, true}, {"plate-thickness", 0, true}};
        static const std::vector<Size> gear = {{"teeth", need, false},
                                               {"module", 0.1, false},
                                               {"face-width", 0.3, false},
                                               {"bore", 0, true}};
        switch (kind) {
        case PartDescription::pillar:
            return pillar;
        case PartDescription::rail:
            return rail;
        case PartDescription::tube:
            return tube;
        case PartDescription::beam:
            return beam;
        default:
            return gear;
        }
    }

    // Reads the kind and sizes first, then the keys common to all kinds, and enters the name last.
    // References (`follow`, `mesh`, `ride`) are stored as plain names here; resolve checks them.
    PartDescription readPart(const YAML::Node& node) {
        count(node);
        const std::vector<std::string>& kinds = partKinds;
        static const std::vector<std::string> keys =
            joined(joined({"name", "lift", "visible", "colour", "material", "turn", "mesh", "ride"},
                          kinds),
                   placementKeys);
        // Has to run before Fields is given the allowed keys, so that a mistyped kind gets the
        // message that lists the kinds.
        unknownKind(node, kinds, keys);
        const Fields f(yaml, node, "a part", keys);
        PartDescription p;
        p.place = YamlReader::placeOf(node);
        int kindsGiven = 0;
        for (std::size_t k = 0; k < kinds.size(); ++k)
            if (f.has(kinds[k])) {
                // The position in partKinds is the enum's value, so the two lists have to keep the
                // same order. With two kinds given the last one wins here, which does not matter:
                // the count below refuses the part.
                p.kind = static_cast<PartDescription::Kind>(k);
                ++kindsGiven;
            }
        if (kindsGiven != 1)
            yaml.fail(node, kindsGiven ? "a part is of one kind: pillar, rail, tube, beam or gear"
                                       : "a part needs its kind: pillar, rail, tube, beam or gear, "
                                         "with its sizes");
        const std::string kindName = kinds[p.kind];
        readSizes(f[kindName], kindName, p);
        if (f.has("name")) p.name = yaml.name(f["name"], "name");
        readPlacement(f, p.placement);
        p.lift = f.number("lift", 0, -anyPlace, anyPlace);
        if (f.has("visible")) p.visible = yaml.flag(f["visible"], "visible");
        if (f.has("colour")) {
            const std::vector<double> c = yaml.numbers(f["colour"], "colour", 3, 0, 1);
            std::copy(c.begin(), c.end(), p.tint);
        }
        if (f.has("material")) p.materials = materialSet(f["material"], "material");
        if (f.has("turn")) p.turn = readMotion(f["turn"], "turn", true);
        if (f.has("mesh")) {
            const YAML::Node m = f["mesh"];
            if (p.kind != PartDescription::gear) yaml.fail(m, "mesh: only a gear meshes");
            // A mesh fixes both the turn and the position of a gear, so a `turn` or an `at` beside
            // it would contradict it and is refused rather than ignored.
            if (f.has("turn"))
                yaml.fail(m, "mesh: a gear in mesh turns with the gear it meshes with; leave "
                             "out its 'turn'");
            if (f.has("at"))
                yaml.fail(m, "mesh: a gear in mesh is placed by the mesh; leave out its 'at'");
            if (m.IsScalar()) {
                p.meshWith = yaml.name(m, "mesh");
            } else {
                const Fields mf(yaml, m, "mesh", {"with", "direction"});
                p.meshWith = yaml.name(mf.need("with"), "with");
                p.meshDirection = mf.number("direction", 0, -anyAngle, anyAngle);
            }
            // A meshing gear has no `turn`, so its turn's place is free to hold the place of
            // `mesh`; resolve and orderMotion report mesh mistakes there.
            p.turn.place = YamlReader::placeOf(m);
        }
        if (f.has("ride")) {
            const Fields r(yaml, f["ride"], "ride", joined({"linkage", "bar"}, placementKeys));
            p.rideLinkage = yaml.name(r.need("linkage"), "linkage");
            p.rideBar = yaml.name(r.need("bar"), "bar");
            readPlacement(r, p.rideOffset);
        }
        if (!p.name.empty()) addName(p.name, NameEntry(NameEntry::part, p.place));
        return p;
    }

    // A part without a kind, whose unknown key holds a map (its sizes), was meant to name
    // its kind: the message lists the kinds there are, not only the nearest one.
    void unknownKind(const YAML::Node& node, const std::vector<std::string>& kinds,
                     const std::vector<std::string>& keys) {
        if (!node.IsMap()) return;
        for (const std::string& kind : kinds)
            if (node[kind]) return;
        for (const auto& entry : node) {
            // Sizes come as a map, so a key with a scalar or a list is not taken for a kind:
            // `pilar: 3` passes through here, `pilar: {height: 3}` does not.
            if (!entry.first.IsScalar() || !entry.second.IsMap()) continue;
            const std::string& key = entry.first.Scalar();
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
            // A slip for another key ('rid' for 'ride') is said as an unknown key.
            const std::string nearest = nearestName(key, keys);
            if (!nearest.empty() && std::find(kinds.begin(), kinds.end(), nearest) == kinds.end())
                continue;
            std::string list;
            for (std::size_t k = 0; k < kinds.size(); ++k)
                list += (k == 0 ? "" : k + 1 == kinds.size() ? " or " : ", ") + kinds[k];
            yaml.fail(entry.first, "a part: unknown kind " + quoted(key) + didYouMean(key, kinds) +
                                       "; a part is a " + list);
        }
    }

    // Fills `v` by position from the table of the kind, checks what concerns gears alone, then
    // works out the sizes left negative, and last narrows them to float. The derived sizes use
    // others in `v`, so they come after the loop.
    void readSizes(const YAML::Node& node, const std::string& kind, PartDescription& p) {
        const std::vector<Size>& sizes = sizesOf(p.kind);
        std::vector<std::string> keys;
        for (const Size& s : sizes)
            keys.push_back(s.key);
        const Fields f(yaml, node, kind, keys);
        double v[6] = {0, 0, 0, 0, 0, 0};
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const Size& s = sizes[i];
            if (p.kind == PartDescription::gear && i == 0) {
                p.teeth = yaml.integerIn(f.need("teeth"), "teeth", fewestGearTeeth, mostGearTeeth);
                v[0] = p.teeth;
                continue;
            }
            // Called just for its error: a required size that is missing ends the reading here, so
            // NaN does not reach `v`.
            if (std::isnan(s.fallback) && !f.has(s.key)) f.need(s.key);
            v[i] = f.has(s.key) ? yaml.numberIn(f[s.key], s.key, 0, largest, !s.zeroAllowed)
                                : s.fallback;
        }
        // A gear's own limits: its module and face width, and a bore that leaves a hub
        // inside the tooth roots (as Gear draws it).
        if (p.kind == PartDescription::gear) {
            for (const char* key : {"module", "face-width"})
                if (f.has(key)) yaml.numberIn(f[key], key, 0, 1000, true);
            // Takes 0.7 of the root radius, doubled because the bore is a diameter: for a root
            // radius of 1 the bore has to stay below 1.4. The default bore of 0 needs no check.
            const double hubLimit = 2 * 0.7 * GearProfile{p.teeth, v[1]}.rootRadius();
            if (f.has("bore") && v[3] >= hubLimit)
                yaml.fail(f["bore"], "bore: " + numberText(v[3]) +
                                         " leaves no hub inside the teeth (below " +
                                         numberText(hubLimit) + " for these teeth and module)");
        }
        // Sizes worked out from the others when not given.
        if (p.kind == PartDescription::tube && v[3] < 0) v[3] = v[1];
        // With nothing but a length given, the hub becomes 0.5 + 0 + 0.2 = 0.7 wide and, on the
        // next line, 0.2 + 0 + 0.2 = 0.4 high. A negative value can only be the table's -1, since
        // numberIn keeps what the file gives at 0 or above.
        if (p.kind == PartDescription::beam && v[3] < 0) v[3] = v[1] + v[5] + 0.2;
        if (p.kind == PartDescription::beam && v[4] < 0) v[4] = v[2] + v[5] + 0.2;
        for (int i = 0; i < 6; ++i)
            p.size[i] = static_cast<float>(v[i]);
    }

    // `turn: 30` is a rate alone, in degrees a second; a map goes through readMotionKeys. A map
    // without any motion key leaves the kind at none and is refused here, since a `turn` that says
    // nothing is a mistake.
    MotionDescription readMotion(const YAML::Node& node, const std::string& what,
                                 bool followAllowed) {
        MotionDescription m;
        m.place = YamlReader::placeOf(node);
        if (node.IsScalar()) { // a rate alone
            m.kind = MotionDescription::linear;
            m.rate = yaml.numberIn(node, what, -anyRate, anyRate);
            return m;
        }
        const Fields f(yaml, node, what, followAllowed ? motionKeys : driverMotionKeys);
        readMotionKeys(f, m, followAllowed);
        if (m.kind == MotionDescription::none)
            yaml.fail(node, what + ": give a 'rate', an 'amplitude' and 'period'" +
                                std::string(followAllowed ? ", or what it 'follow's" : ""));
        return m;
    }

    // The motion keys of a map that may hold others too (a crank's pivot and tip).
    void readMotionKeys(const Fields& f, MotionDescription& m, bool followAllowed) {
        // Any one key of a group chooses its kind, and two groups at once are refused: `rate` with
        // `period` fails. `start` alone gives a linear motion with a rate of 0, that is, a fixed
        // angle.
        const bool linear = f.has("rate") || f.has("start");
        const bool oscillating =
            f.has("amplitude") || f.has("period") || f.has("centre") || f.has("phase");
        const bool following = followAllowed && (f.has("follow") || f.has("ratio"));
        if (int(linear) + int(oscillating) + int(following) > 1)
            yaml.fail(f.node(), f.what() + ": a motion is one of a rate (start, rate), a swing "
                                           "(centre, amplitude, period, phase) or a 'follow'");
        if (linear) {
            m.kind = MotionDescription::linear;
            // m.start is what the caller put there: for a crank or a slide the place its joint is
            // drawn at, so that without `start` the motion begins from the drawing.
            m.start = f.number("start", m.start, -anyAngle, anyAngle);
            m.rate = f.number("rate", 0, -anyRate, anyRate);
        } else if (oscillating) {
            m.kind = MotionDescription::oscillating;
            // A swing takes the same default for its middle, so without `centre` it swings about
            // the drawn position.
            m.centre = f.number("centre", m.start, -anyAngle, anyAngle);
            m.amplitude = yaml.numberIn(f.need("amplitude"), "amplitude", -anyAngle, anyAngle);
            // Has to be above 0: valueAt divides by it.
            m.period = yaml.numberIn(f.need("period"), "period", 0, 1e6, true);
            m.phase = f.number("phase", 0, -anyAngle, anyAngle);
        } else if (following) {
            m.kind = MotionDescription::following;
            m.follow = yaml.name(f.need("follow"), "follow");
            m.ratio = f.number("ratio", 1, -1e6, 1e6);
        }
    }

    // --- linkages ---

    struct LinkageNames {
        // Joint names lead to the model's joint numbers. `pieces` is there to find a name given
        // twice, and `pins` builds up over the linkage's pieces; one LinkageNames lasts for one
        // linkage, so different linkages may use the same joint names.
        std::map<std::string, int> joints;
        std::map<std::string, FilePlace> pieces; // bars, plates, sliders, drivers
        PinCount pins;
    };

    // What a linkage's piece, named by `key`, will draw: the beams of the bars it added to
    // the model, its slider's track and block, and the pins where it meets other pieces at
    // `joints` (none for a crank that turns a bar already there).
    void drawPiece(const LinkageDescription& l, LinkageNames& n, const YAML::Node& key,
                   const char* kind, std::size_t newBars, int sliders,
                   const std::vector<int>& joints) {
        const long long facets = static_cast<long long>(newBars) * barFacets(l.look) +
                                 sliders * sliderFacets(l.look) +
                                 n.pins.addPiece(joints) * pinFacets(l.look);
        draw(facets, YamlReader::placeOf(key),
             std::string(kind) + " " + quoted(key.Scalar()) + " of linkage " + quoted(l.name));
    }

    int jointNamed(const LinkageNames& n, const YAML::Node& node, const std::string& what) {
        const std::string name = yaml.name(node, what);
        const auto found = n.joints.find(name);
        if (found == n.joints.end()) {
            std::vector<std::string> known;
            for (const auto& j : n.joints)
                known.push_back(j.first);
            yaml.fail(node,
                      what + ": no joint is called " + quoted(name) + didYouMean(name, known));
        }
        return found->second;
    }

    // Joints and pieces share one set of names within a linkage, so a bar may not be called like a
    // joint. Bars and plates stay out of the file-wide names; cranks and slides enter them at the
    // end of readLinkage.
    void addPiece(LinkageNames& n, const YAML::Node& key) {
        const std::string name = yaml.name(key, "name");
        const FilePlace at = YamlReader::placeOf(key);
        const auto known = n.pieces.find(name);
        if (known != n.pieces.end() || n.joints.count(name))
            yaml.fail(key, "the name " + quoted(name) + " is given twice in this linkage");
        n.pieces.emplace(name, at);
    }

    // Runs one call that builds part of a linkage: anything the model says about it (a
    // refused element, a loop it cannot put together) is an error at `at`.
    template <typename Call>
    int modelCall(const YAML::Node& at, const std::string& what, Call call) {
        // What the model reports during the call is collected in `held`, and its first line
        // becomes the error. A report counts as a failure even when the call returned a valid
        // number, so it is looked at before `made`.
        HeldReports held;
        const int made = call();
        if (!held.lines().empty()) yaml.fail(at, what + ": " + held.lines().front());
        if (made < 0) yaml.fail(at, what + ": refused");
        return made;
    }

    Point2 point(const YAML::Node& node, const std::string& what) {
        const std::vector<double> v = yaml.numbers(node, what, 2, -anyPlace, anyPlace);
        return {v[0], v[1]};
    }

    const YAML::Node mapOf(const Fields& f, const std::string& key) {
        const YAML::Node m = f[key];
        if (!m.IsMap()) yaml.fail(m, key + ": expected a map of names");
        return m;
    }

    // Joints go in first, then the pieces in the order of the file's sections, then the traces;
    // after that the model is tried at time 0 and its names are entered. Each step needs the one
    // before: pieces refer to joints by number, and the trial needs the whole linkage.
    LinkageDescription readLinkage(const YAML::Node& node) {
        count(node);
        const Fields f(yaml, node, "a linkage",
                       joined({"name", "on", "fixed", "joints", "bars", "plates", "sliders",
                               "cranks", "slides", "look", "trace"},
                              placementKeys));
        LinkageDescription l;
        l.place = YamlReader::placeOf(node);
        l.name = yaml.name(f.need("name"), "name");
        l.model = LinkageModel(l.name);
        readPlacement(f, l.placement);
        if (f.has("on")) l.rideOn = yaml.name(f["on"], "on");
        // Read before the pieces, since drawPiece takes their facets from l.look.
        if (f.has("look")) l.look = readLook(f["look"]);
        LinkageModel& model = l.model;
        LinkageNames n;

        // Both groups are read whole before the pieces, wherever they stand in the file, so a bar
        // may be written above the joints it uses. Fixed joints go into the model first.
        for (const char* kind : {"fixed", "joints"}) {
            if (!f.has(kind)) continue;
            for (const auto& entry : mapOf(f, kind)) {
                count(entry.first);
                const std::string name = yaml.name(entry.first, "joint");
                if (n.joints.count(name))
                    yaml.fail(entry.first, "the joint " + quoted(name) + " is given twice");
                const Point2 at = point(entry.second, name);
                const bool fixed = std::string(kind) == "fixed";
                n.joints[name] = modelCall(entry.first, name, [&] {
                    return fixed ? model.fixedJoint(at.x, at.y, name)
                                 : model.joint(at.x, at.y, name);
                });
                l.jointNames.push_back(name);
            }
        }
        // The pieces go in as the file lists their sections: the order decides how they
        // stack in layers (greedily, first come lowest).
        for (const auto& section : node) {
            const std::string key = section.first.Scalar();
            if (key == "bars")
                for (const auto& entry : mapOf(f, "bars")) {
                    count(entry.first);
                    addPiece(n, entry.first);
                    const std::string name = entry.first.Scalar();
                    // [joint, joint], [joint, joint, length], or a map of those and a colour.
                    // (Nodes are copied, never assigned: assigning one rewrites the file's.)
                    std::unique_ptr<Fields> m;
                    if (entry.second.IsMap())
                        m = std::make_unique<Fields>(
                            yaml, entry.second, name,
                            std::vector<std::string>{"joints", "length", "colour"});
                    const YAML::Node v = m ? m->need("joints") : entry.second;
                    // In the map form the length has a key of its own, so a third item in the list
                    // is refused; the bare list may have 2 or 3.
                    if (m && (!v.IsSequence() || v.size() != 2))
                        yaml.fail(v, name + ": joints: a bar joins [joint, joint]");
                    if (!v.IsSequence() || v.size() < 2 || v.size() > 3)
                        yaml.fail(v, name + ": a bar is [joint, joint], [joint, joint, length] or "
                                            "{joints: [joint, joint], length: L, colour: C}");
                    const bool lengthGiven = m ? m->has("length") : v.size() == 3;
                    // Worked out before it is known to be wanted: without a length this is an
                    // undefined node or the last joint, and it is read only when lengthGiven
                    // holds.
                    const YAML::Node lengthNode = m ? (*m)["length"] : v[v.size() - 1];
                    const int a = jointNamed(n, v[0], name), b = jointNamed(n, v[1], name);
                    if (a == b) yaml.fail(v[1], name + ": a bar joins two different joints");
                    // -1 marks a bar without a given length, which is added by the overload that
                    // takes none; a length from the file is above 0, so the two cannot be mixed
                    // up.
                    const double length =
                        lengthGiven ? yaml.numberIn(lengthNode, name, 0, 1e6, true) : -1;
                    // The growth of the model's list of bars tells how many bars a call added;
                    // that number times barFacets is what the piece's beams cost.
                    const std::size_t barsBefore = model.bars().size();
                    const int bar = modelCall(entry.first, name, [&] {
                        return length > 0 ? model.bar(a, b, length, name) : model.bar(a, b, name);
                    });
                    drawPiece(l, n, entry.first, "bar", model.bars().size() - barsBefore, 0,
                              {a, b});
                    // A part's `ride` finds its bar here by name; plates and cranks are entered
                    // too, sliders and slides are not.
                    l.rideableBars.push_back({name, bar});
                    if (m) readPieceColour(*m, LinkageDescription::bar, bar, l);
                }
            if (key == "plates")
                for (const auto& entry : mapOf(f, "plates")) {
                    count(entry.first);
                    addPiece(n, entry.first);
                    const std::string name = entry.first.Scalar();
                    // A list of joints, or {joints: [...], colour: C}.
                    std::unique_ptr<Fields> m;
                    if (entry.second.IsMap())
                        m = std::make_unique<Fields>(yaml, entry.second, name,
                                                     std::vector<std::string>{"joints", "colour"});
                    const YAML::Node v = m ? m->need("joints") : entry.second;
                    if (!v.IsSequence() || v.size() < 3 || v.size() > 1000)
                        yaml.fail(v, name + ": a plate is a list of 3 or more joints");
                    std::vector<int> joints;
                    for (const YAML::Node& j : v) {
                        const int joint = jointNamed(n, j, name);
                        for (int other : joints)
                            if (other == joint)
                                yaml.fail(j, name + ": a joint named twice in a plate");
                        joints.push_back(joint);
                    }
                    const std::size_t barsBefore = model.bars().size();
                    const int plate =
                        modelCall(entry.first, name, [&] { return model.plate(joints, name); });
                    drawPiece(l, n, entry.first, "plate", model.bars().size() - barsBefore, 0,
                              joints);
                    // Riders need a bar, not a plate: this is the first bar the plate added, whose
                    // number is the bar count from before the call. The colour below goes by the
                    // plate's own number.
                    l.rideableBars.push_back({name, static_cast<int>(barsBefore)});
                    if (m) readPieceColour(*m, LinkageDescription::plate, plate, l);
                }
            if (key == "sliders")
                for (const auto& entry : mapOf(f, "sliders")) {
                    count(entry.first);
                    addPiece(n, entry.first);
                    const std::string name = entry.first.Scalar();
                    const Fields s(yaml, entry.second, name, {"joint", "line", "colour"});
                    const int joint = jointNamed(n, s.need("joint"), "joint");
                    const std::pair<int, int> ends = line(n, s.need("line"), joint);
                    const int a = ends.first, b = ends.second;
                    const int slider = modelCall(entry.first, name,
                                                 [&] { return model.slider(joint, a, b, name); });
                    drawPiece(l, n, entry.first, "slider", 0, 1, {joint});
                    readPieceColour(s, LinkageDescription::slider, slider, l);
                }
            if (key == "cranks")
                for (const auto& entry : mapOf(f, "cranks")) {
                    count(entry.first);
                    addPiece(n, entry.first);
                    const std::string name = entry.first.Scalar();
                    const Fields c(yaml, entry.second, name,
                                   joined({"pivot", "tip", "colour"}, driverMotionKeys));
                    const int pivot = jointNamed(n, c.need("pivot"), "pivot");
                    const int tip = jointNamed(n, c.need("tip"), "tip");
                    if (pivot == tip)
                        yaml.fail(c["tip"], "tip: a crank turns its tip about another joint");
                    if (!model.joints()[pivot].fixed)
                        yaml.fail(c["pivot"], "pivot: a crank turns about a fixed joint");
                    const Point2 p = model.position(pivot), t = model.position(tip);
                    // The angle of the tip seen from the pivot as drawn, in degrees from the x
                    // axis: a pivot at (0, 0) and a tip at (0, 2) give atan2(2, 0) = 90. addDriver
                    // uses it as the start.
                    const double drawn = std::atan2(t.y - p.y, t.x - p.x) * 180 / pi;
                    const std::size_t barsBefore = model.bars().size();
                    const int driver = addDriver(entry.first, c, drawn, "crank", l,
                                                 [&](const DriverFunction& angle) {
                                                     return model.crank(pivot, tip, angle, name);
                                                 });
                    const std::size_t newBars = model.bars().size() - barsBefore;
                    drawPiece(l, n, entry.first, "crank", newBars, 0,
                              newBars ? std::vector<int>{pivot, tip} : std::vector<int>{});
                    // Asked of the model because the bar may be an older one, which then has two
                    // names to ride on: its own and the crank's.
                    l.rideableBars.push_back({name, model.crankBar(driver)});
                    readPieceColour(c, LinkageDescription::bar, model.crankBar(driver), l);
                }
            if (key == "slides")
                for (const auto& entry : mapOf(f, "slides")) {
                    count(entry.first);
                    addPiece(n, entry.first);
                    const std::string name = entry.first.Scalar();
                    const Fields c(yaml, entry.second, name,
                                   joined({"joint", "line", "colour"}, driverMotionKeys));
                    const int joint = jointNamed(n, c.need("joint"), "joint");
                    const std::pair<int, int> ends = line(n, c.need("line"), joint);
                    const int a = ends.first, b = ends.second;
                    for (int end : {a, b})
                        if (!model.joints()[end].fixed)
                            yaml.fail(c["line"], "line: a slide runs along a line of fixed joints");
                    const Point2 pa = model.position(a), pb = model.position(b),
                                 pj = model.position(joint);
                    const double len = std::hypot(pb.x - pa.x, pb.y - pa.y);
                    // How far along the line from `a` towards `b` the joint is drawn, by
                    // projection: with a at (0, 0), b at (4, 0) and the joint at (3, 1) it is (3 *
                    // 4 + 1 * 0) / 4 = 3. Behind `a` it is negative. Two ends drawn at one point
                    // give 0 instead of a division by zero.
                    const double drawn =
                        len > 0
                            ? ((pj.x - pa.x) * (pb.x - pa.x) + (pj.y - pa.y) * (pb.y - pa.y)) / len
                            : 0;
                    addDriver(entry.first, c, drawn, "slide", l, [&](const DriverFunction& place) {
                        return model.slide(joint, a, b, place, name);
                    });
                    drawPiece(l, n, entry.first, "slide", 0, 1, {joint});
                    // slide returns a driver's number, while colours go by slider; the slider it
                    // added is the last in the model's list.
                    readPieceColour(c, LinkageDescription::slider,
                                    static_cast<int>(model.sliders().size()) - 1, l);
                }
        }
        if (f.has("trace")) readTraces(f["trace"], n, l);
        // Put together at time 0: a loop that cannot be, or drivers that do not match its
        // freedom, is the file's mistake, said where the linkage starts.
        {
            HeldReports held;
            model.update(0);
            if (!held.lines().empty()) yaml.fail(f["name"], held.lines().front());
            if (model.holding())
                yaml.fail(f["name"], "linkage " + quoted(l.name) + " cannot be put together");
        }
        // Entered once the linkage is known to go together, itself first and then its drivers, so
        // a crank called like its linkage is reported at the crank.
        addName(l.name, NameEntry(NameEntry::linkage, l.place));
        for (std::size_t d = 0; d < l.driverNames.size(); ++d) {
            addName(l.driverNames[d], NameEntry(NameEntry::driver, driverPlaces[d]));
        }
        // The list belongs to one linkage: places left in it would shift the index `d` for the
        // next.
        driverPlaces.clear();
        return l;
    }
    std::vector<FilePlace> driverPlaces;

    // A crank's or a slide's motion from its keys `c` (named by `key`), starting where its
    // joint is drawn unless the file says otherwise; `add` puts the driver into the model.
    template <typename Add>
    int addDriver(const YAML::Node& key, const Fields& c, double drawnStart, const char* kind,
                  LinkageDescription& l, Add add) {
        const std::string name = key.Scalar();
        MotionDescription m;
        m.place = YamlReader::placeOf(key);
        m.start = drawnStart;
        readMotionKeys(c, m, false);
        if (m.kind == MotionDescription::none)
            yaml.fail(c.node(),
                      name + ": a " + kind + " needs a 'rate', or an 'amplitude' and 'period'");
        // The lambda holds its own copy of `m`, so it does not depend on this function's local
        // once it has returned. Its values are degrees for a crank and units along the line for a
        // slide.
        const int driver =
            modelCall(key, name, [&] { return add([m](double s) { return m.valueAt(s); }); });
        // The driver's number has to be its index in driverNames and driverPlaces; with any other
        // numbering, names would be attached to the wrong drivers.
        if (driver != static_cast<int>(l.driverNames.size())) yaml.fail(key, name + ": refused");
        l.driverNames.push_back(name);
        driverPlaces.push_back(m.place);
        return driver;
    }

    // Returns the two ends as joint numbers in the order written, which sets the direction in
    // which a slide's place grows: from the first towards the second.
    std::pair<int, int> line(const LinkageNames& n, const YAML::Node& node, int joint) {
        if (!node.IsSequence() || node.size() != 2)
            yaml.fail(node, "line: a line is [joint, joint]");
        const int a = jointNamed(n, node[0], "line"), b = jointNamed(n, node[1], "line");
        if (a == b) yaml.fail(node[1], "line: a line runs through two different joints");
        if (a == joint || b == joint)
            yaml.fail(node, "line: the joint that slides cannot be an end of its own line");
        return {a, b};
    }

    void readTraces(const YAML::Node& node, const LinkageNames& n, LinkageDescription& l) {
        // Each trace is drawn at its joint's name in the list.
        auto drawTrace = [&](const YAML::Node& joint) {
            draw(traceFacets(l.traces.back().second), YamlReader::placeOf(joint),
                 "the trace of joint " + quoted(joint.Scalar()) + " of linkage " + quoted(l.name));
        };
        if (node.IsSequence()) {
            for (const YAML::Node& j : node) {
                l.traces.push_back({jointNamed(n, j, "trace"), 720});
                drawTrace(j);
            }
        } else if (node.IsMap()) {
            for (const auto& entry : node) {
                l.traces.push_back(
                    {jointNamed(n, entry.first, "trace"),
                     yaml.integerIn(entry.second, "trace", 2, JointTrace::mostPoints)});
                drawTrace(entry.first);
            }
        } else {
            yaml.fail(node, "trace: a list of joints, or a map of joints to the points kept");
        }
        count(node, static_cast<int>(l.traces.size()));
    }

    // A piece's `colour`, if its map gives one.
    void readPieceColour(const Fields& f, LinkageDescription::Piece kind, int number,
                         LinkageDescription& l) {
        if (!f.has("colour")) return;
        const std::vector<double> c = yaml.numbers(f["colour"], "colour", 3, 0, 1);
        LinkageDescription::PieceColour colour{kind, number, {}};
        std::copy(c.begin(), c.end(), colour.rgb);
        l.colours.push_back(colour);
    }

    // Each default is what a fresh LinkageLook holds, so a key left out changes nothing. Scale,
    // bar and pin sizes have to be above 0; layer-gap and the piston sizes may be 0, and a piston
    // diameter of 0 is taken by sliderFacets as three bar widths.
    LinkageLook readLook(const YAML::Node& node) {
        const Fields f(yaml, node, "look",
                       {"scale", "bar-width", "bar-thickness", "pin-diameter", "layer-gap",
                        "pistons", "piston-diameter", "piston-length", "colour"});
        LinkageLook look;
        if (f.has("colour")) {
            const std::vector<double> c = yaml.numbers(f["colour"], "colour", 3, 0, 1);
            std::copy(c.begin(), c.end(), look.colour);
        }
        look.scale = f.number("scale", look.scale, 0, largest, true);
        look.barWidth = static_cast<float>(f.number("bar-width", look.barWidth, 0, largest, true));
        look.barThickness =
            static_cast<float>(f.number("bar-thickness", look.barThickness, 0, largest, true));
        look.pinDiameter =
            static_cast<float>(f.number("pin-diameter", look.pinDiameter, 0, largest, true));
        look.layerGap = static_cast<float>(f.number("layer-gap", look.layerGap, 0, largest));
        if (f.has("pistons")) look.pistons = yaml.flag(f["pistons"], "pistons");
        look.pistonDiameter =
            static_cast<float>(f.number("piston-diameter", look.pistonDiameter, 0, largest));
        look.pistonLength =
            static_cast<float>(f.number("piston-length", look.pistonLength, 0, largest));
        return look;
    }

    // --- names that refer to something ---

    const NameEntry& lookUp(const std::string& name, FilePlace at, const std::string& what) {
        const auto found = names.find(name);
        if (found == names.end())
            yaml.fail(at,
                      what + ": nothing is called " + quoted(name) + didYouMean(name, nameOrder));
        return found->second;
    }

    // Looks at the parts of `d` itself, not those of devices inside it. The pointer goes into
    // d.parts and lasts as long as that list does not grow; nullptr when there is no such part.
    const PartDescription* partIn(const DeviceDescription& d, const std::string& name) {
        for (const PartDescription& p : d.parts)
            if (p.name == name) return &p;
        return nullptr;
    }

    // Checks the references of one device and then of the devices in it. Nothing is stored: each
    // name stays a name in the description, and what is settled here is that it stands for
    // something of the right kind.
    void resolve(const DeviceDescription& d) {
        for (const PartDescription& p : d.parts) {
            // A part can follow any other named part or any driver in the file, in other devices
            // too, since the lookup goes through the file-wide names.
            if (p.turn.kind == MotionDescription::following) {
                const NameEntry& e = lookUp(p.turn.follow, p.turn.place, "follow");
                if (e.kind != NameEntry::part && e.kind != NameEntry::driver)
                    yaml.fail(p.turn.place, "follow: " + quoted(p.turn.follow) +
                                                " is no part and no crank or slide");
                if (e.kind == NameEntry::part && p.turn.follow == p.name)
                    yaml.fail(p.turn.place, "follow: a part cannot follow itself");
            }
            if (!p.meshWith.empty()) {
                lookUp(p.meshWith, p.turn.place, "mesh");
                const PartDescription* other = partIn(d, p.meshWith);
                if (!other || other->kind != PartDescription::gear)
                    yaml.fail(p.turn.place,
                              "mesh: " + quoted(p.meshWith) + " is no gear of the same device");
                if (other == &p) yaml.fail(p.turn.place, "mesh: a gear cannot mesh with itself");
                if (!other->rideLinkage.empty() || !p.rideLinkage.empty())
                    yaml.fail(p.turn.place, "mesh: gears in mesh stand still in their device; "
                                            "one of these rides on a bar");
                if (std::isnan(meshTwist(other->placement, p.placement)))
                    yaml.fail(p.turn.place,
                              "mesh: this gear turns about another axis than " +
                                  quoted(p.meshWith) +
                                  ": gears in mesh lie in one plane (give them the same tilt and "
                                  "roll, and the same heading unless they lie flat)");
                // An exact comparison of floats: both come from the file by the same conversion,
                // so equal numbers typed twice are equal here.
                if (other->size[1] != p.size[1])
                    yaml.fail(p.turn.place, "mesh: the modules differ, " + numberText(p.size[1]) +
                                                " here and " + numberText(other->size[1]) +
                                                " for " + quoted(p.meshWith) +
                                                ": only gears of one module mesh");
            }
            if (!p.rideLinkage.empty()) {
                const NameEntry& e = lookUp(p.rideLinkage, p.place, "ride");
                if (e.kind != NameEntry::linkage)
                    yaml.fail(p.place, "ride: " + quoted(p.rideLinkage) + " is no linkage");
                // Not null: `names` holds it as a linkage, and linkages are entered there only
                // while the tree searched here is read.
                const LinkageDescription* l = linkageNamed(p.rideLinkage, *topDevice);
                bool found = false;
                std::vector<std::string> known;
                for (const auto& bar : l->rideableBars) {
                    found = found || bar.first == p.rideBar;
                    known.push_back(bar.first);
                }
                if (!found)
                    yaml.fail(p.place, "ride: linkage " + quoted(p.rideLinkage) +
                                           " has no bar, plate or crank called " +
                                           quoted(p.rideBar) + didYouMean(p.rideBar, known));
            }
        }
        for (const LinkageDescription& l : d.linkages)
            if (!l.rideOn.empty()) checkRideOn(d, l.rideOn, l.place);
        for (const DeviceDescription& child : d.devices) {
            if (!child.rideOn.empty()) checkRideOn(d, child.rideOn, child.place);
            if (child.planets) {
                const PartDescription* sun = partIn(d, child.sun);
                if (!sun || sun->kind != PartDescription::gear)
                    yaml.fail(child.place, "planets: the sun " + quoted(child.sun) +
                                               " is no gear of the device that holds them");
            }
            resolve(child);
        }
    }

    void checkRideOn(const DeviceDescription& d, const std::string& name, FilePlace at) {
        const PartDescription* part = partIn(d, name);
        if (!part) yaml.fail(at, "on: " + quoted(name) + " is no part of the device that holds it");
        if (!part->rideLinkage.empty())
            yaml.fail(at, "on: " + quoted(name) +
                              " rides on a bar; carry this on a part that "
                              "stands in its device");
    }

    const DeviceDescription* topDevice = nullptr; // set before names are resolved

    const LinkageDescription* linkageNamed(const std::string& name, const DeviceDescription& d) {
        for (const LinkageDescription& l : d.linkages)
            if (l.name == name) return &l;
        for (const DeviceDescription& child : d.devices)
            if (const LinkageDescription* l = linkageNamed(name, child)) return l;
        return nullptr;
    }

    // A gear's or a part's turn that follows another's, round and round: no order moves
    // them, so it is refused.
    void orderMotion(const DeviceDescription& top) {
        // Unnamed parts are left out: nothing can follow or mesh with them, so they cannot be a
        // link of a loop, and no entry has the empty name that `next` holds at the end of a chain.
        std::map<std::string, const PartDescription*> parts;
        std::function<void(const DeviceDescription&)> collect = [&](const DeviceDescription& d) {
            for (const PartDescription& p : d.parts)
                if (!p.name.empty()) parts[p.name] = &p;
            for (const DeviceDescription& c : d.devices)
                collect(c);
        };
        collect(top);
        // Walks from each named part along what it turns with until the chain ends (at a driver or
        // at a part that turns by itself) or meets a part again. If 'a' follows 'b' and 'b' is in
        // mesh with 'a', the chain is a, b, and a comes up again: 'a' -> 'b' -> 'a'. A chain can
        // lead into a loop it is not part of, so the whole chain is searched, not just its start.
        for (const auto& entry : parts) {
            std::vector<std::string> chain;
            const PartDescription* p = entry.second;
            while (p) {
                for (const std::string& seen : chain)
                    if (seen == p->name) {
                        std::string loop;
                        for (const std::string& c : chain)
                            loop += quoted(c) + " -> ";
                        yaml.fail(p->turn.place, "turns follow each other round a loop: " + loop +
                                                     quoted(p->name));
                    }
                chain.push_back(p->name);
                // At most one of the two is set for a part, since readPart refuses `turn` beside
                // `mesh`.
                const std::string& next = !p->meshWith.empty() ? p->meshWith
                                          : p->turn.kind == MotionDescription::following
                                              ? p->turn.follow
                                              : std::string();
                const auto found = parts.find(next);
                p = found == parts.end() ? nullptr : found->second;
            }
        }
    }
};

// Where a node the reader met is written, found again in the text: an alias's node carries
// the place of what it repeats, not the alias's. The item `index` (from 0) of the list that
// begins at `container`, or with a `key`, that key's value in the map that begins there.
// Line 0 when the text holds no such thing.
FilePlace writtenPlace(const std::string& text, FilePlace container, std::size_t index,
                       const std::string& key) {
    // Listens to the parser's events instead of building nodes, because events still tell an alias
    // from what it stands for. It waits for the collection at `container`, numbers that
    // collection's direct children, and throws Found at the one wanted.
    struct Children : YAML::EventHandler {
        FilePlace container, found;
        std::size_t index = 0, seen = 0;
        std::string key;
        bool keyFound = false;
        int depth = 0, inside = -1; // the container's depth while inside it
        struct Found {};            // thrown to stop reading the text once it is
        // Called for each node as it begins. Children of the container stand at depth inside + 1;
        // anything deeper or outside is not numbered.
        void child(const YAML::Mark& mark, const std::string* scalar) {
            if (inside < 0 || depth != inside + 1) return;
            const std::size_t number = seen++;
            if (key.empty() ? number == index : keyFound) { // a map's children: key, value, ...
                found = {mark.line + 1, mark.column + 1};
                throw Found{};
            }
            // In a map the children alternate, keys at even numbers and values at odd ones. The
            // match is kept for one step, so the child after the key is the one found; a value
            // with the same text as the key has an odd number and does not match.
            keyFound = number % 2 == 0 && scalar && *scalar == key;
        }
        // The collection counts as a child of the one around it before it is tested for being the
        // container. The container is known by its place and its form: a list when no key is asked
        // for, a map otherwise. Marks count from 0 and FilePlace from 1.
        void open(const YAML::Mark& mark, bool list) {
            child(mark, nullptr);
            if (inside < 0 && list == key.empty() && mark.line + 1 == container.line &&
                mark.column + 1 == container.column)
                inside = depth;
            ++depth;
        }
        void close() {
            // Back at the container's own depth, it has ended without a match; `found` is still
            // unset, and throwing saves reading the rest.
            if (--depth == inside) throw Found{}; // not there
        }
        void OnDocumentStart(const YAML::Mark&) override {}
        void OnDocumentEnd() override {}
        void OnNull(const YAML::Mark& mark, YAML::anchor_t) override { child(mark, nullptr); }
        // An alias is one event at the place where it is written, and what it repeats is not
        // replayed; this is what makes the search work.
        void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { child(mark, nullptr); }
        void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                      const std::string& value) override {
            child(mark, &value);
        }
        void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                             YAML::EmitterStyle::value) override {
            open(mark, true);
        }
        void OnSequenceEnd() override { close(); }
        void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                        YAML::EmitterStyle::value) override {
            open(mark, false);
        }
        void OnMapEnd() override { close(); }
    } children;
    children.container = container;
    children.index = index;
    children.key = key;
    std::istringstream in(text);
    YAML::Parser parser(in);
    try {
        while (parser.HandleNextDocument(children)) {
        }
    } catch (const Children::Found&) {
    }
    return children.found;
}

// Where the innermost list ('[') or map ('{') in brackets that is still open when the
// parser fails begins; line 0 when none is.
FilePlace unclosedFlow(const std::string& text, char bracket) {
    // Runs the parser again on text known to fail and keeps a stack of collections begun but not
    // ended. When the parser throws, the stack holds those still open.
    struct OpenFlows : YAML::EventHandler {
        // Where each collection still open began, and its bracket (none for a block).
        std::vector<std::pair<FilePlace, char>> open;
        void push(const YAML::Mark& at, YAML::EmitterStyle::value style, char opening) {
            open.push_back(
                {{at.line + 1, at.column + 1}, style == YAML::EmitterStyle::Flow ? opening : '\0'});
        }
        void OnDocumentStart(const YAML::Mark&) override {}
        void OnDocumentEnd() override {}
        void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
        void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
        void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t,
                      const std::string&) override {}
        void OnSequenceStart(const YAML::Mark& at, const std::string&, YAML::anchor_t,
                             YAML::EmitterStyle::value style) override {
            push(at, style, '[');
        }
        void OnSequenceEnd() override { open.pop_back(); }
        void OnMapStart(const YAML::Mark& at, const std::string&, YAML::anchor_t,
                        YAML::EmitterStyle::value style) override {
            push(at, style, '{');
        }
        void OnMapEnd() override { open.pop_back(); }
    } flows;
    std::istringstream in(text);
    try {
        YAML::Parser parser(in);
        while (parser.HandleNextDocument(flows)) {
        }
    } catch (const YAML::Exception&) {
        // From the innermost outwards: in `a: [1, {b: 2}` the map has ended and left the stack,
        // and the '[' is found.
        for (auto f = flows.open.rbegin(); f != flows.open.rend(); ++f)
            if (f->second == bracket) return f->first;
    }
    return {};
}

} // namespace

// The angle in degrees from the first gear's x axis to the second's, measured in the first's
// plane, or NaN when the two turn about different axes; the caller has to ask with isnan. `spin`
// is left at 0 in both, so it has no part in the result. Axes that point in opposite ways give NaN
// as well, their product being -1.
double meshTwist(const Placement& first, const Placement& second) {
    Pose a, b;
    a.setRotation(first.heading, first.tilt, first.roll, 0);
    b.setRotation(second.heading, second.tilt, second.roll, 0);
    const auto dot = [](const Vec4& u, const Vec4& v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
    // Axes typed alike agree to rounding; one a hundred-thousandth of a radian off would
    // already tilt a gear of 1000 teeth out of its neighbour's plane by a tooth's depth.
    if (dot(a.column(2), b.column(2)) < 1 - 1e-10) return std::nan("");
    // The second's x axis, split along the first's x and y axes, gives the angle by atan2: the
    // same direction gives (1, 0) and 0 degrees, the first's y axis gives (0, 1) and 90.
    const Vec4 x = b.column(0);
    return std::atan2(dot(x, a.column(1)), dot(x, a.column(0))) * 180 / pi;
}

// The swing is worked out in degrees and turned into radians for sin. With centre 10, amplitude
// 20, period 4 and phase 0 it is 10 at t = 0, 10 + 20 * sin(90 degrees) = 30 at t = 1 and -10 at t
// = 3. Other kinds take the line from start and rate.
double MotionDescription::valueAt(double t) const {
    if (kind == oscillating)
        return centre + amplitude * std::sin((360 * t / period + phase) * pi / 180);
    return start + rate * t;
}

// what() gets the escaped text, while `file` and `message` keep the text as it was given. The base
// class is initialised before the members, so the strings are still whole when it reads them; they
// are moved from afterwards.
MechanismFileError::MechanismFileError(std::string file_, int line_, int column_,
                                       std::string message_)
    : std::runtime_error(escapedForOneLine(file_) + ":" + std::to_string(line_) + ":" +
                         std::to_string(column_) + ": " + escapedForOneLine(message_)),
      file(std::move(file_)), line(line_), column(column_), message(std::move(message_)) {}

namespace {
// readMechanismText, and what the file asks to be drawn (into `drawn`).
MechanismDescription readText(const std::string& text, const std::string& fileName,
                              long long& drawn) {
    // Checked here and not in readMechanismBytes, so that text from elsewhere is held to the same
    // limit.
    if (text.size() > mostMechanismFileBytes)
        throw MechanismFileError(fileName, 1, 1,
                                 "the file is larger than " +
                                     std::to_string(mostMechanismFileBytes >> 20) + " MiB");
    YAML::Node root;
    try {
        root = YAML::Load(text);
    } catch (const YAML::Exception& e) {
        // The parser's own words, without its "yaml-cpp: error at line ..." prefix. A list
        // or map left open is found only where the parser gave up, often the line after:
        // said where it opened, naming both places.
        if (e.msg == YAML::ErrorMsg::END_OF_SEQ_FLOW || e.msg == YAML::ErrorMsg::END_OF_MAP_FLOW) {
            const bool list = e.msg == YAML::ErrorMsg::END_OF_SEQ_FLOW;
            const FilePlace open = unclosedFlow(text, list ? '[' : '{');
            if (open.line > 0)
                throw MechanismFileError(
                    fileName, open.line, open.column,
                    std::string("this ") + (list ? "'['" : "'{'") + " is never closed: no " +
                        (list ? "']'" : "'}'") + " up to line " + std::to_string(e.mark.line + 1) +
                        ", column " + std::to_string(e.mark.column + 1) + " (" + e.msg + ")");
        }
        throw MechanismFileError(fileName, e.mark.line + 1, e.mark.column + 1, e.msg);
    }
    try {
        // A MechanismFileError thrown by the Reader is no YAML::Exception and passes the handler
        // below with its place intact.
        Reader reader(fileName, text);
        MechanismDescription d = reader.read(root);
        drawn = reader.drawn();
        return d;
    } catch (const YAML::Exception& e) {
        // Reading a node the way the loader does not expect (an alias to nothing, a bad
        // conversion): still a message at a place, never a crash.
        throw MechanismFileError(fileName, e.mark.line + 1, e.mark.column + 1, e.msg);
    }
}
} // namespace

MechanismDescription readMechanismText(const std::string& text, const std::string& fileName) {
    long long drawn = 0;
    return readText(text, fileName, drawn);
}

long long drawnFacets(const std::string& text, const std::string& fileName) {
    long long drawn = 0;
    readText(text, fileName, drawn);
    return drawn;
}

std::string readMechanismBytes(const std::string& path) {
    struct stat info {};
    const int fd = openToRead(path, info);
    if (fd < 0) throw MechanismFileError(path, 1, 1, "cannot be read");
    const FileCloser closer{fd};
    if (S_ISDIR(info.st_mode)) throw MechanismFileError(path, 1, 1, "is a folder, not a file");
    if (!S_ISREG(info.st_mode))
        throw MechanismFileError(path, 1, 1,
                                 std::string("is not a regular file (") +
                                     (S_ISFIFO(info.st_mode)   ? "a pipe"
                                      : S_ISSOCK(info.st_mode) ? "a socket"
                                                               : "a device") +
                                     "); kivo reads mechanisms from files");
    std::string text;
    // An empty answer means that nothing went wrong. The one byte more than allowed goes into the
    // text on purpose: a file of exactly 4194304 bytes passes, and a longer one arrives one byte
    // over and is refused by readText.
    if (!readUpTo(fd, text, mostMechanismFileBytes + 1).empty())
        throw MechanismFileError(path, 1, 1, "cannot be read");
    return text;
}

MechanismDescription readMechanismFile(const std::string& path) {
    return readMechanismText(readMechanismBytes(path), path);
}

} // namespace kivo
