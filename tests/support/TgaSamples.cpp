/*
 * Builds TGA files in memory, each paired with whether a loader should accept it and, for some,
 * the pixels it should yield. makeTga puts a header from tgaHeader before rows of plain or
 * run-length pixels. tgaSamples starts from two such files and spoils copies by cutting or
 * overwriting bytes; rarer layouts are joined by hand from header, colour map and pixels. The
 * overwritten offsets depend on the field order in tgaHeader, and stored colours are BGR while
 * expected ones are RGBA.
 */
#include "support/TgaSamples.h"

#include <algorithm>

namespace {
// lo and hi split a value into its little-endian bytes: 300 gives 44 and 1. Bits above the
// sixteenth are dropped.
unsigned char lo(int v) { return static_cast<unsigned char>(v & 0xff); }
unsigned char hi(int v) { return static_cast<unsigned char>((v >> 8) & 0xff); }
} // namespace

Bytes tgaHeader(int type, int width, int height, int depth, int descriptor, int mapType,
                int mapLength, int mapDepth, int mapFirst, int idLength) {
    // The order fixes the offsets that tgaSamples patches: id length at 0, image type at 2, width
    // at 12, height at 14, pixel depth at 16. The four zeros at 8 to 11 are the image origin.
    return {lo(idLength),
            lo(mapType),
            lo(type),
            lo(mapFirst),
            hi(mapFirst),
            lo(mapLength),
            hi(mapLength),
            lo(mapDepth),
            0,
            0,
            0,
            0,
            lo(width),
            hi(width),
            lo(height),
            hi(height),
            lo(depth),
            lo(descriptor)};
}

namespace {
// Takes a by value, so joining leaves both operands as they were and the shared pieces can be used
// in several samples.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A 4 x 4 gradient in 24-bit BGR, top row first.
std::vector<Bytes> gradient() {
    std::vector<Bytes> rows;
    for (int y = 0; y < 4; ++y) {
        Bytes row;
        // For x and y up to 3 every value fits a byte: the pixel at x = 1, y = 2 is 60, 120, 215.
        for (int x = 0; x < 4; ++x)
            row = row + Bytes{lo(x * 60), lo(y * 60), lo(255 - x * 40)};
        rows.push_back(row);
    }
    return rows;
}

// Both take red, green, blue in that order; bgr gives the bytes as a file stores them, rgba as
// they are read back, with full alpha.
Bytes bgr(int r, int g, int b) { return {lo(b), lo(g), lo(r)}; }
Bytes rgba(int r, int g, int b) { return {lo(r), lo(g), lo(b), 255}; }

// A picture of 2 x 2: red and green along the bottom, blue and white along the top.
const Bytes red = bgr(255, 0, 0), green = bgr(0, 255, 0), blue = bgr(0, 0, 255),
            white = bgr(255, 255, 255);
const Bytes squareRgba = rgba(255, 0, 0) + rgba(0, 255, 0) + rgba(0, 0, 255) + rgba(255, 255, 255);

// A grey run-length image of width x height: one run packet per 128 pixels.
Bytes greyRuns(int width, int height) {
    // Type 11 is run-length grey. Two bytes stand for up to 128 pixels, so the 16,777,216 pixels
    // of 4096 x 4096 take only 262,144 bytes after the header.
    Bytes out = tgaHeader(11, width, height, 8, 0);
    const long pixels = static_cast<long>(width) * height;
    for (long left = pixels; left > 0; left -= 128) {
        // The top bit marks a run and the low seven bits hold its length less one: 128 pixels give
        // 0xff. Runs are counted over the whole image, so at width 4097 they cross row ends.
        out.push_back(static_cast<unsigned char>(0x80 | (std::min(left, 128L) - 1)));
        out.push_back(90);
    }
    return out;
}
} // namespace

