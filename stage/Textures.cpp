/*
 * Turns TGA files into mipmapped OpenGL textures and fills the four shared material texture names
 * from a fixed table. Control runs from loadMaterialSet through loadTexture, which creates and
 * binds an object, to loadInto, which reads the file whole and passes the bytes to uploadTga. The
 * binding is the only link between the last steps: uploadTga writes to whatever GL_TEXTURE_2D has
 * bound, so the bind must come first and a context must be current. Failures come back as false
 * and end as -1 from loadTexture, without a message.
 */
#include "stage/Textures.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"

#include <cstdio>
#include <memory>
#include <vector>

#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
// Kept private to this file (static), so a program that links its own stb_image
// elsewhere does not clash with it; the decoder's unused parts are not our warnings.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

// Plain C I/O: it reports a directory or an unreadable file as a failed read, where a
// stream buffer would throw.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes) {
    // Owning the handle closes the file on every return; the deleter is not run for a null
    // pointer, so a failed open is harmless.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file) return false;
    unsigned char chunk[1 << 16];
    std::size_t got = 0;
    // A file of 150000 bytes arrives as 65536, 65536 and 18928, and the next read gives 0 and ends
    // the loop.
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // fread gives 0 both at the end and on an error, so only ferror tells them apart. An empty
    // file counts as read; uploadTga then refuses its size of 0.
    return !std::ferror(file.get());
}

GLenum formatFor(int channels) {
    switch (channels) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    default: return GL_RGBA;
    }
}

bool loadInto(const std::string& path) {
    std::vector<unsigned char> bytes;
    return readFile(path, bytes) && uploadTga(bytes.data(), bytes.size());
}

} // namespace

bool uploadTga(const unsigned char* bytes, std::size_t size) {
    // stb takes the length as an int, so the bound must be checked before the cast below.
    if (size == 0 || size > static_cast<std::size_t>(INT32_MAX)) return false;
    const int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) return false;
    // Refuse what GL could not hold before decoding, so a header claiming a huge image
    // costs nothing.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) return false;

    // GL expects the bottom row first; stb decodes either TGA origin to top row first.
    stbi_set_flip_vertically_on_load(1);
    // The final 0 asks for the file's own channel count, so `channels` describes the decoded
    // pixels and can choose the format.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes, length, &width, &height, &channels, 0), stbi_image_free);
    if (!pixels) return false;

    const GLenum format = formatFor(channels);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Decoded rows are packed without padding. At GL's default alignment of 4, an RGB image 5
    // pixels wide (15 bytes a row) would be read as 16 bytes a row and come out skewed. The push
    // and pop keep this setting from other uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Must precede glTexImage2D: it is the upload of level 0 that triggers building the smaller
    // levels.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                 GL_UNSIGNED_BYTE, pixels.get());
    glPopClientAttrib();
    return true;
}

int loadTexture(const std::string& path, bool mipmapFilter) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // The second path is also tried when the first file was read but could not be decoded.
    if (!loadInto(path) && !loadInto("../" + path)) return -1;
    if (mipmapFilter) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    return static_cast<int>(id);
}

void loadMaterialSet(int materialSet) {
    struct Image {
        const char* file;
        bool mipmapFilter;
    };
    struct MaterialSet {
        Image body, round, subgear, gear;
    };
    // Scratch and Paper have no round image: their caps show the body image again.
    static const MaterialSet metric = {{"Textures/Material_Metric.tga", false},
                                       {"Textures/Material_Metric_Round.tga", false},
                                       {"Textures/Material_Metric_Subgear.tga", true},
                                       {"Textures/Material_Metric_Gear.tga", true}};
    static const MaterialSet scratch = {{"Textures/Material_Scratch.tga", false},
                                        {"Textures/Material_Scratch.tga", false},
                                        {"Textures/Material_Scratch_Subgear.tga", true},
                                        {"Textures/Material_Scratch_Gear.tga", true}};
    static const MaterialSet paper = {{"Textures/Material_Paper.tga", false},
                                      {"Textures/Material_Paper.tga", false},
                                      {"Textures/Material_Paper_Subgear.tga", true},
                                      {"Textures/Material_Paper_Gear.tga", true}};
    static const MaterialSet wood = {{"Textures/Material_Wood.tga", true},
                                     {"Textures/Material_Wood_Round.tga", true},
                                     {"Textures/Material_Wood_Subgear.tga", true},
                                     {"Textures/Material_Wood_Gear.tga", true}};
    static const MaterialSet metal = {{"Textures/Material_Metal.tga", false},
                                      {"Textures/Material_Metal_Round.tga", false},
                                      {"Textures/Material_Metal_Subgear.tga", true},
                                      {"Textures/Material_Metal_Gear.tga", true}};
    const MaterialSet& set = materialSet == 2   ? metric
                             : materialSet == 3 ? scratch
                             : materialSet == 4 ? paper
                             : materialSet == 5 ? wood
                                                : metal;
    bodyTexture = loadTexture(set.body.file, set.body.mipmapFilter);
    // Where a set names one file for both body and round, it is loaded twice, into two separate
    // texture objects.
    roundTexture = loadTexture(set.round.file, set.round.mipmapFilter);
    subgearTexture = loadTexture(set.subgear.file, set.subgear.mipmapFilter);
    gearTexture = loadTexture(set.gear.file, set.gear.mipmapFilter);
}
