// The checked file writer on a real file system: what it leaves at the name, beside it and
// behind a link, when the write succeeds and when it fails part-way (a file-size limit
// stands in for a full disk: the write fails with EFBIG after some bytes went in).
#include "output/CheckedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

using namespace kivo;
namespace fs = std::filesystem;

namespace {

// Reads the raw bytes, through a link if the name is one. A file that cannot be opened gives an
// empty string, so existence needs its own check.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// Everything in the folder but the names given: what a write left behind.
std::vector<std::string> strays(const fs::path& folder, std::vector<std::string> expected) {
    std::vector<std::string> found;
    // Looks at this folder only, not below it, and lists links whether or not they lead anywhere.
    // An expected name that is absent is not reported.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            found.push_back(name);
    }
    return found;
}

// Writes under a file-size limit of `limit` bytes, as a full disk would cut them.
std::string writeUnderLimit(const std::string& path, const std::vector<unsigned char>& bytes,
                            rlim_t limit, FileCreation creation = FileCreation::Replace) {
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // Only the soft limit drops; the hard one stays as it was, because an unprivileged process
    // could not raise that again afterwards.
    rlimit limited = before;
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
    const std::string why = writeFileChecked(path, bytes, creation);
    // The limit holds for the whole process, so it is put back before anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &before);
    return why;
}

class CheckedFile : public ::testing::Test {
  protected:
    fs::path folder;
    const std::vector<unsigned char> big = std::vector<unsigned char>(100000, 'n');

    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/kivo-checked-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        fs::create_directory(folder / "elsewhere");
        put(folder / "elsewhere" / "target.txt", "the link's target");
    }
    // remove_all deletes links themselves and not what they lead to, so a link to /dev/full leaves
    // the device alone.
    void TearDown() override { fs::remove_all(folder); }
};

struct FailedWriteCase {
    const char* what;
    std::function<void(const fs::path&)> arrange; // makes "name" in the folder
    const char* expectedError;
};

} // namespace

TEST_F(CheckedFile, FailedWriteLeavesEverythingAsItWas) {
    const FailedWriteCase cases[] = {
        {"an earlier file", [](const fs::path& f) { put(f / "name", "earlier"); },
         std::strerror(EFBIG)},
        {"a link to a file elsewhere",
         [](const fs::path& f) { fs::create_symlink("elsewhere/target.txt", f / "name"); },
         std::strerror(EFBIG)},
        {"nothing yet", [](const fs::path&) {}, std::strerror(EFBIG)},
    };
    for (const FailedWriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the file or link of the previous case; for a link that is the link alone, so
        // target.txt lives on. In the first round there is nothing to remove, which is no error.
        fs::remove(folder / "name");
        c.arrange(folder);
        const bool wasLink = fs::is_symlink(folder / "name");
        // symlink_status looks at the name itself, where exists on the plain path would follow a
        // link and report on its target.
        const bool existed = fs::exists(fs::symlink_status(folder / "name"));
        const std::string before = existed ? contents(folder / "name") : "";

        EXPECT_EQ(writeUnderLimit((folder / "name").string(), big, 5000), c.expectedError);

        EXPECT_EQ(fs::is_symlink(folder / "name"), wasLink);
        EXPECT_EQ(fs::exists(fs::symlink_status(folder / "name")), existed);
        if (existed) {
            EXPECT_EQ(contents(folder / "name"), before);
        }
        EXPECT_EQ(contents(folder / "elsewhere" / "target.txt"), "the link's target");
        // A partly written helper file under another name would show up here, or in the next check
        // if it was made beside the link's target.
        EXPECT_EQ(strays(folder, {"name", "elsewhere"}), std::vector<std::string>{});
        EXPECT_EQ(strays(folder / "elsewhere", {"target.txt"}), std::vector<std::string>{});
    }
}

TEST_F(CheckedFile, SizeLimitIsAnErrorNotADeath) {
    // The default action of SIGXFSZ ends the process; the writer must survive it.
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(writeUnderLimit((folder / "name").string(), big, 5000), std::strerror(EFBIG));
}