Bytes makeTga(int width, const std::vector<Bytes>& rows, int depth, bool grey, bool rle,
              bool topOrigin) {
    const int height = static_cast<int>(rows.size());
    // Gives 2 for true colour and 3 for grey, or 10 and 11 with run lengths.
    const int type = (grey ? 3 : 2) + (rle ? 8 : 0);
    // Descriptor bit 0x20 says the top row comes first, and the low bits give the alpha depth, 8
    // for 32-bit pixels: a 32-bit file with top origin gets 0x28.
    Bytes out =
        tgaHeader(type, width, height, depth, (topOrigin ? 0x20 : 0) | (depth == 32 ? 8 : 0));
    const auto bpp = static_cast<std::size_t>(depth / 8);
    for (int k = 0; k < height; ++k) {
        // Without topOrigin the rows go out in reverse, so of four rows the first stored is
        // rows[3].
        const Bytes& row = rows[static_cast<std::size_t>(topOrigin ? k : height - 1 - k)];
        if (!rle) {
            // The row is copied whole, so it must already hold width * bpp bytes; width itself
            // goes only into the header.
            out = out + row;
            continue;
        }
        // A packet byte of 0 announces one raw pixel.
        out.push_back(0x00);
        out.insert(out.end(), row.begin(), row.begin() + static_cast<long>(bpp));
        // The run covers the other width - 1 pixels, stored as that length less one: width 4 gives
        // 0x82, three pixels. One packet reaches at most width 129. Pixels after the second are
        // not read from the row, so a row with more than two colours comes out changed. At width 1
        // there is nothing left to repeat.
        if (width > 1) {
            out.push_back(static_cast<unsigned char>(0x80 | (width - 2)));
            out.insert(out.end(), row.begin() + static_cast<long>(bpp),
                       row.begin() + static_cast<long>(2 * bpp));
        }
    }
    return out;
}

