#pragma once

// Output: an image as a 24-bit TGA file, run-length encoded or raw.

#include "image.h"

#include <filesystem>
#include <string>

namespace texgen {

// Empty when the file is written whole, else why not; nothing is left at the name then but
// what was there before.
std::string writeTga(const std::filesystem::path& path, const Image& img, bool rle);

} // namespace texgen
