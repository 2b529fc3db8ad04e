#pragma once
// Pictures decoded from downloaded bytes. Only PNG and JPEG are accepted, and the size is checked from
// the header before any pixel memory is allocated.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace web {

inline constexpr int kDefaultMaxImageSide = 4096; // pixels per side accepted by default

// RGBA8 pixels, rows top to bottom. Starts as one opaque white pixel, so it can be shown before the
// real picture arrives.
struct Picture {
    int width = 1;                                      // pixels
    int height = 1;                                     // pixels
    std::vector<std::uint8_t> rgba{255, 255, 255, 255}; // width * height * 4 bytes
};

enum class ImageFormat { Unknown, Png, Jpeg };

ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes); // from the signature bytes

// Decodes PNG or JPEG bytes into out. On failure out is left untouched and error says why
// ("not a PNG or JPEG image", "image too large: 5000x10 (limit 4096)", "corrupt image: ...").
bool decodeImage(std::span<const std::uint8_t> bytes, Picture& out, std::string& error,
                 int maxSide = kDefaultMaxImageSide);

} // namespace web
