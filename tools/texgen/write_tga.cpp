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

namespace {
// stb's own file writer ignores the results of fwrite and fclose, so a full disk would pass
// for a written image: it encodes into memory, and the library's checked writer writes.
void collect(void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<unsigned char>*>(context);
    const auto* begin = static_cast<const unsigned char*>(data);
    out.insert(out.end(), begin, begin + size);
}
} // namespace

std::string writeTga(const std::filesystem::path& path, const Image& img, bool rle) {
    std::vector<unsigned char> bytes(static_cast<size_t>(img.w * img.h * 3));
    for (size_t i = 0; i < img.px.size(); ++i) {
        const Rgb& c = img.px[i];
        bytes[3 * i + 0] = static_cast<unsigned char>(std::lround(clamp01(c.r) * 255.0f));
        bytes[3 * i + 1] = static_cast<unsigned char>(std::lround(clamp01(c.g) * 255.0f));
        bytes[3 * i + 2] = static_cast<unsigned char>(std::lround(clamp01(c.b) * 255.0f));
    }
    stbi_write_tga_with_rle = rle ? 1 : 0;
    std::vector<unsigned char> tga;
    if (!stbi_write_tga_to_func(collect, &tga, img.w, img.h, 3, bytes.data()))
        return "the image could not be encoded";
    return kivo::writeFileChecked(path.string(), tga);
}

} // namespace texgen
