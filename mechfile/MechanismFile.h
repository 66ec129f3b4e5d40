#pragma once

#include "mechfile/Description.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kivo {

class KivoDev;
class Kivolet;
class Linkage;

// What is wrong with a mechanism file, and where: `what()` reads "FILE:LINE:COLUMN: message"
// (line and column counted from 1), as compilers say it, so editors can jump there; control
// characters in it are written escaped, so it is always one line.
class MechanismFileError : public std::runtime_error {
  public:
    MechanismFileError(std::string file, int line, int column, std::string message);
    const std::string file;
    const int line, column;
    const std::string message;
};

// The most a mechanism file may hold: it is read from untrusted hands.
constexpr std::size_t mostMechanismFileBytes = 4 << 20;
constexpr int mostNestedDevices = 16;
constexpr int mostElements = 100000; // parts, joints, bars, ... all told

// The bytes of a mechanism file, but never more than one past what a file may hold (so a
// path naming a device that never ends is refused as too large, not read for ever). Throws
// MechanismFileError when the file cannot be read.
std::string readMechanismBytes(const std::string& path);
// Reads and checks a mechanism file without building anything (no GL needed): every key,
// type, range and name, and that each linkage can be put together. Throws
// MechanismFileError for the first thing wrong. Reads no file but `path`.
MechanismDescription readMechanismFile(const std::string& path);
// The same for text already read; `fileName` is only what errors call it.
MechanismDescription readMechanismText(const std::string& text, const std::string& fileName);

// A mechanism built from a file: one device (the file's top level) carrying everything the
// file describes, the parts, linkages and devices it built, by name. It owns them all;
// destroyed, it takes them out of the scene (and their display lists with them, when a GL
// context is current), so a program can load the file again after an edit.
class Mechanism {
  public:
    ~Mechanism();
    Mechanism(const Mechanism&) = delete;
    Mechanism& operator=(const Mechanism&) = delete;

    // The top-level device: update it each frame (or call update), frame it, export it.
    KivoDev& device();
    // Places everything for time t (seconds): drivers, gears in mesh, riders.
    void update(float t);
    // By the names the file gave; nullptr for a name it does not hold.
    Kivolet* part(const std::string& name) const;
    KivoDev* subdevice(const std::string& name) const; // a device or a linkage
    Linkage* linkage(const std::string& name) const;
    // Every name the file gave to a part, a device or a linkage, in the file's order.
    std::vector<std::string> names() const;
    const StageSettings& stage() const;

    struct Built; // what was made, and the order it moves in
    explicit Mechanism(std::unique_ptr<Built> built);

  private:
    std::unique_ptr<Built> made;
};

// Builds what a description holds into the scene (after setupStage: parts record their
// display lists). The parts take the stage's material set unless the file names another.
std::unique_ptr<Mechanism> buildMechanism(MechanismDescription description);
// readMechanismFile, then buildMechanism.
std::unique_ptr<Mechanism> loadMechanism(const std::string& path);

} // namespace kivo
