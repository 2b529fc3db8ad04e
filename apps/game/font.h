// A TTF font baked once into a one-channel atlas (printable ASCII at one pixel height; other sizes
// are scaled quads). A small white block in a corner lets solid shapes share the atlas and the draw call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace game {

struct GlyphQuad {
    engine::Vec2 min, max;     // pixels, y up, relative to the pen on the baseline
    engine::Vec2 uvMin, uvMax; // atlas coordinates (v down the image)
};

class FontAtlas {
public:
    static constexpr int kSize = 512;       // atlas width and height
    static constexpr float kBakePx = 48.0f; // pixel height glyphs are baked at

    // Bakes the font file; false with error set when it cannot be read or is not a TrueType font.
    bool load(const std::filesystem::path& file, std::string& error);
    bool loaded() const { return !pixels_.empty(); }

    const std::vector<uint8_t>& pixels() const { return pixels_; } // kSize × kSize coverage
    engine::Vec2 whiteUv() const { return whiteUv_; }                // a fully covered texel

    // For text of `px` pixels: glyph quad of c (unknown characters show as '?') and the pen advance.
    bool glyph(char c, float px, GlyphQuad& out, float& advance) const;
    float ascent(float px) const { return ascent_ * px / kBakePx; }   // above the baseline
    float descent(float px) const { return descent_ * px / kBakePx; } // below it (positive)
    float lineHeight(float px) const { return (ascent_ + descent_ + lineGap_) * px / kBakePx; }
    float measure(std::string_view line, float px) const; // width of one line

private:
    struct Baked {
        uint16_t x0, y0, x1, y1;
        float xoff, yoff, xadvance;
    };
    std::vector<uint8_t> pixels_;
    std::vector<Baked> glyphs_; // ' ' .. '~'
    engine::Vec2 whiteUv_{0, 0};
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
};

// The font to use: <content>/<setting "client.font"> (default fonts/DejaVuSans.ttf), else the system's
// DejaVu Sans.
std::filesystem::path findFont(const std::filesystem::path& contentDir, const std::string& setting);

} // namespace game
