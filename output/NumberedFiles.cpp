/*
 * Looks for a free numbered name, then lets the caller's exclusive create settle whether it still
 * is. The counter only moves forward, so a number passed over is not tried again.
 */
#include "output/NumberedFiles.h"

#include "draw/Report.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kivo {

std::string NumberedFiles::nextName() {
    for (;; ++next) {
        const std::string name = nameFor(next);
        std::error_code error;
        // Links are not followed, so a dangling one counts as taken.
        const auto type = std::filesystem::symlink_status(name, error).type();
        // A name that cannot be looked at is left to the exclusive create to decide.
        if (type == std::filesystem::file_type::not_found ||
            type == std::filesystem::file_type::none) {
            // Returning skips the loop's own step; without this, write would retry the same name.
            ++next;
            return name;
        }
    }
}

std::string
NumberedFiles::write(const std::function<std::string(const std::string& name)>& writeNew,
                     const std::string& what) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = nextName();
        const std::string why = writeNew(name);
        if (why.empty()) return name;
        // Matched as text, so writeNew must return strerror's wording unaltered for the next
        // number to be tried.
        if (why != std::strerror(EEXIST) && why != std::strerror(ELOOP)) {
            reportProblem("cannot write " + name + ": " + why);
            return "";
        }
    }
    reportProblem("cannot write " + what + ": every name tried was taken");
    return "";
}

} // namespace kivo
