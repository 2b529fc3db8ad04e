#include "platform/web/image.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// stb trusts sizes written in the file when it grows its buffers (a PNG chunk length, a zlib stream
// that inflates without end). Every allocation it makes goes through this budget, set per decode
// from the checked picture size.
namespace {
thread_local std::size_t gAllocationLimit = SIZE_MAX;
void* limitedMalloc(std::size_t n) {
    return n > gAllocationLimit ? nullptr : std::malloc(n);
}
void* limitedRealloc(void* p, std::size_t n) {
    return n > gAllocationLimit ? nullptr : std::realloc(p, n);
}
} // namespace
#define STBI_MALLOC(size) limitedMalloc(size)
#define STBI_REALLOC(p, size) limitedRealloc(p, size)
#define STBI_FREE(p) std::free(p)

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace web {

ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0)
        return ImageFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

namespace {

// A Huffman table whose code counts over-subscribe a length makes this stb version read past its
// tables. Walks the JPEG's segments (entropy-coded data included, for progressive files) and checks
// every table the way the format requires: each length l can hold at most 2^l codes minus those used
// by shorter ones, and a table has at most 256 symbols.
bool jpegHuffmanTablesValid(std::span<const std::uint8_t> b) {
    std::size_t i = 2; // after SOI
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) return false;
        const std::uint8_t marker = b[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9) return true;                            // EOI
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            i += 2;
            continue;
        }
        const std::size_t length = (std::size_t(b[i + 2]) << 8) | b[i + 3];
        if (length < 2 || i + 2 + length > b.size()) return false;
        const std::size_t end = i + 2 + length;
        if (marker == 0xC4) { // DHT: one or more tables
            std::size_t p = i + 4;
            while (p < end) {
                if (p + 17 > end) return false;
                unsigned total = 0;
                unsigned long code = 0;
                for (int len = 1; len <= 16; ++len) {
                    const unsigned count = b[p + static_cast<std::size_t>(len)];
                    total += count;
                    code += count;
                    if (code > (1ul << len)) return false;
                    code <<= 1;
                }
                if (total > 256 || p + 17 + total > end) return false;
                p += 17 + total;
            }
        }
        i = end;
        if (marker == 0xDA) { // SOS: skip the entropy-coded data up to the next real marker
            while (i + 1 < b.size() &&
                   !(b[i] == 0xFF && b[i + 1] != 0x00 && !(b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7))) {
                ++i;
            }
        }
    }
    return true; // truncated files are stb's to refuse
}

// Every chunk must fit in the bytes we have: stb allocates for a chunk before reading it.
bool pngChunksFit(std::span<const std::uint8_t> b) {
    std::size_t i = 8; // after the signature
    while (i + 12 <= b.size()) {
        const std::size_t length = (std::size_t(b[i]) << 24) | (std::size_t(b[i + 1]) << 16) |
                                   (std::size_t(b[i + 2]) << 8) | b[i + 3];
        if (length > b.size() - i - 12) return false;
        if (std::memcmp(&b[i + 4], "IEND", 4) == 0) return true;
        i += 12 + length;
    }
    return i == b.size() || i + 12 > b.size();
}

struct AllocationBudget {
    explicit AllocationBudget(std::size_t limit) { gAllocationLimit = limit; }
    ~AllocationBudget() { gAllocationLimit = SIZE_MAX; }
};

} // namespace

bool decodeImage(std::span<const std::uint8_t> bytes, Picture& out, std::string& error, int maxSide) {
    const ImageFormat format = sniffImageFormat(bytes);
    if (format == ImageFormat::Unknown) {
        error = "not a PNG or JPEG image";
        return false;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "image too large";
        return false;
    }
    if (format == ImageFormat::Jpeg && !jpegHuffmanTablesValid(bytes)) {
        error = "corrupt image: bad Huffman table";
        return false;
    }
    if (format == ImageFormat::Png && !pngChunksFit(bytes)) {
        error = "corrupt image: chunk runs past the end";
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
        error = std::string("corrupt image: ") + stbi_failure_reason();
        return false;
    }
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
        error = "image too large: " + std::to_string(w) + "x" + std::to_string(h) + " (limit " +
                std::to_string(maxSide) + ")";
        return false;
    }
    // Room for 16-bit samples, row filters and buffer doubling, plus the compressed data itself.
    const std::size_t pixelsBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 8;
    AllocationBudget budget(2 * (pixelsBytes + static_cast<std::size_t>(h)) + 2 * bytes.size() + (1u << 20));
    int dw = 0, dh = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, length, &dw, &dh, &channels, 4);
    if (!pixels) {
        error = std::string("corrupt image: ") + stbi_failure_reason();
        return false;
    }
    // The header was checked, but trust only what the decoder actually produced.
    if (dw != w || dh != h) {
        stbi_image_free(pixels);
        error = "corrupt image: size changed while decoding";
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh) * 4;
    out.width = dw;
    out.height = dh;
    out.rgba.assign(pixels, pixels + size);
    stbi_image_free(pixels);
    error.clear();
    return true;
}

} // namespace web
