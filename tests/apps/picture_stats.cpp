// picture_stats: coarse measurements of screenshots (binary PPM, "P6", 8 bits a channel)
// for the whole-program tests. It prints "name value" lines that the shell tests compare
// with their own limits, so every limit stays visible in the test that uses it.
//
//   picture_stats measure A.ppm [X Y W H]
//       over the whole picture or the rectangle: pixels, mean and stddev of the
//       luminance (0..255), darkest (lowest luminance), and the fractions of pixels that
//       are white, grid (light blue), dark (near black), part (neither white nor grid),
//       grey (part but not dark) and shaded (luminance below 140, darker than any pale
//       floor); partbox is the bounding box x0 y0 x1 y1 of the part pixels (exclusive
//       ends; 0 0 0 0 when there are none).
//   picture_stats diff A.ppm B.ppm TOL [AX AY W H BX BY]
//       changed: the fraction of pixels whose largest channel difference exceeds TOL,
//       comparing the W x H rectangle at (AX, AY) in A with the one at (BX, BY) in B
//       (default: the whole pictures, which must then have the same size).
//   picture_stats gridkeep A.ppm B.ppm [AX AY W H BX BY]
//       kept: of the grid pixels of A, the fraction that are grid pixels in B too, with
//       the same rectangles as diff; agrid: how many grid pixels A has there.
//
// Exit status 0 with the figures printed, 1 on bad arguments or unreadable files.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

struct Rect {
    int x, y, w, h;
};

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "picture_stats: %s\n", message.c_str());
    std::exit(1);
}

// Skips whitespace and '#' comments between header fields.
void skipSeparators(std::istream& in) {
    for (;;) {
        const int c = in.peek();
        if (c == '#') {
            std::string ignored;
            std::getline(in, ignored);
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            in.get();
        } else {
            return;
        }
    }
}

Picture readPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot open " + path);
    std::string magic;
    in >> magic;
    if (magic != "P6") die(path + ": not a binary PPM (P6)");
    Picture p;
    int maxValue = 0;
    skipSeparators(in);
    in >> p.width;
    skipSeparators(in);
    in >> p.height;
    skipSeparators(in);
    in >> maxValue;
    if (!in || p.width <= 0 || p.height <= 0 || maxValue != 255)
        die(path + ": unsupported PPM header (need 8 bits a channel)");
    in.get(); // the single whitespace byte before the raster
    p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    if (in.gcount() != static_cast<std::streamsize>(p.rgb.size())) die(path + ": raster too short");
    return p;
}

int number(const char* text) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') die(std::string("not a number: ") + text);
    return static_cast<int>(v);
}

Rect checkedRect(const Picture& p, Rect r) {
    if (r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0 || r.x + r.w > p.width || r.y + r.h > p.height)
        die("rectangle outside the picture");
    return r;
}

double luminance(const unsigned char* c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; }

bool isWhite(const unsigned char* c) { return std::min({c[0], c[1], c[2]}) >= 245; }

// The cartoon floor grid is drawn unlit in (204, 204, 255); the band around it allows
// for any rounding in the colour path while staying far from white, grey and black.
bool isGrid(const unsigned char* c) {
    const int r = c[0], g = c[1], b = c[2];
    return b >= 235 && r >= 150 && r <= 230 && g >= 150 && g <= 230 && b - std::max(r, g) >= 20;
}

bool isDark(const unsigned char* c) { return std::max({c[0], c[1], c[2]}) <= 50; }

