#pragma once

#include "output/CheckedFile.h"

#include <string>
#include <vector>

namespace kivo {

// How a PNG file is created: a recording's frame or a named screenshot replaces what is
// there; F12's numbered files are made only where no file, and no link, has the name.
using PngCreation = FileCreation;

// An image of `channels` (3 RGB, 4 RGBA) bytes a pixel, rows in the order given, as PNG
// bytes; empty when it cannot be encoded.
std::vector<unsigned char> encodePng(int width, int height, int channels,
                                     const unsigned char* rows);

// Writes an RGB image (rows bottom first, as GL reads them) to `path` as a PNG, rows top
// first, through writeFileChecked: empty when written, else why not.
std::string writePngFile(const std::string& path, int width, int height,
                         const std::vector<unsigned char>& rgbBottomFirst, PngCreation creation);

} // namespace kivo
