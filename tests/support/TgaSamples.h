#pragma once

// Hand-made TGA files, good and bad, for the loader's tests and the fuzzer's seeds.

#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// The 18-byte TGA header with these fields (little-endian where they take two bytes).
Bytes tgaHeader(int type, int width, int height, int depth, int descriptor = 0, int mapType = 0,
                int mapLength = 0, int mapDepth = 0, int mapFirst = 0, int idLength = 0);

// A TGA file from `rows` (top row first), each pixel depth / 8 bytes as stored (BGR(A) or
// grey). With topOrigin the rows are stored top first, else bottom first. With rle each
// row is one raw pixel followed by one run packet repeating the row's second pixel.
Bytes makeTga(int width, const std::vector<Bytes>& rows, int depth, bool grey, bool rle,
              bool topOrigin);

struct TgaSample {
    std::string name;
    Bytes bytes;
    bool loads;     // the loader accepts it
    Bytes pixels{}; // when given: level 0 read back as RGBA, bottom row first
};

// Real variants that must load and malformed files that must not.
std::vector<TgaSample> tgaSamples();