void measure(const Picture& p, Rect r) {
    long pixels = 0, white = 0, grid = 0, dark = 0, part = 0, shaded = 0;
    double sum = 0, sumSquares = 0, darkest = 255;
    int x0 = r.x + r.w, y0 = r.y + r.h, x1 = r.x, y1 = r.y;
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            const unsigned char* c = p.at(x, y);
            const double l = luminance(c);
            ++pixels;
            sum += l;
            sumSquares += l * l;
            darkest = std::min(darkest, l);
            shaded += l < 140.0;
            const bool w = isWhite(c), g = isGrid(c);
            white += w;
            grid += g;
            dark += isDark(c);
            if (!w && !g) {
                ++part;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            }
        }
    }
    const double n = static_cast<double>(pixels);
    const double mean = sum / n;
    const double variance = std::max(0.0, sumSquares / n - mean * mean);
    std::printf("pixels %ld\n", pixels);
    std::printf("mean %.3f\n", mean);
    std::printf("stddev %.3f\n", std::sqrt(variance));
    std::printf("darkest %.3f\n", darkest);
    std::printf("white %.6f\n", white / n);
    std::printf("grid %.6f\n", grid / n);
    std::printf("dark %.6f\n", dark / n);
    std::printf("part %.6f\n", part / n);
    std::printf("grey %.6f\n", (part - dark) / n);
    std::printf("shaded %.6f\n", shaded / n);
    if (part == 0) x0 = y0 = x1 = y1 = 0;
    std::printf("partbox %d %d %d %d\n", x0, y0, x1, y1);
}

void diff(const Picture& a, const Picture& b, int tolerance, Rect ra, int bx, int by) {
    const Rect rb = checkedRect(b, {bx, by, ra.w, ra.h});
    long changed = 0;
    for (int y = 0; y < ra.h; ++y) {
        for (int x = 0; x < ra.w; ++x) {
            const unsigned char* ca = a.at(ra.x + x, ra.y + y);
            const unsigned char* cb = b.at(rb.x + x, rb.y + y);
            int largest = 0;
            for (int k = 0; k < 3; ++k)
                largest = std::max(largest, std::abs(ca[k] - cb[k]));
            changed += largest > tolerance;
        }
    }
    std::printf("changed %.6f\n",
                static_cast<double>(changed) / (static_cast<double>(ra.w) * ra.h));
}

void gridKeep(const Picture& a, const Picture& b, Rect ra, int bx, int by) {
    const Rect rb = checkedRect(b, {bx, by, ra.w, ra.h});
    long inA = 0, inBoth = 0;
    for (int y = 0; y < ra.h; ++y) {
        for (int x = 0; x < ra.w; ++x) {
            if (!isGrid(a.at(ra.x + x, ra.y + y))) continue;
            ++inA;
            inBoth += isGrid(b.at(rb.x + x, rb.y + y));
        }
    }
    std::printf("agrid %ld\n", inA);
    std::printf("kept %.6f\n", inA ? static_cast<double>(inBoth) / inA : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "measure" && (argc == 3 || argc == 7)) {
        const Picture p = readPpm(argv[2]);
        Rect r{0, 0, p.width, p.height};
        if (argc == 7) r = {number(argv[3]), number(argv[4]), number(argv[5]), number(argv[6])};
        measure(p, checkedRect(p, r));
        return 0;
    }
    const bool diffCommand = command == "diff" && (argc == 5 || argc == 11);
    const bool keepCommand = command == "gridkeep" && (argc == 4 || argc == 10);
    if (diffCommand || keepCommand) {
        const Picture a = readPpm(argv[2]);
        const Picture b = readPpm(argv[3]);
        const int tolerance = diffCommand ? number(argv[4]) : 0;
        char** rect = argv + (diffCommand ? 5 : 4); // AX AY W H BX BY, when given
        Rect ra{0, 0, a.width, a.height};
        int bx = 0, by = 0;
        if (argc == (diffCommand ? 11 : 10)) {
            ra = checkedRect(a,
                             {number(rect[0]), number(rect[1]), number(rect[2]), number(rect[3])});
            bx = number(rect[4]);
            by = number(rect[5]);
        } else if (a.width != b.width || a.height != b.height) {
            die("pictures differ in size");
        }
        if (diffCommand)
            diff(a, b, tolerance, ra, bx, by);
        else
            gridKeep(a, b, ra, bx, by);
        return 0;
    }
    std::fprintf(stderr, "usage: picture_stats measure A.ppm [X Y W H]\n"
                         "       picture_stats diff A.ppm B.ppm TOL [AX AY W H BX BY]\n"
                         "       picture_stats gridkeep A.ppm B.ppm [AX AY W H BX BY]\n");
    return 1;
}
