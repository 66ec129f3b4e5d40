#include "output/PngFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// The encoder hands its output in pieces; they are kept in memory so that the file is
// written by this code, where each write can be checked (stb's own file writer ignores
// the results of fwrite and fclose).
void collect(void* context, void* data, int size) {
    auto& bytes = *static_cast<std::vector<unsigned char>*>(context);
    const auto* begin = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) { // no progress and no reason: take it as a full disk
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

namespace {
std::string writeBytes(const std::string& path, const std::vector<unsigned char>& bytes,
                       PngCreation creation) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC |
                      (creation == PngCreation::OnlyNew ? O_EXCL | O_NOFOLLOW : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return std::strerror(errno);
    // Only a regular file is removed when the write fails: a name that leads to a device
    // (/dev/full) must not lose it.
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const bool written = writeAll(fd, bytes.data(), bytes.size());
    int error = written ? 0 : errno;
    // close reports what a network or full file system could not take in the end.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) return "";
    if (regular) ::unlink(path.c_str());
    return std::strerror(error);
}
} // namespace

std::string writeFileChecked(const std::string& path, const std::vector<unsigned char>& bytes) {
    return writeBytes(path, bytes, PngCreation::Replace);
}

std::vector<unsigned char> encodePng(int width, int height, int channels,
                                     const unsigned char* rows) {
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(collect, &png, width, height, channels, rows, width * channels))
        png.clear();
    return png;
}

std::string writePngFile(const std::string& path, int width, int height,
                         const std::vector<unsigned char>& rgbBottomFirst, PngCreation creation) {
    std::vector<unsigned char> png;
    const int stride = width * 3;
    // Handing stb the last row and a negative stride writes the rows top first.
    const unsigned char* top = rgbBottomFirst.data() + std::size_t(height - 1) * stride;
    if (!stbi_write_png_to_func(collect, &png, width, height, 3, top, -stride))
        return "the image could not be encoded";
    return writeBytes(path, png, creation);
}

} // namespace kivo
