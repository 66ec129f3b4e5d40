#pragma once

// Tables of parts for GL tests: each row builds its part afresh, with the stage set up.

#include "mechanism/Kivolet.h"

#include <functional>
#include <memory>

// shared_ptr deletes through the made type: parts have no virtual destructor.
using PartMaker = std::function<std::shared_ptr<kivo::Kivolet>()>;
template <typename Part, typename... Sizes> PartMaker maker(Sizes... sizes) {
    return [=] { return std::make_shared<Part>(static_cast<float>(sizes)...); };
}
