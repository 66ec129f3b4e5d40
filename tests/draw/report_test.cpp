// A kivo: line is one line whatever the names in it hold.
#include "draw/Report.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(Report, ControlCharactersAreWrittenEscaped) {
    // The nul row gives its length of 5 explicitly, because building the string from the literal
    // alone would stop at the zero byte.
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain name.tga", "plain name.tga"},    {"a\nb", "a\\nb"},
        {"tab\there\r", "tab\\there\\r"},        {"\x1b[2Jgone", "\\x1b[2Jgone"},
        {std::string("nul\0x", 5), "nul\\x00x"}, {"del\x7f", "del\\x7f"},
        {"back\\slash", "back\\\\slash"}, // so an escape in the output is never ambiguous
        {"caf\xc3\xa9", "caf\xc3\xa9"},   // UTF-8 names stay readable
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapedForOneLine(c.text), c.shown) << c.shown;
}

TEST(Report, OneLineOnStandardError) {
    testing::internal::CaptureStderr();
    // Left raw, the line break would let text inside a name pass for a second kivo: line. Only the
    // final newline may be a real one.
    reportProblem("cannot write /tmp/a\nkivo: fake line");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kivo: cannot write /tmp/a\\nkivo: fake line\n");
}

// A near miss may drop, add or swap letters, differ in case or lack a dash. "--export-flor" must
// find the longer name, one letter away, and not its prefix "--export".
TEST(Report, NearestNameForADidYouMean) {
    const std::vector<std::string> known = {"--seconds", "--screenshot",   "--size",   "--fps",
                                            "--export",  "--export-floor", "--overlay"};
    const struct {
        const char *asked, *nearest;
    } cases[] = {
        {"--secnds", "--seconds"},
        {"--sceonds", "--seconds"}, // left out, swapped
        {"--SCREENSHOT", "--screenshot"},
        {"-overlay", "--overlay"},
        {"--export-flor", "--export-floor"},
        {"--exprot", "--export"},
        {"--fsp", "--fps"},
        {"--sizes", "--size"},
        {"--record", ""}, // nothing close: no guess
        {"", ""},
        {"--quit", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearestName(c.asked, known), c.nearest) << c.asked;
    // Oversized input and an empty list of names both have to end in no suggestion.
    EXPECT_EQ(nearestName(std::string(1000000, 'x'), known), "");
    EXPECT_EQ(nearestName("--fps", {}), "");
}
