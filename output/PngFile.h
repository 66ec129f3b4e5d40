#pragma once

#include <string>
#include <vector>

namespace kivo {

// How a PNG file is created: a recording's frame or a named screenshot replaces what is
// there; F12's numbered files are made only where no file, and no link, has the name.
enum class PngCreation { Replace, OnlyNew };

// Writes an RGB image (rows bottom first, as GL reads them) to `path` as a PNG, rows top
// first. Every write and the close are checked: a full disk or a file-size limit must not
// leave a cut file that looks written. On failure the partial file is removed and the
// result says why (strerror's text; "File exists" for an OnlyNew name that is taken);
// on success it is empty.
// Writes `bytes` to `path`, replacing what is there, every write and the close checked; on
// failure the partial file is removed and the result says why, on success it is empty.
std::string writeFileChecked(const std::string& path, const std::vector<unsigned char>& bytes);

// An image of `channels` (3 RGB, 4 RGBA) bytes a pixel, rows in the order given, as PNG
// bytes; empty when it cannot be encoded.
std::vector<unsigned char> encodePng(int width, int height, int channels,
                                     const unsigned char* rows);

std::string writePngFile(const std::string& path, int width, int height,
                         const std::vector<unsigned char>& rgbBottomFirst, PngCreation creation);

} // namespace kivo