TEST_F(CheckedFile, WholeWriteReplacesTheFileOrTheLinksTarget) {
    // The old text is the longer one so that a write over it without truncation would leave a tail
    // after "new".
    put(folder / "file", "earlier, and longer than what replaces it");
    fs::create_symlink("elsewhere/target.txt", folder / "link");
    const std::vector<unsigned char> text = {'n', 'e', 'w'};

    EXPECT_EQ(writeFileChecked((folder / "file").string(), text), "");
    EXPECT_EQ(contents(folder / "file"), "new");

    EXPECT_EQ(writeFileChecked((folder / "link").string(), text), "");
    ASSERT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(fs::read_symlink(folder / "link"), "elsewhere/target.txt");
    EXPECT_EQ(contents(folder / "elsewhere" / "target.txt"), "new");

    EXPECT_EQ(strays(folder, {"file", "link", "elsewhere"}), std::vector<std::string>{});
}

TEST_F(CheckedFile, LinkToNothingIsReplacedNotFollowed) {
    // The folder elsewhere exists, so opening through this link would create planted there; the
    // last check would then find it.
    fs::create_symlink(folder / "elsewhere" / "planted", folder / "name");
    EXPECT_EQ(writeFileChecked((folder / "name").string(), {'x'}), "");
    EXPECT_FALSE(fs::is_symlink(folder / "name"));
    EXPECT_EQ(contents(folder / "name"), "x");
    EXPECT_FALSE(fs::exists(folder / "elsewhere" / "planted"));
}

TEST_F(CheckedFile, OnlyNewNeverTakesANameInUse) {
    put(folder / "file", "earlier");
    fs::create_symlink(folder / "elsewhere" / "planted", folder / "dangling");
    // The dangling link is the harder case: fs::exists follows it and answers false, yet the name
    // is taken and must give EEXIST.
    for (const char* name : {"file", "dangling"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(writeFileChecked((folder / name).string(), {'x'}, FileCreation::OnlyNew),
                  std::strerror(EEXIST));
    }
    EXPECT_EQ(contents(folder / "file"), "earlier");
    EXPECT_TRUE(fs::is_symlink(folder / "dangling"));
    EXPECT_FALSE(fs::exists(folder / "elsewhere" / "planted"));

    EXPECT_EQ(writeFileChecked((folder / "free").string(), {'x'}, FileCreation::OnlyNew), "");
    EXPECT_EQ(contents(folder / "free"), "x");
    EXPECT_EQ(strays(folder, {"file", "dangling", "free", "elsewhere"}),
              std::vector<std::string>{});
}

TEST_F(CheckedFile, DevicesAreWrittenInPlaceAndKept) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    fs::create_symlink("/dev/full", folder / "full");
    for (const std::string& path : {std::string("/dev/full"), (folder / "full").string()}) {
        SCOPED_TRACE(path);
        // Writes to /dev/full fail with ENOSPC, so this error shows that the byte reached the
        // device; a regular file put in its place would have taken it and returned an empty
        // string.
        EXPECT_EQ(writeFileChecked(path, {'x'}), std::strerror(ENOSPC));
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
    EXPECT_TRUE(fs::is_symlink(folder / "full"));
}

TEST_F(CheckedFile, NamesThatCannotBeFiles) {
    fs::create_directory(folder / "folder");
    EXPECT_EQ(writeFileChecked((folder / "folder").string(), {'x'}), std::strerror(EISDIR));
    // The parent folder must not be made on the way: the strays check below would list it.
    EXPECT_EQ(writeFileChecked((folder / "missing" / "name").string(), {'x'}),
              std::strerror(ENOENT));
    EXPECT_EQ(writeFileChecked("", {'x'}), std::strerror(ENOENT));
    EXPECT_EQ(strays(folder, {"folder", "elsewhere"}), std::vector<std::string>{});
}
