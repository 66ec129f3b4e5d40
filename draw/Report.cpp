#include "draw/Report.h"

#include <cstdio>

namespace kivo {

void reportProblem(const std::string& message) {
    // One write per line, so lines from several threads or processes never interleave.
    const std::string line = "kivo: " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace kivo
