#include "write_tga.h"

#include "image.h"
#include "maths.h"
#include "output/CheckedFile.h"

#include <cmath>
#include <cstddef>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace texgen {

std::string writeTga(const std::filesystem::path& path, const Image& img, bool rle) {
    std::vector<unsigned char> bytes(static_cast<size_t>(img.w * img.h * 3));
    for (size_t i = 0; i < img.px.size(); ++i) {
        const Rgb& c = img.px[i];
        bytes[3 * i + 0] = static_cast<unsigned char>(std::lround(clamp01(c.r) * 255.0f));
        bytes[3 * i + 1] = static_cast<unsigned char>(std::lround(clamp01(c.g) * 255.0f));
        bytes[3 * i + 2] = static_cast<unsigned char>(std::lround(clamp01(c.b) * 255.0f));
    }
    stbi_write_tga_with_rle = rle ? 1 : 0;
    // Encoded into memory and written by the library's checked writer: stb's own file
    // writer would let a full disk pass for a written image.
    std::vector<unsigned char> tga;
    if (!stbi_write_tga_to_func(kivo::appendEncodedBytes, &tga, img.w, img.h, 3, bytes.data()))
        return "the image could not be encoded";
    return kivo::writeFileChecked(path.string(), tga);
}

} // namespace texgen
