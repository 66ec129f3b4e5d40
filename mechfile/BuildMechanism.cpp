// From a checked description to parts, gears, linkages and devices in the scene, and the
// order they move in each update.
#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "linkage/Linkage.h"
#include "linkage/PartPlacement.h"
#include "mechanism/Beam.h"
#include "mechanism/Gear.h"
#include "mechanism/GearMesh.h"
#include "mechanism/HandDrive.h"
#include "mechanism/KivoDev.h"
#include "mechanism/Pillar.h"
#include "mechanism/PlanetCarrier.h"
#include "mechanism/Rail.h"
#include "mechanism/Tube.h"
#include "mechfile/MechanismFile.h"
#include "scenery/Textures.h"

#include <map>

namespace kivo {

namespace {

Pose poseOf(const Placement& p) {
    Pose pose;
    pose.setRotation(p.heading, p.tilt, p.roll, p.spin);
    pose[12] = p.at[0];
    pose[13] = p.at[1];
    pose[14] = p.at[2];
    return pose;
}

void place(Kivolet& part, const Placement& p) {
    part.setPosition({p.at[0], p.at[1], p.at[2], 1});
    part.setHeading(p.heading);
    part.setTilt(p.tilt);
    part.setRoll(p.roll);
    part.setSpin(p.spin);
}

// The four images of each material set a file names, loaded once per GL context.
struct MaterialImages {
    int body, round, subgear, gear;
};
MaterialImages currentImages() { return {bodyTexture, roundTexture, subgearTexture, gearTexture}; }
void useImages(const MaterialImages& m) {
    bodyTexture = m.body;
    roundTexture = m.round;
    subgearTexture = m.subgear;
    gearTexture = m.gear;
}
MaterialImages imagesOfSet(int set) {
    static std::map<int, MaterialImages> loaded;
    static int loadedIn = -1;
    if (loadedIn != textureGeneration()) {
        loaded.clear();
        loadedIn = textureGeneration();
    }
    const auto known = loaded.find(set);
    if (known != loaded.end()) return known->second;
    const MaterialImages stage = currentImages();
    loadMaterialSet(set);
    const MaterialImages made = currentImages();
    useImages(stage);
    loaded[set] = made;
    return made;
}

// The top-level device: its update moves everything the file built, in order.
class FileDevice : public KivoDev {
  public:
    explicit FileDevice(Mechanism::Built& b) : built(b) {}
    void update(float t) override;

  private:
    Mechanism::Built& built;
};

} // namespace

struct Mechanism::Built {
    StageSettings stage;
    // Owned by type: parts are never destroyed through Kivolet. Parts go first, then the
    // devices that held them.
    std::vector<std::unique_ptr<KivoDev>> devices; // plain devices, holders of parts
    std::vector<std::unique_ptr<Linkage>> linkages;
    std::vector<std::unique_ptr<PlanetCarrier>> carriers;
    std::unique_ptr<FileDevice> top;
    std::vector<std::unique_ptr<Pillar>> pillars;
    std::vector<std::unique_ptr<Rail>> rails;
    std::vector<std::unique_ptr<Tube>> tubes;
    std::vector<std::unique_ptr<Beam>> beams;
    std::vector<std::unique_ptr<Gear>> gears;

    std::map<std::string, Kivolet*> partByName;
    std::map<std::string, KivoDev*> deviceByName;
    std::map<std::string, Linkage*> linkageByName;
    std::map<std::string, std::pair<Linkage*, int>> driverByName;
    std::vector<std::string> nameOrder;

    // What moves each update, in order: a part's spin from time, from another part's
    // spin, from a driver, or in mesh with a gear.
    struct Turn {
        Kivolet* part;
        MotionDescription motion;
        const Kivolet* followPart = nullptr;
        Linkage* followLinkage = nullptr; // driverValue reads the model, which is not const
        int driver = -1;
        const Kivolet* meshFirst = nullptr;
        GearMesh mesh;
        double meshTwist = 0; // the second gear's frame from the first's, about their axis
        // A part that rides on a bar is placed whole by its linkage: its turn replaces the
        // spin of its ride's offset (applied last, about its own z).
        bool riding = false;
        double rideSpin = 0;
        // A turn of its own (a rate or a swing) may be held by hand (HandDrive.h): held at
        // heldValue, then going on from where it was let go (offset), the last update's time
        // telling where that was.
        bool held = false;
        double heldValue = 0, offset = 0;
        double lastTime = 0;
        bool ownMotion() const { return !meshFirst && !followPart && !followLinkage; }
        double ownValue(double t) const { return held ? heldValue : motion.valueAt(t) + offset; }
    };
    std::vector<Turn> turns;

