/*
 * Collects the names a mechanism description offers for selection, then lists them, tests whether
 * a given name fits, or ranks them by distance from a wrong one. One recursive walk over nested
 * devices fills the lists, and FileNames sorts its names and drops repeats. Each public function
 * builds the lists afresh, so nothing is kept between calls.
 */
#include "mechfile/SelectableNames.h"

#include "draw/Report.h"

#include <algorithm>
#include <regex>

namespace kivo {

namespace {

// Hands `top` down unchanged, so comparing addresses tells the outermost device from nested ones.
// The collected linkage pointers point into the description, which must outlive them.
void addDevice(const DeviceDescription* top, const DeviceDescription& device,
               std::vector<std::string>& names, std::vector<std::string>& owners,
               std::vector<const LinkageDescription*>& linkages) {
    if (!device.name.empty()) names.push_back(device.name), owners.push_back(device.name);
    // A mechanism without a name of its own is called by its class.
    if (device.name.empty() && &device == top) owners.push_back("FileDevice");
    for (const PartDescription& part : device.parts)
        if (!part.name.empty()) names.push_back(part.name);
    for (const LinkageDescription& linkage : device.linkages) {
        names.push_back(linkage.name);
        owners.push_back(linkage.name);
        linkages.push_back(&linkage);
        // As the linkage names its joints and its parts (Linkage::nameParts).
        const LinkageModel& model = linkage.model;
        for (int j = 0; j < static_cast<int>(model.joints().size()); ++j) {
            if (!model.hasJointName(j)) continue;
            // Joint "crank" of linkage "engine" gives "crank", "engine/crank" and "crank pin".
            names.push_back(model.jointName(j));
            names.push_back(linkage.name + "/" + model.jointName(j));
            names.push_back(model.jointName(j) + " pin");
        }
        for (int b = 0; b < static_cast<int>(model.bars().size()); ++b)
            if (model.hasBarName(b)) names.push_back(model.barName(b));
        for (int s = 0; s < static_cast<int>(model.sliders().size()); ++s)
            if (model.hasSliderName(s)) {
                names.push_back(model.sliderName(s));
                names.push_back(model.sliderName(s) + " track");
            }
    }
    for (const DeviceDescription& inner : device.devices)
        addDevice(top, inner, names, owners, linkages);
}

struct FileNames {
    std::vector<std::string> names, owners;
    std::vector<const LinkageDescription*> linkages;
    explicit FileNames(const MechanismDescription& file) {
        addDevice(&file.top, file.top, names, owners, linkages);
        // Sorting comes first because unique drops only adjacent repeats; binary_search in
        // fileCanName relies on the order too.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
    }
};

} // namespace

std::vector<std::string> namesInFile(const MechanismDescription& file) {
    return FileNames(file).names;
}

bool fileCanName(const MechanismDescription& file, const std::string& name) {
    const FileNames known(file);
    if (std::binary_search(known.names.begin(), known.names.end(), name)) return true;
    // Made names: "joint N of LINKAGE", "Kind [N] of|on OWNER".
    static const std::regex jointName("joint ([0-9]+) of (.+)");
    static const std::regex madeName("[A-Z][A-Za-z]*( [0-9]+)? (of|on) (.+)");
    std::smatch m;
    if (std::regex_match(name, m, jointName)) {
        // At most nine digits are converted, so stol cannot overflow even a 32-bit long.
        const long number = std::stol(m[1].str().substr(0, 9));
        // Joints count from 0: with 4 joints, 3 passes and 4 does not. The first linkage of that
        // name decides.
        for (const LinkageDescription* linkage : known.linkages)
            if (linkage->name == m[2].str())
                return number < static_cast<long>(linkage->model.joints().size());
        return false;
    }
    // Only the owner is looked up, "gear train" in "Gear 2 of gear train"; kind and number need
    // just the right form.
    if (std::regex_match(name, m, madeName))
        return std::find(known.owners.begin(), known.owners.end(), m[3].str()) !=
               known.owners.end();
    return false;
}

std::vector<std::string> nearestNamesInFile(const MechanismDescription& file,
                                            const std::string& asked, int count) {
    // Each name's distance once, over their first 256 letters: a huge name, asked or in the
    // file, costs no more than a long one.
    constexpr std::size_t compared = 256;
    FileNames known(file);
    std::vector<std::pair<std::size_t, std::string>> ranked;
    // std::move is only a cast here: the string is moved inside emplace_back, after its distance
    // has been worked out.
    for (std::string& name : known.names)
        ranked.emplace_back(slipDistance(asked.substr(0, compared), name.substr(0, compared)),
                            std::move(name));
    // The names arrive sorted, so a stable sort keeps equally distant ones in that order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> nearest;
    // A count of zero or less gives an empty list.
    for (size_t i = 0; i < ranked.size() && static_cast<int>(i) < count; ++i)
        nearest.push_back(std::move(ranked[i].second));
    return nearest;
}

} // namespace kivo
