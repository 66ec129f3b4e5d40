#pragma once

// Output: an image as a 24-bit TGA file, run-length encoded or raw.

#include "image.h"

#include <filesystem>

namespace texgen {

bool writeTga(const std::filesystem::path& path, const Image& img, bool rle);

} // namespace texgen
