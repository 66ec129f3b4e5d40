#include "draw/Report.h"

#include <algorithm>
#include <cctype>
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

std::size_t slipDistance(const std::string& a, const std::string& b) {
    auto same = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    };
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

std::string nearestName(const std::string& asked, const std::vector<std::string>& known) {
    // Long names are compared only when their lengths could be that close at all, so a
    // hostile name of a megabyte costs nothing.
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string& name : known) {
        const std::size_t allowed = std::max<std::size_t>(1, name.size() / 4);
        const std::size_t gap =
            asked.size() > name.size() ? asked.size() - name.size() : name.size() - asked.size();
        if (gap > allowed) continue;
        const std::size_t distance = slipDistance(asked, name);
        if (distance <= allowed && (best.empty() || distance < bestDistance)) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

namespace {
HeldReports* holding = nullptr;
} // namespace

HeldReports::HeldReports() : outer(holding) { holding = this; }
HeldReports::~HeldReports() { holding = outer; }

void reportProblem(const std::string& message) {
    if (holding) {
        holding->held.push_back(message);
        return;
    }
    // One write per line, so lines from several threads or processes never interleave.
    // A file name may hold a newline or a terminal's escape codes: they are shown escaped,
    // so the report stays one line and cannot rewrite the terminal.
    const std::string line = "kivo: " + escapedForOneLine(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace kivo
