#include "output/PngFile.h"

// Kept private to this file (static), so a program that links its own stb_image_write
// alongside the library gets no clash.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace kivo {

std::vector<unsigned char> encodePng(int width, int height, int channels,
                                     const unsigned char* rows) {
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(appendEncodedBytes, &png, width, height, channels, rows,
                                width * channels))
        png.clear();
    return png;
}

std::string writePngFile(const std::string& path, int width, int height,
                         const std::vector<unsigned char>& rgbBottomFirst, PngCreation creation) {
    std::vector<unsigned char> png;
    const int stride = width * 3;
    // Handing stb the last row and a negative stride writes the rows top first.
    const unsigned char* top = rgbBottomFirst.data() + std::size_t(height - 1) * stride;
    if (!stbi_write_png_to_func(appendEncodedBytes, &png, width, height, 3, top, -stride))
        return "the image could not be encoded";
    return writeFileChecked(path, png, creation);
}

} // namespace kivo