std::vector<TgaSample> tgaSamples() {
    // plain is 18 header bytes and 48 of pixels. rle is 18 and 32, as each of its four rows takes
    // two packets of four bytes.
    const Bytes plain = makeTga(4, gradient(), 24, false, false, false);
    const Bytes rle = makeTga(4, gradient(), 24, false, true, true);
    Bytes pixels16;
    // The largest value, 30000, leaves the top bit of the 16 clear.
    for (int i = 0; i < 16; ++i)
        pixels16 = pixels16 + Bytes{lo(i * 2000), hi(i * 2000)};
    // Four BGR entries of three bytes; cutting this to 5 bytes for the truncated sample leaves one
    // entry and part of the second.
    Bytes palette;
    for (int i = 0; i < 4; ++i)
        palette = palette + Bytes{lo(i * 80), 128, lo(255 - i * 80)};
    // One index per pixel of a 4 x 4 image, all within the four palette entries.
    const Bytes indices = {0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0};

    // Overwrites bytes of its own copy, so plain and rle stay whole for the other samples. The
    // range from at must lie inside b, since the vector does not grow. Four values at offset 12
    // replace width and height together.
    auto withBytes = [](Bytes b, std::size_t at, std::initializer_list<unsigned char> values) {
        for (unsigned char v : values)
            b[at++] = v;
        return b;
    };
    // keep must not exceed the size of b.
    auto cut = [](const Bytes& b, std::size_t keep) {
        return Bytes(b.begin(), b.begin() + static_cast<long>(keep));
    };

    // Where pixels are given they follow from the stored bytes. Right to left, green, red, white,
    // blue reads as red, green, blue, white, which is squareRgba. With a map starting at 16, index
    // 18 is its third entry, and the packet 0x81, 18 draws it twice. Grey is expected in the red
    // channel alone. 0x8f is a run of 16, a whole 4 x 4 image, while 0xff runs 128 pixels over an
    // image of four. 4097 x 4096 exceeds the budget by one column, 4096 pixels.
    return {
        // Variants a painting program or converter writes, which must load.
        {"24-bit uncompressed", plain, true},
        {"24-bit RLE, top origin", rle, true},
        {"32-bit with alpha",
         makeTga(2, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}, 32, false, false,
                 true),
         true},
        {"8-bit grey", makeTga(2, {{10, 20}, {30, 40}}, 8, true, false, false), true},
        {"8-bit grey RLE", makeTga(2, {{10, 20}, {30, 20}}, 8, true, true, false), true},
        {"16-bit true colour", tgaHeader(2, 4, 4, 16, 0) + pixels16, true},
        {"colour-mapped", tgaHeader(1, 4, 4, 8, 0, 1, 4, 24) + palette + indices, true},
        {"colour-mapped RLE", tgaHeader(9, 4, 4, 8, 0, 1, 4, 24) + palette + Bytes{0x8f, 2}, true},
        // A last run reaching past the image end: the image is complete, the rest is unused.
        {"RLE run beyond the image", tgaHeader(10, 2, 2, 24, 0) + Bytes{0xff, 1, 2, 3}, true},
        {"image id before the pixels",
         withBytes(cut(plain, 18), 0, {3}) + Bytes{'a', 'b', 'c'} +
             Bytes(plain.begin() + 18, plain.end()),
         true},
        // Rare but legal layouts, checked pixel by pixel.
        {"right to left", tgaHeader(2, 2, 2, 24, 0x10) + green + red + white + blue, true,
         squareRgba},
        {"right to left RLE, top origin",
         tgaHeader(10, 2, 2, 24, 0x30) + Bytes{0x01} + white + blue + Bytes{0x01} + green + red,
         true, squareRgba},
        {"colour map from index 16",
         tgaHeader(1, 2, 2, 8, 0, 1, 3, 24, 16) + red + green + blue + Bytes{16, 17, 18, 16}, true,
         rgba(255, 0, 0) + rgba(0, 255, 0) + rgba(0, 0, 255) + rgba(255, 0, 0)},
        {"colour map from index 16, RLE",
         tgaHeader(9, 2, 2, 8, 0, 1, 3, 24, 16) + blue + green + red + Bytes{0x81, 18, 0x81, 16},
         true, rgba(255, 0, 0) + rgba(255, 0, 0) + rgba(0, 0, 255) + rgba(0, 0, 255)},
        {"true colour with an unused colour map",
         tgaHeader(2, 2, 2, 24, 0, 1, 2, 24) + Bytes{9, 9, 9, 7, 7, 7} + red + green + blue + white,
         true, squareRgba},
        {"grey with an unused colour map",
         tgaHeader(3, 2, 2, 8, 0, 1, 1, 16, 5) + Bytes{1, 2} + Bytes{10, 20, 30, 40}, true,
         Bytes{10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255}},
        // The pixel budget: 4096 x 4096 pixels, in any shape.
        {"4096 x 4096 RLE, the budget", greyRuns(4096, 4096), true},
        {"8192 x 2048 RLE, the budget", greyRuns(8192, 2048), true},

        // Malformed or foreign files, which must not.
        {"empty file", {}, false},
        {"truncated header", cut(plain, 11), false},
        {"header only", cut(plain, 18), false},
        {"truncated pixel data", cut(plain, plain.size() - 5), false},
        {"truncated RLE data", cut(rle, rle.size() - 2), false},
        {"truncated palette", tgaHeader(1, 4, 4, 8, 0, 1, 4, 24) + cut(palette, 5), false},
        {"width 0", withBytes(plain, 12, {0, 0}), false},
        {"height 0", withBytes(plain, 14, {0, 0}), false},
        {"65535 x 65535", withBytes(plain, 12, {0xff, 0xff, 0xff, 0xff}), false},
        {"65535 x 65535 RLE", withBytes(rle, 12, {0xff, 0xff, 0xff, 0xff}), false},
        {"unknown image type", withBytes(plain, 2, {7}), false},
        {"bad pixel depth", withBytes(plain, 16, {13}), false},
        {"colour map with no entries", tgaHeader(1, 4, 4, 8, 0, 1, 0, 24) + indices, false},
        {"4097 x 4096 RLE, above the budget", greyRuns(4097, 4096), false},
        {"PNG renamed .tga",
         Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I',  'H',  'D',  'R', 0,
               0,    0,   4,   0,   0,    0,    4,    8,    2, 0, 0, 0,  0x26, 0x93, 0x09, 0x29},
         false},
        {"text file", Bytes{'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '\n',
                            'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', '\n'},
         false},
    };
}
