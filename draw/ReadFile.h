#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace kivo {

// Files named by untrusted hands (a mechanism file, a texture) are opened without waiting:
// a pipe or a terminal in their place would otherwise hold the program until written to.
// What was opened is known only then (`info`, its fstat); the caller refuses what is not a
// regular file. Returns the descriptor, or -1 (errno says why) when it cannot be opened
// or looked at.
int openToRead(const std::string& path, struct stat& info);

// Reads at most `limit` bytes of an open file onto the end of `bytes` (a std::string or a
// std::vector<unsigned char>): empty when done, else why not.
template <typename Bytes> std::string readUpTo(int fd, Bytes& bytes, std::uint64_t limit);

// Closes a descriptor when it goes out of scope.
struct FileCloser {
    int fd;
    ~FileCloser();
};

} // namespace kivo
