#include "scenery/Textures.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ReadFile.h"
#include "draw/Report.h"
#include "scenery/TgaLayout.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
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

namespace kivo {

namespace {

// Why a file could not be used, or empty when it could.
using Refusal = std::string;

// Reads an image file: its header, then no more than that header says decoding can use,
// whatever the file's size. Anything else under the name (a folder, a pipe that would
// block until someone writes to it, a device) is refused, as is a failing read. Throws
// std::bad_alloc when even that much memory is not to be had.
Refusal readImageFile(const std::string& path, std::vector<unsigned char>& bytes) {
    struct stat info {};
    const int fd = openToRead(path, info);
    if (fd < 0) return std::strerror(errno);
    const FileCloser closer{fd};
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    Refusal refusal = readUpTo(fd, bytes, tgaHeaderSize);
    if (!refusal.empty() || bytes.size() < tgaHeaderSize) return refusal;
    const std::uint64_t limit = tgaReadLimit(readTgaHeader(bytes.data()));
    bytes.reserve(static_cast<std::size_t>(
        std::min(limit, static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)))));
    return readUpTo(fd, bytes, limit);
}

GLenum formatFor(int channels) {
    switch (channels) {
    case 1:
        return GL_LUMINANCE;
    case 2:
        return GL_LUMINANCE_ALPHA;
    case 3:
        return GL_RGB;
    default:
        return GL_RGBA;
    }
}

// stb_image's reading callbacks over the stream decoderStream makes. Bytes asked for past
// its end (which stb_image would take as zeros) mark truncated run-length or mapped data.
int readBytes(void* user, char* out, int wanted) {
    auto& reader = *static_cast<TgaStreamReader*>(user);
    return static_cast<int>(reader.read(reinterpret_cast<unsigned char*>(out),
                                        static_cast<std::size_t>(std::max(wanted, 0))));
}

void skipBytes(void* user, int n) {
    static_cast<TgaStreamReader*>(user)->read(nullptr, static_cast<std::size_t>(std::max(n, 0)));
}

int atEnd(void* user) { return static_cast<TgaStreamReader*>(user)->atEnd(); }

// Takes the errors GL has recorded so far, so that the upload's own can be told apart.
GLenum takeGlError() {
    GLenum first = GL_NO_ERROR;
    for (int i = 0; i < 16; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        if (first == GL_NO_ERROR) first = error;
    }
    return first;
}

// Decodes TGA bytes into the bound texture object; says why when it cannot. Everything
// that can rule the image out is settled before the first upload call, so a refused
// image leaves the object as it was. May throw std::bad_alloc.
Refusal decodeAndUpload(const unsigned char* bytes, std::size_t size) {
    if (size < tgaHeaderSize) return "too short for a TGA header";
    const TgaHeader header = readTgaHeader(bytes);
    // Refuse what is too large before decoding, so a header claiming a huge image costs
    // nothing.
    if (Refusal refusal = headerRefusal(header); !refusal.empty()) return refusal;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (header.width > maxSize || header.height > maxSize)
        return std::to_string(header.width) + " x " + std::to_string(header.height) +
               " is larger than this renderer's limit of " + std::to_string(maxSize);
    if (!longEnough(header, size)) return "shorter than the image its header announces";

    const TgaStream stream = decoderStream(bytes, size);
    TgaStreamReader reader(stream);
    const stbi_io_callbacks callbacks = {readBytes, skipBytes, atEnd};
    int width = 0, height = 0, channels = 0;
    // GL expects the bottom row first; stb decodes either TGA origin to top row first.
    stbi_set_flip_vertically_on_load(1);
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_callbacks(&callbacks, &reader, &width, &height, &channels, 0),
        stbi_image_free);
    if (!pixels) {
        const std::string why = stbi_failure_reason();
        return why == "outofmem" ? "out of memory" : "not a usable TGA image (" + why + ")";
    }
    if (reader.ranOut()) return "the image data ends early";
    // stb_image ignores the horizontal order.
    if (rightToLeft(header)) mirrorRows(pixels.get(), width, height, channels);

    const GLenum format = formatFor(channels);
    takeGlError();
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GLU builds the chain on the processor. Asking the renderer for it instead makes
    // Mesa's software renderer compile a shader on the first texture, which cost more
    // than all the images together at start-up.
    const GLint failed = gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(format), width, height,
                                           format, GL_UNSIGNED_BYTE, pixels.get());
    glPopClientAttrib();
    if (failed != 0)
        return std::string("mipmaps could not be built (") +
               reinterpret_cast<const char*>(gluErrorString(static_cast<GLenum>(failed))) + ")";
    if (const GLenum error = takeGlError(); error != GL_NO_ERROR) {
        // The renderer ran short part-way: leave the object without an image rather than
        // with some of its levels.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        takeGlError();
        return error == GL_OUT_OF_MEMORY
                   ? "out of memory"
                   : std::string("the renderer refused it (") +
                         reinterpret_cast<const char*>(gluErrorString(error)) + ")";
    }
    // Remembered so that what is drawn with an opaque image need not be blended.
    bool opaque = true;
    if (channels == 2 || channels == 4) {
        const std::size_t count =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        const stbi_uc* alpha = pixels.get() + channels - 1;
        for (std::size_t i = 0; i < count && opaque; ++i)
            opaque = alpha[i * static_cast<std::size_t>(channels)] == 255;
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    noteTextureOpacity(bound, opaque);
    return {};
}

// Reads and uploads one candidate file; says why when it cannot.
Refusal loadFile(const std::string& file) {
    try {
        std::vector<unsigned char> bytes;
        Refusal refusal = readImageFile(file, bytes);
        if (refusal.empty()) refusal = decodeAndUpload(bytes.data(), bytes.size());
        return refusal;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    }
}

