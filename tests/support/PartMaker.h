#pragma once

// Tables of parts for GL tests: each row builds its part afresh, with the stage set up.

#include "mechanism/Beam.h"
#include "mechanism/Gear.h"
#include "mechanism/Kivolet.h"
#include "mechanism/Pillar.h"
#include "mechanism/Rail.h"
#include "mechanism/Tube.h"

#include <functional>
#include <memory>
#include <vector>

// shared_ptr deletes through the made type: parts have no virtual destructor.
using PartMaker = std::function<std::shared_ptr<kivo::Kivolet>()>;
template <typename Part, typename... Sizes> PartMaker maker(Sizes... sizes) {
    return [=] { return std::make_shared<Part>(static_cast<float>(sizes)...); };
}

// One of each kind of part the library builds, in each of its shapes' variants.
struct NamedPart {
    const char* name;
    PartMaker make;
};
inline const std::vector<NamedPart>& everyPartKind() {
    static const std::vector<NamedPart> parts = {
        {"pillar with foot", maker<kivo::Pillar>(6, 1, 1, 2)},
        {"pillar without foot", maker<kivo::Pillar>(5, 0.5f, 0, 1)},
        {"rail with balls", maker<kivo::Rail>(10, 0.5f, 1, 1)},
        {"rail with caps", maker<kivo::Rail>(10, 0.5f, 0.2f, 0.3f)},
        {"tube", maker<kivo::Tube>(2, 1, 0.3f, 0.5f, 0.3f)},
        {"beam with plates", maker<kivo::Beam>(10, 1.2f, 0.3f, 1.8f, 0.5f, 0.1f)},
        {"beam without plates", maker<kivo::Beam>(5, 0.3f, 0.1f, 1, 0.5f, 0)},
        {"gear with a bore", maker<kivo::Gear>(20, 0.5f, 0.6f, 0.5f)},
        {"gear without a bore", maker<kivo::Gear>(9, 0.3f, 0.4f, 0)},
    };
    return parts;
}
