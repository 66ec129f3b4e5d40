// What a TGA header lets the loader read and decode, worked out without a GL context.
#include "scenery/TgaLayout.h"
#include "support/TgaSamples.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kivo;

TEST(TgaLayout, ReadLimitIsTheLargestFileTheHeaderAllows) {
    const struct {
        const char* name;
        std::vector<unsigned char> header;
        std::uint64_t limit;
    } cases[] = {
        // header + pixels + footer
        {"24-bit uncompressed", tgaHeader(2, 4, 2, 24), 18 + 8 * 3 + 26},
        // every pixel in a packet of its own
        {"24-bit RLE", tgaHeader(10, 4, 2, 24), 18 + 8 * 4 + 26},
        {"15-bit RLE", tgaHeader(10, 4, 2, 15), 18 + 8 * 3 + 26},
        {"id field and colour map", tgaHeader(1, 4, 2, 8, 0, 1, 256, 24, 0, 5),
         18 + 5 + 768 + 8 + 26},
        {"4096 x 4096 32-bit RLE", tgaHeader(10, 4096, 4096, 32), 18 + 4096ull * 4096 * 5 + 26},
        // refused from the header: nothing past it is read
        {"4097 x 4096", tgaHeader(10, 4097, 4096, 32), 18},
        {"65535 x 65535", tgaHeader(10, 65535, 65535, 32), 18},
        {"width 0", tgaHeader(2, 0, 4, 24), 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tgaReadLimit(readTgaHeader(c.header.data())), c.limit);
    }
}

TEST(TgaLayout, BudgetCountsPixelsInAnyShape) {
    EXPECT_EQ(headerRefusal(readTgaHeader(tgaHeader(2, 4096, 4096, 24).data())), "");
    EXPECT_EQ(headerRefusal(readTgaHeader(tgaHeader(2, 16384, 1024, 24).data())), "");
    EXPECT_EQ(headerRefusal(readTgaHeader(tgaHeader(2, 16384, 1025, 24).data())),
              "16384 x 1025 is above the pixel budget of 4096 x 4096");
}

TEST(TgaLayout, StreamReaderRunsOutOnlyPastTheEnd) {
    const std::vector<unsigned char> file = tgaHeader(2, 1, 1, 24);
    std::vector<unsigned char> whole = file;
    whole.insert(whole.end(), {1, 2, 3});
    const TgaStream stream = decoderStream(whole.data(), whole.size());
    TgaStreamReader reader(stream);
    unsigned char buffer[128];
    EXPECT_EQ(reader.read(buffer, sizeof buffer), 21u); // a short read at the end is fine
    EXPECT_FALSE(reader.ranOut());
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.read(buffer, 1), 0u);
    EXPECT_TRUE(reader.ranOut());
}