std::string namedTextureFolder;

std::string environmentTextureFolder() {
    const char* value = std::getenv("KIVO_TEXTURES");
    return value ? value : "";
}

std::string runningProgramFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

std::string absoluteFile(const std::string& file) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(file, error);
    return error ? file : full.lexically_normal().string();
}

// The folder a candidate file would be in, for messages.
std::string folderOf(const std::string& file) {
    return std::filesystem::path(file).parent_path().string();
}

} // namespace

bool verboseMessages() {
    const char* value = std::getenv("KIVO_VERBOSE");
    return value && *value && std::string(value) != "0";
}

std::string imageNotFoundMessage(const std::string& image, const std::vector<std::string>& tried,
                                 bool verbose) {
    // The first two folders are where a user most likely meant the images to be; the
    // rest (program folder, installed data) only lengthen the line.
    const std::size_t shown = verbose ? tried.size() : std::min<std::size_t>(tried.size(), 2);
    std::string text = "image " + image + " not found in ";
    for (std::size_t i = 0; i < shown; ++i)
        text += (i ? ", " : "") + tried[i];
    if (shown < tried.size())
        text += " and " + std::to_string(tried.size() - shown) + " more folder" +
                (tried.size() - shown == 1 ? "" : "s") + " (KIVO_VERBOSE=1 lists them)";
    return text + "; set KIVO_TEXTURES or run kivo_texgen FOLDER";
}

bool uploadTga(const unsigned char* bytes, std::size_t size) {
    try {
        return decodeAndUpload(bytes, size).empty();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void setTextureFolder(const std::string& folder) { namedTextureFolder = folder; }

std::vector<std::string> imageCandidates(const std::string& path, const TextureFolders& folders) {
    namespace fs = std::filesystem;
    if (fs::path(path).is_absolute()) return {path};
    // A folder named by the user holds the images themselves, so "Textures/" is dropped.
    const std::string prefix = "Textures/";
    const std::string inFolder =
        path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
    std::vector<std::string> candidates;
    for (const std::string& folder : {folders.named, folders.environment})
        if (!folder.empty()) candidates.push_back((fs::path(folder) / inFolder).string());
    candidates.push_back(path);
    candidates.push_back("../" + path);
    if (!folders.program.empty()) {
        candidates.push_back((fs::path(folders.program) / path).string());
        candidates.push_back((fs::path(folders.program).parent_path() / path).string());
        // An installed program, wherever its prefix was moved: bin/../share/kivo.
        candidates.push_back(
            (fs::path(folders.program).parent_path() / "share/kivo" / path).string());
    }
    if (!folders.installed.empty())
        candidates.push_back((fs::path(folders.installed) / path).string());
    // The same folder reached twice (a program started from its own folder) is read once.
    std::vector<std::string> unique;
    for (const std::string& candidate : candidates)
        if (std::find(unique.begin(), unique.end(), candidate) == unique.end())
            unique.push_back(candidate);
    return unique;
}

TextureFolders textureFolders() {
    return {namedTextureFolder, environmentTextureFolder(), runningProgramFolder(),
            KIVO_INSTALLED_DATA_DIR};
}

namespace {
// Said once per image: a second texture object of an image that has already been
// reported (a material set's caps showing its body image) adds no line.
bool quietLoading = false;
void reportLoadProblem(const std::string& message) {
    if (!quietLoading) reportProblem(message);
}
} // namespace

int loadTexture(const std::string& path, bool mipmapFilter) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    std::vector<std::string> tried;
    std::vector<std::string> seen; // absolute: the working folder may be the program's
    bool refused = false;
    for (const std::string& candidate : imageCandidates(path, textureFolders())) {
        const std::string where = absoluteFile(candidate);
        if (std::find(seen.begin(), seen.end(), where) != seen.end()) continue;
        seen.push_back(where);
        const Refusal refusal = loadFile(candidate);
        if (refusal == std::strerror(ENOENT)) {
            tried.push_back(folderOf(where));
            continue;
        }
        if (refusal.empty()) {
            if (mipmapFilter)
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            return static_cast<int>(id);
        }
        reportLoadProblem("image " + candidate + " refused: " + refusal);
        refused = true;
    }
    if (!refused) reportLoadProblem(imageNotFoundMessage(path, tried, verboseMessages()));
    return -1;
}

namespace {
// Surfaces bind -1 for a material whose image is missing. GL makes an object of that name
// with no image, which draws the plain colour, white like the floor; one texel of
// missingImageColour makes such parts stand out instead.
void colourMissingImages() {
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(-1));
    unsigned char texel[4];
    for (int i = 0; i < 3; ++i)
        texel[i] = static_cast<unsigned char>(missingImageColour[i] * 255 + 0.5f);
    texel[3] = 255;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}
} // namespace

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
    // Scratch and Paper load their body image twice: both objects stay, and what this
    // library records may bind the first for either.
    const bool sameImage = std::string(set.round.file) == set.body.file &&
                           set.round.mipmapFilter == set.body.mipmapFilter;
    bodyTexture = loadTexture(set.body.file, set.body.mipmapFilter);
    quietLoading = sameImage && bodyTexture <= 0; // its problem has been said
    roundTexture = loadTexture(set.round.file, set.round.mipmapFilter);
    quietLoading = false;
    subgearTexture = loadTexture(set.subgear.file, set.subgear.mipmapFilter);
    gearTexture = loadTexture(set.gear.file, set.gear.mipmapFilter);
    if (sameImage && bodyTexture > 0 && roundTexture > 0) noteSameImage(roundTexture, bodyTexture);
    if (bodyTexture <= 0 || roundTexture <= 0 || subgearTexture <= 0 || gearTexture <= 0)
        colourMissingImages();
}

} // namespace kivo
