#pragma once

#include "mechfile/Description.h"

#include <yaml-cpp/yaml.h>

#include <string>
#include <vector>

namespace kivo {

// Reading YAML nodes as the loader wants them: each value checked for its type and range,
// each failure thrown as a MechanismFileError at the node's place in the file.
class YamlReader {
  public:
    explicit YamlReader(std::string fileName) : file(std::move(fileName)) {}
    [[noreturn]] void fail(const YAML::Node& at, const std::string& message) const;
    [[noreturn]] void fail(FilePlace at, const std::string& message) const;
    static FilePlace placeOf(const YAML::Node& node);

    double number(const YAML::Node& node, const std::string& what) const;
    // A number within [low, high] (lowOpen: above low, not at it).
    double numberIn(const YAML::Node& node, const std::string& what, double low, double high,
                    bool lowOpen = false) const;
    int integerIn(const YAML::Node& node, const std::string& what, int low, int high) const;
    bool flag(const YAML::Node& node, const std::string& what) const;
    std::string text(const YAML::Node& node, const std::string& what) const;
    // A name: text of 1 to 200 characters, no control characters.
    std::string name(const YAML::Node& node, const std::string& what) const;
    // A list of exactly `count` numbers, each within [low, high].
    std::vector<double> numbers(const YAML::Node& node, const std::string& what, std::size_t count,
                                double low, double high) const;
    // One of `choices`, returned as its index.
    int choice(const YAML::Node& node, const std::string& what,
               const std::vector<std::string>& choices) const;

    const std::string file;
};

// A number as messages show it: short, as a person would write it.
std::string numberText(double v);
// " (did you mean 'NAME'?)" for the known name `asked` is most likely a slip for, or empty.
std::string didYouMean(const std::string& asked, const std::vector<std::string>& known);

// One YAML map whose keys must all be among `known`: the constructor says which one is
// not (with the nearest known key), or which is given twice.
class Fields {
  public:
    Fields(const YamlReader& reader, const YAML::Node& map, const std::string& what,
           const std::vector<std::string>& known);
    bool has(const std::string& key) const;
    YAML::Node operator[](const std::string& key) const;
    // The value of a key that must be there.
    YAML::Node need(const std::string& key) const;
    const YAML::Node& node() const { return map; }
    const std::string& what() const { return description; }

    double number(const std::string& key, double fallback, double low, double high,
                  bool lowOpen = false) const;

  private:
    const YamlReader& reader;
    YAML::Node map;
    std::string description;
};

} // namespace kivo
