#pragma once

// What a TGA file's 18-byte header says about the rest of the file, worked out before
// anything is decoded: how many bytes decoding can use at most, whether the image fits the
// pixel budget, and the byte stream the decoder is given, rewritten where the decoder
// would misread a legal layout. Plain bytes in, plain values out; no GL.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo {

// The largest image the loader decodes: 4096 x 4096 pixels (64 MB as RGBA, about 85 MB
// on the renderer with its mipmaps), well above what a mechanism's textures need (the
// generated ones are 512 x 512 at most). Any shape within that many pixels is taken; an
// image above it is refused from its header alone, before its pixel data is read.
constexpr int texturePixelBudgetSide = 4096;
constexpr std::uint64_t texturePixelBudget =
    static_cast<std::uint64_t>(texturePixelBudgetSide) * texturePixelBudgetSide;

constexpr std::size_t tgaHeaderSize = 18;
// The TGA 2.0 footer: extension and developer area offsets and the signature.
constexpr std::size_t tgaFooterSize = 26;

struct TgaHeader {
    int idLength;      // bytes of the image id field after the header
    int colourMapType; // 1: a colour map follows the id field
    int imageType;     // 1 mapped, 2 true colour, 3 grey; +8 run-length encoded
    int mapFirst;      // the index of the map's first stored entry
    int mapLength;     // entries stored
    int mapDepth;      // bits per entry
    int width, height;
    int bitsPerPixel;
    int descriptor; // 0x10 right to left, 0x20 top row first, low bits alpha depth
};

// Reads the header from its 18 bytes.
TgaHeader readTgaHeader(const unsigned char* bytes);

// Why the header alone rules the image out (no pixels, above the budget), or empty.
std::string headerRefusal(const TgaHeader& header);

// The most bytes decoding can use: the header, the id field, the colour map, the largest
// pixel data the image can take (every pixel in a packet of its own when run-length
// encoded) and a footer. Only the header for an image headerRefusal rules out.
std::uint64_t tgaReadLimit(const TgaHeader& header);

// Whether `size` bytes can hold the image at all: uncompressed data in full, run-length
// data at least one packet per 128 pixels.
bool longEnough(const TgaHeader& header, std::size_t size);

// The bytes the decoder reads, as a rewritten header followed by pieces of the file (or
// of zeros). The decoder (stb_image) refuses a true-colour or grey image that carries a
// colour map, and reads a map's first entry index as bytes to skip; so the map of a
// true-colour image is left out of the stream, and a map whose first entry has index F is
// preceded by F blank entries, so that a pixel's value is its entry's place in the map.
struct TgaStream {
    struct Piece {
        const unsigned char* bytes; // null: `size` zero bytes
        std::size_t size;
    };
    std::array<unsigned char, tgaHeaderSize> header;
    std::vector<Piece> pieces;
};
TgaStream decoderStream(const unsigned char* bytes, std::size_t size);

// Reads a TgaStream front to back.
class TgaStreamReader {
  public:
    explicit TgaStreamReader(const TgaStream& stream) : stream_(stream) {}
    // Copies up to `wanted` bytes to `out` (null: skips them); returns how many there were.
    // Reading when nothing is left, or skipping past the end, counts as running out.
    std::size_t read(unsigned char* out, std::size_t wanted);
    bool atEnd() const;
    bool ranOut() const { return ranOut_; }

  private:
    const TgaStream& stream_;
    std::size_t piece_ = 0;  // 0 is the header, k > 0 is pieces[k - 1]
    std::size_t offset_ = 0; // within the current piece
    bool ranOut_ = false;
};

// Pixels stored right to left (descriptor bit 0x10).
bool rightToLeft(const TgaHeader& header);

// Reverses the order of the pixels in every row, in place.
void mirrorRows(unsigned char* pixels, int width, int height, int channels);

} // namespace kivo
