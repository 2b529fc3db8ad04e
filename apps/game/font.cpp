#include "apps/game/font.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "platform/engine/json.h"

namespace game {
namespace {
constexpr int kFirst = 32, kLast = 126;
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
} // namespace

bool FontAtlas::load(const std::filesystem::path& file, std::string& error) {
    auto bytes = engine::json::readFile(file);
    if (!bytes) {
        error = "cannot read " + file.string();
        return false;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
    stbtt_fontinfo info;
    if (stbtt_GetFontOffsetForIndex(data, 0) < 0 || !stbtt_InitFont(&info, data, 0)) {
        error = file.string() + " is not a TrueType font";
        return false;
    }
    std::vector<uint8_t> pixels(static_cast<std::size_t>(kSize) * kSize, 0);
    stbtt_bakedchar baked[kLast - kFirst + 1];
    const int rows = stbtt_BakeFontBitmap(data, 0, kBakePx, pixels.data(), kSize, kSize, kFirst, kLast - kFirst + 1, baked);
    if (rows <= 0 || rows > kSize - 8) {
        error = file.string() + ": the glyphs do not fit the atlas";
        return false;
    }
    // The white block sits below the last row of glyphs, in the bottom-right corner.
    for (int y = kSize - 4; y < kSize; ++y)
        for (int x = kSize - 4; x < kSize; ++x)
            pixels[static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)] = 255;
    whiteUv_ = {(kSize - 2.0f) / kSize, (kSize - 2.0f) / kSize};
    glyphs_.clear();
    for (const auto& b : baked)
        glyphs_.push_back({b.x0, b.y0, b.x1, b.y1, b.xoff, b.yoff, b.xadvance});
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float scale = stbtt_ScaleForPixelHeight(&info, kBakePx);
    ascent_ = static_cast<float>(ascent) * scale;
    descent_ = -static_cast<float>(descent) * scale;
    lineGap_ = static_cast<float>(gap) * scale;
    pixels_ = std::move(pixels);
    return true;
}

bool FontAtlas::glyph(char c, float px, GlyphQuad& out, float& advance) const {
    if (glyphs_.empty()) return false;
    int i = static_cast<unsigned char>(c);
    if (i < kFirst || i > kLast) i = '?';
    const Baked& b = glyphs_[static_cast<std::size_t>(i - kFirst)];
    const float k = px / kBakePx;
    const float w = static_cast<float>(b.x1 - b.x0), h = static_cast<float>(b.y1 - b.y0);
    // Baked offsets are y down from the baseline.
    out.min = {b.xoff * k, -(b.yoff + h) * k};
    out.max = {(b.xoff + w) * k, -b.yoff * k};
    out.uvMin = {static_cast<float>(b.x0) / kSize, static_cast<float>(b.y0) / kSize};
    out.uvMax = {static_cast<float>(b.x1) / kSize, static_cast<float>(b.y1) / kSize};
    advance = b.xadvance * k;
    return w > 0 && h > 0;
}

float FontAtlas::measure(std::string_view line, float px) const {
    float width = 0, advance = 0;
    GlyphQuad q;
    for (char c : line) {
        glyph(c, px, q, advance);
        width += advance;
    }
    return width;
}

std::filesystem::path findFont(const std::filesystem::path& contentDir, const std::string& setting) {
    std::error_code ec;
    const std::filesystem::path bundled = contentDir / (setting.empty() ? "fonts/DejaVuSans.ttf" : setting);
    if (std::filesystem::is_regular_file(bundled, ec)) return bundled;
    return kSystemFont;
}

} // namespace game