    // Offers each turn of its own to a hand, once every turn is in place.
    void offerTurnsToHands() {
        for (size_t i = 0; i < turns.size(); ++i) {
            if (!turns[i].ownMotion()) continue;
            HandDrive drive;
            drive.value = [this, i] { return turns[i].ownValue(turns[i].lastTime); };
            drive.hold = [this, i](double degrees) {
                turns[i].heldValue = degrees;
                turns[i].held = true;
            };
            drive.release = [this, i] {
                Turn& turn = turns[i];
                if (!turn.held) return;
                turn.held = false;
                turn.offset = turn.heldValue - turn.motion.valueAt(turn.lastTime);
            };
            offerHandDrive(*turns[i].part, std::move(drive));
        }
    }
    ~Built() {
        for (const Turn& turn : turns)
            clearHandDrive(turn.part); // by address: the part may be gone already
    }
    // Devices that ride on a part, outermost first.
    struct Ride {
        KivoDev* device;
        Kivolet* part;
        Pose offset;
    };
    std::vector<Ride> rides;

    void move(float t) {
        for (const auto& l : linkages)
            l->update(t);
        for (Turn& turn : turns) {
            turn.lastTime = t;
            double spin = 0;
            if (turn.meshFirst)
                spin = turn.mesh.secondSpin(turn.meshFirst->spin()) - turn.meshTwist;
            else if (turn.followPart)
                spin = turn.motion.ratio * turn.followPart->spin();
            else if (turn.followLinkage)
                spin = turn.motion.ratio * turn.followLinkage->model().driverValue(turn.driver);
            else
                spin = turn.ownValue(t);
            if (turn.riding) {
                turn.part->pose.rotateZ(spin - turn.rideSpin);
                turn.part->angles.spin = spin; // what spin() reads; the pose is set whole
            } else {
                turn.part->setSpin(spin);
            }
        }
        for (const auto& carrier : carriers)
            carrier->update(t);
        for (const Ride& ride : rides) {
            ride.part->recompute();
            ride.device->pose = compose(ride.part->pose, ride.offset);
            ride.device->dirty = false;
        }
    }

    // The description's names, as built.
    std::map<std::string, const PartDescription*> partDescriptions;

    Kivolet* makePart(const PartDescription& p) {
        const float* s = p.size;
        Kivolet* part = nullptr;
        switch (p.kind) {
        case PartDescription::pillar:
            pillars.push_back(std::make_unique<Pillar>(s[0], s[1], s[2], s[3]));
            part = pillars.back().get();
            break;
        case PartDescription::rail:
            rails.push_back(std::make_unique<Rail>(s[0], s[1], s[2], s[3]));
            part = rails.back().get();
            break;
        case PartDescription::tube:
            tubes.push_back(std::make_unique<Tube>(s[0], s[1], s[2], s[3], s[4]));
            part = tubes.back().get();
            break;
        case PartDescription::beam:
            beams.push_back(std::make_unique<Beam>(s[0], s[1], s[2], s[3], s[4], s[5]));
            part = beams.back().get();
            break;
        case PartDescription::gear:
            gears.push_back(std::make_unique<Gear>(p.teeth, s[1], s[2], s[3]));
            part = gears.back().get();
            break;
        }
        return part;
    }

