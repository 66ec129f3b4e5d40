#pragma once

#include <string>

namespace kivo {

class Kivolet;

// A part's or device's class as a person reads it: "Gear", "Linkage", "Train" (no
// namespace).
std::string kindOf(const Kivolet& part);

// The name messages and exports use: the one given with setName, else one made from its
// kind, its number among the same kind beside it when there are several, and whose it is:
// "Gear 2 of Train", "Beam of crank", "Train 2", "Rider on Train". Devices
// are numbered among the devices drawn beside them (or carried by the same device), parts
// among their owner's parts (or the free parts).
std::string nameOf(const Kivolet& part);

// The part as a kivo: line names it: "Gear 2 of Train", or for a name the user gave,
// "'wheel' (a Gear)".
std::string describePart(const Kivolet& part);

} // namespace kivo
