#include "mechanism/PartNames.h"

#include "mechanism/KivoDev.h"

#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace kivo {

namespace {
// "Gear 2" when several of the same kind stand in `beside`, "Gear" when it is the only one.
template <typename T> std::string numberedKind(const Kivolet& part, const std::vector<T*>& beside) {
    const std::string kind = kindOf(part);
    int number = 0, count = 0;
    for (const T* other : beside) {
        if (kindOf(*other) != kind) continue;
        ++count;
        if (other == &part) number = count;
    }
    return count > 1 && number > 0 ? kind + " " + std::to_string(number) : kind;
}
} // namespace

std::string kindOf(const Kivolet& part) {
    // Naming every part of a big scene compares each with its siblings' kinds: demangle each
    // class once.
    static std::map<std::type_index, std::string> known;
    const auto found = known.find(typeid(part));
    if (found != known.end()) return found->second;
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(part).name(), nullptr, nullptr, &status);
    std::string kind = status == 0 && demangled ? demangled : typeid(part).name();
    std::free(demangled);
    // Templates keep their arguments; only the scope in front of the name goes.
    const std::size_t angle = kind.find('<');
    const std::size_t scope = kind.rfind("::", angle);
    if (scope != std::string::npos) kind = kind.substr(scope + 2);
    return known.emplace(typeid(part), kind).first->second;
}

std::string nameOf(const Kivolet& part) {
    if (!part.givenName.empty()) return part.givenName;
    if (const auto* device = dynamic_cast<const KivoDev*>(&part)) {
        if (device->carrier)
            return numberedKind(part, device->carrier->carried) + " on " + nameOf(*device->carrier);
        return numberedKind(part, devices);
    }
    if (part.owner) return numberedKind(part, part.owner->parts) + " of " + nameOf(*part.owner);
    return numberedKind(part, freeParts);
}

std::string describePart(const Kivolet& part) {
    if (part.givenName.empty()) return nameOf(part);
    return "'" + part.givenName + "' (a " + kindOf(part) + ")";
}

} // namespace kivo