    // Builds what `d` holds into `device`; the linkages' models move out of `d`.
    void buildDevice(DeviceDescription& d, KivoDev& device) {
        for (const PartDescription& p : d.parts) {
            const MaterialImages stageImages = currentImages();
            if (p.materials) useImages(imagesOfSet(p.materials));
            Kivolet* part = makePart(p);
            useImages(stageImages);
            if (!p.name.empty()) {
                part->setName(p.name);
                partByName[p.name] = part;
                partDescriptions[p.name] = &p;
                nameOrder.push_back(p.name);
            }
            place(*part, p.placement);
            part->setLift(p.lift);
            part->setVisible(p.visible);
            part->setTint(p.tint[0], p.tint[1], p.tint[2]);
            if (p.rideLinkage.empty()) device.adoptParts({part});
            partOf[&p] = part;
        }
        for (LinkageDescription& l : d.linkages) {
            linkages.push_back(std::make_unique<Linkage>(std::move(l.model), l.look));
            Linkage& linkage = *linkages.back();
            linkage.setName(l.name);
            for (const LinkageDescription::PieceColour& c : l.colours) {
                const float* rgb = c.rgb;
                if (c.piece == LinkageDescription::bar)
                    linkage.colourBar(c.number, rgb[0], rgb[1], rgb[2]);
                else if (c.piece == LinkageDescription::plate)
                    linkage.colourPlate(c.number, rgb[0], rgb[1], rgb[2]);
                else
                    linkage.colourSlider(c.number, rgb[0], rgb[1], rgb[2]);
            }
            device.carry(linkage);
            place(linkage, l.placement);
            for (const auto& trace : l.traces)
                linkage.trace(trace.first, trace.second);
            linkageByName[l.name] = &linkage;
            deviceByName[l.name] = &linkage;
            nameOrder.push_back(l.name);
            for (std::size_t i = 0; i < l.driverNames.size(); ++i)
                driverByName[l.driverNames[i]] = {&linkage, static_cast<int>(i)};
            rideable[l.name] = l.rideableBars;
            // Names are the file's: the part it rides on is the one of its device.
            if (!l.rideOn.empty())
                rides.push_back({&linkage, partByName.at(l.rideOn), poseOf(l.placement)});
        }
        for (DeviceDescription& child : d.devices) {
            KivoDev* built = nullptr;
            if (child.planets) {
                const Gear* sun = static_cast<const Gear*>(partByName.at(child.sun));
                carriers.push_back(std::make_unique<PlanetCarrier>(*sun, child.planetTeeth));
                built = carriers.back().get();
                device.carry(*built);
            } else {
                devices.push_back(std::make_unique<KivoDev>());
                built = devices.back().get();
                device.carry(*built);
                place(*built, child.placement);
                if (!child.rideOn.empty())
                    rides.push_back({built, partByName.at(child.rideOn), poseOf(child.placement)});
                buildDevice(child, *built);
            }
            built->setName(child.name);
            deviceByName[child.name] = built;
            nameOrder.push_back(child.name);
        }
    }

    // Parts that ride on bars, and the turns in an order where each comes after the one it
    // follows (the reader refused loops).
    void connect(const DeviceDescription& d) {
        for (const PartDescription& p : d.parts) {
            if (p.rideLinkage.empty()) continue;
            Linkage& linkage = *linkageByName.at(p.rideLinkage);
            // Found by the reader among the linkage's bars, plates and cranks.
            linkage.attach(*partOf.at(&p), rideableBar(p), poseOf(p.rideOffset));
        }
        for (const DeviceDescription& child : d.devices)
            connect(child);
    }

    std::map<const PartDescription*, Kivolet*> partOf;

    int rideableBar(const PartDescription& p) {
        for (const auto& bar : rideable.at(p.rideLinkage))
            if (bar.first == p.rideBar) return bar.second;
        return 0;
    }
    std::map<std::string, std::vector<std::pair<std::string, int>>> rideable;

