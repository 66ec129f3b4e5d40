/*
 * Opens and inspects a file, then reads it in chunks of up to 64 KiB into the caller's container.
 */
#include "draw/ReadFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kivo {

int openToRead(const std::string& path, struct stat& info) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &info) != 0) {
        // close may overwrite errno, so the cause fstat left is put back for the caller.
        const int why = errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

template <typename Bytes> std::string readUpTo(int fd, Bytes& bytes, std::uint64_t limit) {
    unsigned char chunk[1 << 16];
    // The limit counts what the container already holds: with 10 bytes in it and a limit of 100,
    // at most 90 are read.
    while (bytes.size() < limit) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, limit - bytes.size()));
        const ssize_t got = ::read(fd, chunk, wanted);
        if (got == 0) break;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::string("read failed: ") + std::strerror(errno);
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return {};
}

// The template's body is in this source file, so each container type used elsewhere needs its own
// line here to link.
template std::string readUpTo(int, std::string&, std::uint64_t);
template std::string readUpTo(int, std::vector<unsigned char>&, std::uint64_t);

FileCloser::~FileCloser() {
    if (fd >= 0) ::close(fd);
}

} // namespace kivo
