#include "draw/Report.h"

#include <cstdio>

namespace kivo {

std::string escapedForOneLine(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

void reportProblem(const std::string& message) {
    // One write per line, so lines from several threads or processes never interleave.
    // A file name may hold a newline or a terminal's escape codes: they are shown escaped,
    // so the report stays one line and cannot rewrite the terminal.
    const std::string line = "kivo: " + escapedForOneLine(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace kivo
