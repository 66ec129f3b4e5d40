#include "output/CheckedFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo {

namespace {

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

// Writes and closes, both checked; errno's value on failure, else 0.
int writeAndClose(int fd, const std::vector<unsigned char>& bytes) {
    int error = writeAll(fd, bytes.data(), bytes.size()) ? 0 : errno;
    // close reports what a network or full file system could not take in the end.
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// The file a link leads to, followed to the end; the name itself when it is no link or
// leads nowhere (a link to nothing is replaced, never used to make a file elsewhere).
std::string finalTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file beside `path`, made here and nowhere else (never through a link); its name
// goes into `made`. -1 with errno when none can be made.
int openBeside(const std::string& path, std::string& made) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = folderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = folder + "/." + nameOf(path).substr(0, 200) + ".kivo-" + std::to_string(::getpid()) +
               "-" + std::to_string(counter++);
        const int fd =
            ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the finished file its name. OnlyNew takes the name only where nothing has it, so a
// file or link that appeared since the first look is never replaced: renamed without
// replacing where the file system can, else linked (which never replaces) and the first
// name dropped.
bool placeFile(const std::string& made, const std::string& target, FileCreation creation) {
    if (creation == FileCreation::Replace) return ::rename(made.c_str(), target.c_str()) == 0;
    if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(made.c_str(), target.c_str()) != 0) return false;
    ::unlink(made.c_str());
    return true;
}

// Devices and pipes are written where they are; only files are replaced by renaming.
std::string writeInPlace(const std::string& path, const std::vector<unsigned char>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    const int error = writeAndClose(fd, bytes);
    return error == 0 ? "" : std::strerror(error);
}

} // namespace

void appendEncodedBytes(void* context, void* data, int size) {
    auto& bytes = *static_cast<std::vector<unsigned char>*>(context);
    const auto* begin = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
}

std::string writeFileChecked(const std::string& path, const std::vector<unsigned char>& bytes,
                             FileCreation creation) {
    // A file-size limit would otherwise kill the program in the middle of a write.
    std::signal(SIGXFSZ, SIG_IGN);
    if (path.empty()) return std::strerror(ENOENT);

    std::string target = path;
    struct stat info {};
    if (creation == FileCreation::OnlyNew) {
        if (::lstat(path.c_str(), &info) == 0) return std::strerror(EEXIST);
    } else {
        target = finalTarget(path);
        if (::stat(target.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
            if (!S_ISREG(info.st_mode)) return writeInPlace(target, bytes);
            // A file its owner made read-only stays as it is, as writing into it would.
            if (::access(target.c_str(), W_OK) != 0) return std::strerror(errno);
        }
    }

    std::string made;
    const int fd = openBeside(target, made);
    if (fd < 0) return std::strerror(errno);
    int error = writeAndClose(fd, bytes);
    if (error == 0 && !placeFile(made, target, creation)) error = errno;
    if (error != 0) ::unlink(made.c_str());
    return error == 0 ? "" : std::strerror(error);
}

} // namespace kivo