    void addTurn(const PartDescription& p, std::map<const PartDescription*, bool>& done) {
        if (done[&p]) return;
        done[&p] = true;
        Turn turn{partOf.at(&p), p.turn, nullptr, nullptr, -1, nullptr, GearMesh()};
        turn.riding = !p.rideLinkage.empty();
        turn.rideSpin = p.rideOffset.spin;
        if (!p.meshWith.empty()) {
            addTurn(*partDescriptions.at(p.meshWith), done);
            Kivolet* first = partByName.at(p.meshWith);
            turn.mesh = GearMesh(*static_cast<Gear*>(first), *static_cast<Gear*>(turn.part),
                                 p.meshDirection);
            turn.meshFirst = first;
            // The mesh lies in the first gear's own plane: its direction is about that
            // gear's axis, from where its spin 0 points (for gears lying flat, about z).
            const Placement& own = partDescriptions.at(p.meshWith)->placement;
            Pose frame;
            frame.setRotation(own.heading, own.tilt, own.roll, 0);
            const Vec4 along = turn.mesh.secondCentre({0, 0, 0, 1}), at = first->position();
            turn.part->setPosition({at.x + frame[0] * along.x + frame[4] * along.y,
                                    at.y + frame[1] * along.x + frame[5] * along.y,
                                    at.z + frame[2] * along.x + frame[6] * along.y, 1});
            turn.meshTwist = meshTwist(own, p.placement);
        } else if (p.turn.kind == MotionDescription::following) {
            const auto part = partByName.find(p.turn.follow);
            if (part != partByName.end()) {
                addTurn(*partDescriptions.at(p.turn.follow), done);
                turn.followPart = part->second;
            } else {
                const auto& driver = driverByName.at(p.turn.follow);
                turn.followLinkage = driver.first;
                turn.driver = driver.second;
            }
        } else if (p.turn.kind == MotionDescription::none) {
            return;
        }
        turns.push_back(turn);
    }
};

namespace {
void FileDevice::update(float t) { built.move(speed() * t); }

} // namespace

Mechanism::Mechanism(std::unique_ptr<Built> built) : made(std::move(built)) {}

Mechanism::~Mechanism() {
    // Display lists go with the parts when a GL context is there to free them.
    if (glGetString(GL_VERSION) != nullptr) {
        std::vector<KivoDev*> holders = {made->top.get()};
        for (const auto& d : made->devices)
            holders.push_back(d.get());
        for (const auto& l : made->linkages)
            holders.push_back(l.get());
        for (const auto& c : made->carriers)
            holders.push_back(c.get());
        for (KivoDev* holder : holders)
            for (Kivolet* part : holder->parts) {
                if (part->listId) glDeleteLists(static_cast<GLuint>(part->listId), 1);
                if (part->coarseListId) glDeleteLists(static_cast<GLuint>(part->coarseListId), 1);
            }
    }
    // Parts before the devices that hold them; linkages and carriers let go of theirs.
    made->pillars.clear();
    made->rails.clear();
    made->tubes.clear();
    made->beams.clear();
    made->gears.clear();
    made->carriers.clear();
    made->linkages.clear();
    while (!made->devices.empty())
        made->devices.pop_back();
    made->top.reset();
}

KivoDev& Mechanism::device() { return *made->top; }
void Mechanism::update(float t) { made->top->update(t); }

Kivolet* Mechanism::part(const std::string& name) const {
    const auto found = made->partByName.find(name);
    return found == made->partByName.end() ? nullptr : found->second;
}
KivoDev* Mechanism::subdevice(const std::string& name) const {
    const auto found = made->deviceByName.find(name);
    return found == made->deviceByName.end() ? nullptr : found->second;
}
Linkage* Mechanism::linkage(const std::string& name) const {
    const auto found = made->linkageByName.find(name);
    return found == made->linkageByName.end() ? nullptr : found->second;
}
std::vector<std::string> Mechanism::names() const { return made->nameOrder; }
const StageSettings& Mechanism::stage() const { return made->stage; }

std::unique_ptr<Mechanism> buildMechanism(MechanismDescription description) {
    auto built = std::make_unique<Mechanism::Built>();
    Mechanism::Built& b = *built;
    b.stage = description.stage;
    DeviceDescription& top = description.top;
    b.top = std::make_unique<FileDevice>(b);
    b.top->setName(top.name);
    place(*b.top, top.placement);
    b.deviceByName[top.name] = b.top.get();
    b.buildDevice(top, *b.top);
    b.connect(top);
    std::map<const PartDescription*, bool> done;
    for (const auto& entry : b.partOf)
        b.addTurn(*entry.first, done);
    b.offerTurnsToHands();
    // What pointed into the description, which goes now.
    b.partDescriptions.clear();
    b.partOf.clear();
    b.rideable.clear();
    auto mechanism = std::make_unique<Mechanism>(std::move(built));
    mechanism->update(0);
    return mechanism;
}

std::unique_ptr<Mechanism> loadMechanism(const std::string& path) {
    return buildMechanism(readMechanismFile(path));
}

} // namespace kivo
