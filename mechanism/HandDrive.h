#pragma once

#include <functional>

namespace kivo {

class Kivolet;

// A part whose turn its program computes from time (a gear of a mechanism file turning at a
// rate) can offer it to a hand: how to read the turn (degrees about the part's own axis, as
// its spin), hold it at a value, and let it go so its motion goes on from there. The
// inspector takes hold of such a part as it does of a crank.
struct HandDrive {
    std::function<double()> value;
    std::function<void(double degrees)> hold;
    std::function<void()> release;
};

// Offers the part's turn to a hand (replacing an earlier offer); clearHandDrive withdraws
// it, as whoever offered it must before the part or the offer's owner goes.
void offerHandDrive(const Kivolet& part, HandDrive drive);
void clearHandDrive(const Kivolet* part);
// The part's offer, or null.
const HandDrive* handDriveOf(const Kivolet& part);

} // namespace kivo
