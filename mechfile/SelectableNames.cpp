#include "mechfile/SelectableNames.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace kivo {

namespace {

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
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
    }
};

// Letters to change, add or drop to turn a into b, case ignored.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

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
        const long number = std::stol(m[1].str().substr(0, 9));
        for (const LinkageDescription* linkage : known.linkages)
            if (linkage->name == m[2].str())
                return number < static_cast<long>(linkage->model.joints().size());
        return false;
    }
    if (std::regex_match(name, m, madeName))
        return std::find(known.owners.begin(), known.owners.end(), m[3].str()) !=
               known.owners.end();
    return false;
}

std::vector<std::string> nearestNamesInFile(const MechanismDescription& file,
                                            const std::string& asked, int count) {
    std::vector<std::string> names = FileNames(file).names;
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return editDistance(asked, a) < editDistance(asked, b);
    });
    if (static_cast<int>(names.size()) > count) names.resize(count);
    return names;
}

} // namespace kivo
