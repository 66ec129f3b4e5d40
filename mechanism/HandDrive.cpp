/*
 * Keeps at most one offer per part in a shared map, keyed by address.
 */
#include "mechanism/HandDrive.h"

#include <map>

namespace kivo {

namespace {
std::map<const Kivolet*, HandDrive>& offers() {
    // Built on first use, so even a static initialiser may offer.
    static std::map<const Kivolet*, HandDrive> byPart;
    return byPart;
}
} // namespace

void offerHandDrive(const Kivolet& part, HandDrive drive) { offers()[&part] = std::move(drive); }

void clearHandDrive(const Kivolet* part) { offers().erase(part); }

const HandDrive* handDriveOf(const Kivolet& part) {
    const auto found = offers().find(&part);
    // Points into the map: dangles once this part's offer is cleared.
    return found == offers().end() ? nullptr : &found->second;
}

} // namespace kivo
