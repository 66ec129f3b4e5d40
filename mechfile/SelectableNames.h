#pragma once

#include "mechfile/Description.h"

#include <string>
#include <vector>

namespace kivo {

// What `--select NAME` may pick in a mechanism, known from its file before anything is
// built (so a name that matches nothing is a wrong command line, found before any window
// opens).

// Every name the file gives: parts, devices, linkages, and each linkage's joints ("pin",
// and "engine/pin" for where two linkages share a joint name), bars, plates, cranks and
// slides.
std::vector<std::string> namesInFile(const MechanismDescription& file);

// Whether `name` may be picked once the file is built: one of namesInFile, or a name made
// for what the file leaves unnamed: "joint 3 of engine" (a joint of a linkage of the file, by
// number), or a kind with a number, owned by a device of the file ("Gear 2 of gear train",
// "Beam of crank", "Rider on Train").
bool fileCanName(const MechanismDescription& file, const std::string& name);

// Up to `count` of the file's names nearest `asked` (fewest letters changed), for the
// line that says a name matches nothing.
std::vector<std::string> nearestNamesInFile(const MechanismDescription& file,
                                            const std::string& asked, int count = 3);

} // namespace kivo
