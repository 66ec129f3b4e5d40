// The library's rooms, read from the source tree: each includes only the rooms below it,
// the README gives the same order, and none holds more than a quarter of the library.
// The order is the build's own list (KIVO_ROOMS), lowest first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Three tests scan the source tree under this root as plain text, so nothing of the library is
// linked or run. The comma-separated build list becomes a vector, and its positions become ranks,
// which the include test compares file by file. The README test matches the same vector against
// the document, and the size test adds up line counts per room. The helpers keep no state between
// tests; each test reads the disk afresh.
const fs::path sourceRoot = KIVO_SOURCE_DIR;

std::vector<std::string> roomsLowestFirst() {
    std::vector<std::string> rooms;
    std::stringstream list(KIVO_ROOMS);
    // An empty list gives no rooms and a trailing comma adds none, but spaces around a name would
    // stay part of it.
    for (std::string room; std::getline(list, room, ',');)
        rooms.push_back(room);
    return rooms;
}

// The one header and the old paths' forwarding headers sit above every room.
std::map<std::string, int> rankOfFolder() {
    std::map<std::string, int> rank;
    const std::vector<std::string> rooms = roomsLowestFirst();
    for (std::size_t i = 0; i < rooms.size(); ++i)
        rank[rooms[i]] = static_cast<int>(i);
    // With three rooms ranked 0, 1 and 2, both of these get 3: they may include any room and each
    // other, while a room that includes either one fails.
    rank["kivo"] = rank["compat"] = static_cast<int>(rooms.size());
    return rank;
}

std::vector<fs::path> sourcesUnder(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
            files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting keeps failure messages in the same order
    // on every machine.
    std::sort(files.begin(), files.end());
    return files;
}

struct Include {
    std::string path; // as written, "output/Capture.h"
    int line;
};

std::vector<Include> includesOf(const fs::path& file) {
    // Anchored at the line's start, so an include behind // is not matched. Both quoted and angled
    // forms are.
    static const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    std::vector<Include> found;
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::smatch match;
        if (std::regex_search(text, match, include)) found.push_back({match[1], line});
    }
    return found;
}

std::string firstFolder(const std::string& path) {
    const std::size_t slash = path.find('/');
    // A name without a slash, such as <vector>, gives an empty folder, which has no rank and so is
    // skipped by the include test.
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

int lineCount(const fs::path& file) {
    std::ifstream in(file);
    return static_cast<int>(
        std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

} // namespace

TEST(Rooms, NoIncludeRunsUpward) {
    const std::map<std::string, int> rank = rankOfFolder();
    std::vector<std::string> upward, missing;
    int checked = 0;
    for (const auto& [folder, folderRank] : rank) {
        // Stops here with the folder's name, since iterating over a missing directory would throw.
        ASSERT_TRUE(fs::is_directory(sourceRoot / folder)) << folder;
        for (const fs::path& file : sourcesUnder(sourceRoot / folder)) {
            for (const Include& include : includesOf(file)) {
                const auto target = rank.find(firstFolder(include.path));
                if (target == rank.end()) continue; // the system's and other libraries'
                ++checked;
                const std::string where = fs::relative(file, sourceRoot).string() + ":" +
                                          std::to_string(include.line) + " includes " +
                                          include.path;
                // Equal ranks pass, so files of one room may include each other.
                if (target->second > folderRank) upward.push_back(where);
                // Inside the library every include names the file where it is now; the old
                // paths are only for programs.
                if (folder != "compat" && !fs::exists(sourceRoot / include.path))
                    missing.push_back(where);
            }
        }
    }
    // Without this floor, a pattern that matched nothing would let the test pass.
    EXPECT_GT(checked, 100) << "the scan found too few of the library's own includes";
    for (const std::string& where : upward)
        ADD_FAILURE() << where << ", a room above its own";
    for (const std::string& where : missing)
        ADD_FAILURE() << where << ", which is not in the tree";
}

TEST(Rooms, ReadmeGivesTheBuildsOrder) {
    std::ifstream readme(sourceRoot / "README.md");
    std::string line, orderLine;
    // A match at position 0 means the line starts with the phrase; if several do, the last one
    // counts.
    while (std::getline(readme, line))
        if (line.rfind("Rooms, lowest first", 0) == 0) orderLine = line;
    ASSERT_FALSE(orderLine.empty()) << "README.md has no line starting \"Rooms, lowest first\"";
    std::vector<std::string> named;
    static const std::regex folder("`([a-z]+)/`");
    for (std::sregex_iterator it(orderLine.begin(), orderLine.end(), folder), end; it != end; ++it)
        named.push_back((*it)[1]);
    EXPECT_EQ(named, roomsLowestFirst());
}

TEST(Rooms, NoneHoldsMoreThanAQuarter) {
    std::map<std::string, int> lines;
    int total = 0;
    for (const std::string& room : roomsLowestFirst()) {
        for (const fs::path& file : sourcesUnder(sourceRoot / room))
            lines[room] += lineCount(file);
        total += lines[room];
    }
    // Multiplying avoids integer division: of 1001 lines, 250 pass (1000) and 251 fail (1004). The
    // total covers the listed rooms only, without kivo and compat.
    for (const auto& [room, count] : lines)
        EXPECT_LE(4 * count, total)
            << room << "/ holds " << count << " of the library's " << total << " lines";
}
