/*
 * Turns YAML nodes into checked C++ values and reports each bad one by throwing a
 * MechanismFileError with its line and column. Numeric readers all build on YamlReader::number,
 * and names and choices on YamlReader::text, so type checks come before range or content checks.
 * Fields checks a map's keys once, on construction, and its lookups then rely on that. It holds
 * the reader by reference, so the reader must outlive it.
 */
#include "mechfile/YamlFields.h"

#include "draw/Report.h"
#include "mechfile/MechanismFile.h"

#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace kivo {

namespace {
// A number as the file wrote it, for messages: short and on one line.
std::string shown(const YAML::Node& node) {
    // A key with no value after it is a null node, neither scalar, list nor map, and so reads
    // "nothing".
    if (!node.IsScalar()) return node.IsSequence() ? "a list" : node.IsMap() ? "a map" : "nothing";
    std::string s = node.Scalar();
    // 41 bytes or more become 37 plus three dots, 40 in all.
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return "'" + s + "'";
}
} // namespace

std::string numberText(double v) {
    std::ostringstream out;
    // Default stream format keeps six significant digits: 0.5 stays "0.5", 1234567 becomes
    // "1.23457e+06".
    out << v;
    return out.str();
}

std::string didYouMean(const std::string& asked, const std::vector<std::string>& known) {
    const std::string nearest = nearestName(asked, known);
    return nearest.empty() ? "" : " (did you mean '" + nearest + "'?)";
}

FilePlace YamlReader::placeOf(const YAML::Node& node) {
    // yaml-cpp counts lines and columns from 0, messages from 1. A node without a place has -1,
    // which becomes 0 here and is raised to 1 in fail.
    const YAML::Mark mark = node.Mark();
    return {mark.line + 1, mark.column + 1};
}

void YamlReader::fail(const YAML::Node& at, const std::string& message) const {
    fail(placeOf(at), message);
}

void YamlReader::fail(FilePlace at, const std::string& message) const {
    throw MechanismFileError(file, std::max(at.line, 1), std::max(at.column, 1), message);
}

double YamlReader::number(const YAML::Node& node, const std::string& what) const {
    if (!node.IsScalar()) fail(node, what + ": expected a number, found " + shown(node));
    const std::string& s = node.Scalar();
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars takes a minus sign but no plus, so "+5" needs its sign skipped.
    if (first != last && *first == '+') ++first;
    double value = 0;
    // The whole text must be used up: "12mm" stops at the "m" and is refused. from_chars also
    // accepts "inf" and "nan", hence the isfinite test.
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last || !std::isfinite(value))
        fail(node, what + ": expected a number, found " + shown(node));
    return value;
}

double YamlReader::numberIn(const YAML::Node& node, const std::string& what, double low,
                            double high, bool lowOpen) const {
    const double v = number(node, what);
    // With lowOpen and low 0, a value of 0 is refused as "above 0, up to ...". NaN, which would
    // pass these comparisons, was already refused by number.
    if (v < low || v > high || (lowOpen && v == low))
        fail(node,
             what + ": " + numberText(v) + " is out of range (" +
                 (lowOpen ? "above " + numberText(low) + ", up to " : numberText(low) + " to ") +
                 numberText(high) + ")");
    return v;
}

int YamlReader::integerIn(const YAML::Node& node, const std::string& what, int low,
                          int high) const {
    const double v = number(node, what);
    // Judged by value, not spelling: "3.0" and "1e2" pass, 2.5 does not.
    if (v != std::floor(v)) fail(node, what + ": expected a whole number, found " + shown(node));
    // The range check runs before the cast, so the value is sure to fit an int.
    return static_cast<int>(numberIn(node, what, low, high));
}

bool YamlReader::flag(const YAML::Node& node, const std::string& what) const {
    bool value = false;
    // decode returns false instead of throwing, so the failure carries this reader's message and
    // place. It also takes yes/no and on/off.
    if (!node.IsScalar() || !YAML::convert<bool>::decode(node, value))
        fail(node, what + ": expected true or false, found " + shown(node));
    return value;
}

std::string YamlReader::text(const YAML::Node& node, const std::string& what) const {
    if (!node.IsScalar()) fail(node, what + ": expected text, found " + shown(node));
    return node.Scalar();
}

std::string YamlReader::name(const YAML::Node& node, const std::string& what) const {
    const std::string s = text(node, what);
    if (s.empty() || s.size() > 200) fail(node, what + ": a name has 1 to 200 characters");
    // Unsigned, because where char is signed the bytes of non-ASCII letters would be negative and
    // count as control characters.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) fail(node, what + ": a name holds no control characters");
    return s;
}

std::vector<double> YamlReader::numbers(const YAML::Node& node, const std::string& what,
                                        std::size_t count, double low, double high) const {
    if (!node.IsSequence() || node.size() != count)
        fail(node, what + ": expected a list of " + std::to_string(count) + " numbers, found " +
                       (node.IsSequence() ? std::to_string(node.size()) + " items" : shown(node)));
    std::vector<double> values;
    // A bad item fails at its own place in the file, not at the start of the list.
    for (const YAML::Node& item : node)
        values.push_back(numberIn(item, what, low, high));
    return values;
}

int YamlReader::choice(const YAML::Node& node, const std::string& what,
                       const std::vector<std::string>& choices) const {
    const std::string s = text(node, what);
    // The match is exact, case included. Callers get a position, so reordering `choices` changes
    // what a result means.
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == s) return static_cast<int>(i);
    std::string list;
    for (const std::string& c : choices)
        list += (list.empty() ? "" : ", ") + c;
    // fail never returns, so no value is needed after it.
    fail(node, what + ": " + shown(node) + " is none of " + list);
}

Fields::Fields(const YamlReader& reader_, const YAML::Node& map_, const std::string& what,
               const std::vector<std::string>& known)
    : reader(reader_), map(map_), description(what) {
    if (!map.IsMap()) reader.fail(map, what + ": expected a map of keys, found " + shown(map));
    std::set<std::string> seen;
    // Walks the entries themselves, since a lookup by key would show only one of two equal keys.
    for (const auto& entry : map) {
        const YAML::Node& key = entry.first;
        if (!key.IsScalar()) reader.fail(key, what + ": a key is text, not " + shown(key));
        const std::string& k = key.Scalar();
        if (!seen.insert(k).second) reader.fail(key, what + ": '" + k + "' is given twice");
        bool isKnown = false;
        for (const std::string& candidate : known)
            isKnown = isKnown || candidate == k;
        if (!isKnown) reader.fail(key, what + ": unknown key " + shown(key) + didYouMean(k, known));
    }
}

// On a const map, [] gives an undefined node for a missing key and adds nothing. A key with an
// empty value is defined, so it counts as present.
bool Fields::has(const std::string& key) const { return bool(map[key]); }

YAML::Node Fields::operator[](const std::string& key) const { return map[key]; }

YAML::Node Fields::need(const std::string& key) const {
    const YAML::Node value = map[key];
    // A missing key has no node of its own, so the error points at the map.
    if (!value) reader.fail(map, description + ": '" + key + "' is missing");
    return value;
}

double Fields::number(const std::string& key, double fallback, double low, double high,
                      bool lowOpen) const {
    const YAML::Node value = map[key];
    // The fallback is returned as it is, without the range check.
    if (!value) return fallback;
    return reader.numberIn(value, key, low, high, lowOpen);
}

} // namespace kivo
