/*
 * Works out from a TGA header where the file's parts lie and how many bytes they can take, then
 * presents the file to a decoder as a rewritten header plus slices. The header is decoded once
 * into plain ints, and the size checks all build on the same 64-bit helpers. decoderStream turns
 * the layout into pieces, and TgaStreamReader walks them as one continuous run of bytes. Pieces
 * point into the caller's buffer and copy nothing, so that buffer must outlive the stream, and the
 * stream its reader.
 */
#include "scenery/TgaLayout.h"

#include <algorithm>
#include <cstring>

namespace kivo {

namespace {

// Low byte first, whatever the host's own byte order: the bytes 0x00 0x02 give 512.
int word(const unsigned char* b) { return b[0] | b[1] << 8; }

bool runLength(const TgaHeader& h) { return h.imageType >= 8; }
bool mapped(const TgaHeader& h) { return h.imageType == 1 || h.imageType == 9; }

// Rounds up to whole bytes, so 15 bits take 2 bytes, just as 16 do.
std::uint64_t bytesPerPixel(const TgaHeader& h) {
    return static_cast<std::uint64_t>(h.bitsPerPixel + 7) / 8;
}

std::uint64_t mapEntryBytes(const TgaHeader& h) {
    return static_cast<std::uint64_t>(h.mapDepth + 7) / 8;
}

// Length and depth count only when the map type is 1; otherwise they may hold leftovers that take
// no room in the file.
std::uint64_t mapBytes(const TgaHeader& h) {
    return h.colourMapType == 1 ? static_cast<std::uint64_t>(h.mapLength) * mapEntryBytes(h) : 0;
}

std::uint64_t pixelCount(const TgaHeader& h) {
    return static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.height);
}

// Where the pixel data starts.
std::uint64_t dataStart(const TgaHeader& h) {
    return tgaHeaderSize + static_cast<std::uint64_t>(h.idLength) + mapBytes(h);
}

// The piece of `bytes` from `from` on, at most `length` long and not past `size`.
TgaStream::Piece slice(const unsigned char* bytes, std::size_t size, std::uint64_t from,
                       std::uint64_t length) {
    // A start at or past the end gives an empty piece, which also keeps the unsigned subtraction
    // below from wrapping.
    if (from >= size) return {bytes + size, 0};
    const std::uint64_t left = size - from;
    return {bytes + from, static_cast<std::size_t>(std::min(left, length))};
}

void putWord(unsigned char* at, std::uint64_t value) {
    at[0] = static_cast<unsigned char>(value & 0xff);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xff);
}

} // namespace

// Values are listed in TgaHeader's field order, so the two must change together. Bytes 8 to 11,
// the image origin, are skipped.
TgaHeader readTgaHeader(const unsigned char* b) {
    return {b[0], b[1],         b[2],         word(b + 3), word(b + 5),
            b[7], word(b + 12), word(b + 14), b[16],       b[17]};
}

std::string headerRefusal(const TgaHeader& h) {
    if (h.width <= 0 || h.height <= 0) return "width or height is 0";
    // Only the product counts, and the budget itself is allowed: 8192 x 2048 is exactly 16777216
    // pixels and passes.
    if (pixelCount(h) > texturePixelBudget)
        return std::to_string(h.width) + " x " + std::to_string(h.height) +
               " is above the pixel budget of " + std::to_string(texturePixelBudgetSide) + " x " +
               std::to_string(texturePixelBudgetSide);
    return {};
}

std::uint64_t tgaReadLimit(const TgaHeader& h) {
    if (!headerRefusal(h).empty()) return tgaHeaderSize;
    const std::uint64_t packetBytes = runLength(h) ? 1 : 0;
    // A 2 x 2 image at 24 bits with no id or map gives 18 + 4 * 3 + 26 = 56 bytes, or 60 when
    // run-length encoded, with one more byte per pixel.
    return dataStart(h) + pixelCount(h) * (packetBytes + bytesPerPixel(h)) + tgaFooterSize;
}

bool longEnough(const TgaHeader& h, std::size_t size) {
    const std::uint64_t pixels = pixelCount(h);
    // Rounds the packet count up: 300 pixels need at least 3 packets, which at 24 bits is 3 * 4 =
    // 12 bytes.
    const std::uint64_t data =
        runLength(h) ? (1 + bytesPerPixel(h)) * ((pixels + 127) / 128) : pixels * bytesPerPixel(h);
    return size >= dataStart(h) + data;
}

// Needs at least the 18 header bytes in `bytes`; whatever else is cut short just yields shorter or
// empty pieces.
TgaStream decoderStream(const unsigned char* bytes, std::size_t size) {
    TgaStream stream{};
    std::copy_n(bytes, tgaHeaderSize, stream.header.begin());
    const TgaHeader h = readTgaHeader(bytes);
    const std::uint64_t idEnd = tgaHeaderSize + static_cast<std::uint64_t>(h.idLength);
    const std::uint64_t start = dataStart(h);
    unsigned char* out = stream.header.data();

    if (h.colourMapType == 1 && !mapped(h)) {
        // True colour or grey with a map it does not use: no map, as far as the decoder knows.
        out[1] = 0;
        // Bytes 3 to 7 hold the map's first index, length and entry depth.
        std::fill(out + 3, out + 8, 0);
        stream.pieces = {slice(bytes, size, tgaHeaderSize, idEnd - tgaHeaderSize),
                         slice(bytes, size, start, size)};
    } else if (h.colourMapType == 1 && h.mapFirst > 0) {
        // Entries before the first stored one are blank. A pixel value is at most 65535,
        // so entries past that are never used; the 16-bit length field holds no more.
        const std::uint64_t blank = static_cast<std::uint64_t>(h.mapFirst);
        // With first index 16 and 240 stored entries of 3 bytes, the header ends up saying first
        // 0, length 256, and 48 zero bytes go ahead of the map.
        const std::uint64_t used =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(h.mapLength), 65535 - blank);
        putWord(out + 3, 0);
        putWord(out + 5, blank + used);
        // The map slice may stop before the stored map does, but pixel data still begins at
        // `start`, which counts every stored entry.
        stream.pieces = {slice(bytes, size, tgaHeaderSize, idEnd - tgaHeaderSize),
                         {nullptr, static_cast<std::size_t>(blank * mapEntryBytes(h))},
                         slice(bytes, size, idEnd, used * mapEntryBytes(h)),
                         slice(bytes, size, start, size)};
    } else {
        stream.pieces = {slice(bytes, size, tgaHeaderSize, size)};
    }
    return stream;
}

std::size_t TgaStreamReader::read(unsigned char* out, std::size_t wanted) {
    std::size_t done = 0;
    // One read can span several pieces. `<=` is right because piece 0 is the header, so the last
    // piece has the number pieces.size().
    while (done < wanted && piece_ <= stream_.pieces.size()) {
        const unsigned char* from = nullptr;
        std::size_t size = 0;
        if (piece_ == 0) {
            from = stream_.header.data();
            size = stream_.header.size();
        } else {
            from = stream_.pieces[piece_ - 1].bytes;
            size = stream_.pieces[piece_ - 1].size;
        }
        const std::size_t count = std::min(size - offset_, wanted - done);
        if (out) {
            if (from)
                std::memcpy(out + done, from + offset_, count);
            else
                std::memset(out + done, 0, count);
        }
        done += count;
        offset_ += count;
        // Moving on as soon as a piece is used up also steps over empty pieces, where count is 0
        // and the loop would otherwise never end.
        if (offset_ == size) {
            ++piece_;
            offset_ = 0;
        }
    }
    // A read may come back short at the end (the decoder asks for whole buffers); one that
    // finds nothing at all, or a skip past the end, means the data is cut off.
    if (out ? done == 0 && wanted > 0 : done < wanted) ranOut_ = true;
    return done;
}

bool TgaStreamReader::atEnd() const {
    // Looks past the current piece because those left may all be empty, which read() steps over
    // only when it is called again.
    for (std::size_t k = piece_; k <= stream_.pieces.size(); ++k) {
        const std::size_t size = k == 0 ? stream_.header.size() : stream_.pieces[k - 1].size;
        if (size > (k == piece_ ? offset_ : 0)) return false;
    }
    return true;
}

bool rightToLeft(const TgaHeader& header) { return (header.descriptor & 0x10) != 0; }

void mirrorRows(unsigned char* pixels, int width, int height, int channels) {
    const auto rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = pixels + static_cast<std::size_t>(y) * rowBytes;
        // Swaps whole pixels, so the channel order within each is kept. With width 5, pixels 0 and
        // 4 then 1 and 3 change places, and 2 stays.
        for (int left = 0, right = width - 1; left < right; ++left, --right)
            std::swap_ranges(row + static_cast<std::size_t>(left * channels),
                             row + static_cast<std::size_t>((left + 1) * channels),
                             row + static_cast<std::size_t>(right * channels));
    }
}

} // namespace kivo
