/*
 * Bakes printable ASCII from a font file into one coverage image with FreeType, then answers glyph
 * quads and text widths from the stored numbers. load() checks and opens the file, packs the
 * glyphs in rows, adds a white block and takes over the result only when all of it succeeded.
 * glyph() scales the baked metrics to the asked size, and measure() adds up its advances, so
 * FreeType is needed only during load(). findFont picks the path to load.
 */
#include "apps/game/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

#include "platform/content/content.h"
#include "platform/engine/json.h"

namespace game {
namespace {
constexpr int kFirst = 32, kLast = 126;
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// FreeType (hardened and fuzzed upstream) reads the outside file; the face and the library go together.
struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first, since closing the library also destroys its faces. The null checks let
    // load() return at any point of a half-finished setup.
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};
} // namespace

bool FontAtlas::load(const std::filesystem::path& file, std::string& error) {
    // Checked as content-check and the simulator check it: a font that passes there draws here.
    std::string why;
    if (!content::checkFont(file, why)) {
        error = file.string() + ": " + why;
        return false;
    }
    // FreeType reads from this buffer without copying it, so it has to outlive the face. Declared
    // before `f`, it is destroyed after it.
    auto bytes = engine::json::readFile(file);
    if (!bytes) {
        error = "cannot read " + file.string();
        return false;
    }
    Face f;
    if (FT_Init_FreeType(&f.library) != 0 ||
        FT_New_Memory_Face(f.library, reinterpret_cast<const FT_Byte*>(bytes->data()),
                           static_cast<FT_Long>(bytes->size()), 0, &f.face) != 0) {
        error = file.string() + " is not a TrueType or OpenType font";
        return false;
    }
    // Ascender minus descender is kBakePx, as layouts were made for.
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, static_cast<FT_Long>(kBakePx * 64), 0, 0};
    // FreeType takes sizes in 64ths of a pixel: 48 pixels are 3072. A width of 0 follows the
    // height.
    if (FT_Request_Size(f.face, &request) != 0) {
        error = file.string() + ": cannot be scaled";
        return false;
    }
    // Everything is built in locals, so a load that fails leaves the earlier atlas as it was.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(kSize) * kSize, 0);
    std::vector<Baked> glyphs;
    // Shelves left to right, top to bottom, one pixel apart; the bottom rows stay free for the white block.
    int x = 1, y = 1, shelf = 0;
    for (int c = kFirst; c <= kLast; ++c) {
        // A character that will not load still gets an empty entry, because glyph() finds entries
        // by their position after kFirst.
        Baked b{0, 0, 0, 0, 0, 0, 0};
        if (FT_Load_Char(f.face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) == 0) {
            const FT_GlyphSlot g = f.face->glyph;
            const FT_Bitmap& bm = g->bitmap;
            const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
            // Only one-byte grey bitmaps can be copied as they are. The size limits are 510 pixels
            // wide and 128 high.
            if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || w > kSize - 2 || h > kSize / 4) {
                error = file.string() + ": glyph " + std::to_string(c) + " cannot be baked";
                return false;
            }
            if (x + w + 1 > kSize) {
                x = 1;
                y += shelf + 1;
                shelf = 0;
            }
            // Glyphs must end above row 504; the white block fills rows 508 to 511.
            if (y + h + 1 > kSize - 8) {
                error = file.string() + ": the glyphs do not fit the atlas";
                return false;
            }
            for (int row = 0; row < h; ++row) {
                // A bitmap row can be padded, so the source steps by its pitch while the atlas
                // steps by kSize.
                const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
                std::copy(src, src + w, pixels.begin() + static_cast<std::ptrdiff_t>(y + row) * kSize + x);
            }
            // FreeType measures bitmap_top upwards from the baseline; negated, it fits the atlas's
            // y down. The advance is in 64ths: 1856 becomes 29 pixels.
            b = {static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(x + w),
                 static_cast<uint16_t>(y + h), static_cast<float>(g->bitmap_left), static_cast<float>(-g->bitmap_top),
                 static_cast<float>(g->advance.x) / 64.0f};
            x += w + 1;
            shelf = std::max(shelf, h);
        }
        glyphs.push_back(b);
    }
    // The white block sits below the last row of glyphs, in the bottom-right corner.
    for (int wy = kSize - 4; wy < kSize; ++wy)
        for (int wx = kSize - 4; wx < kSize; ++wx)
            pixels[static_cast<std::size_t>(wy) * kSize + static_cast<std::size_t>(wx)] = 255;
    // Pixel 510 is the middle of the 4 by 4 block, so a filtered lookup there blends white with
    // white only.
    whiteUv_ = {(kSize - 2.0f) / kSize, (kSize - 2.0f) / kSize};
    const FT_Size_Metrics& m = f.face->size->metrics;
    ascent_ = static_cast<float>(m.ascender) / 64.0f;
    // FreeType gives the descender as negative below the baseline; it is stored positive.
    descent_ = -static_cast<float>(m.descender) / 64.0f;
    lineGap_ = std::max(0.0f, static_cast<float>(m.height) / 64.0f - ascent_ - descent_);
    glyphs_ = std::move(glyphs);
    pixels_ = std::move(pixels);
    return true;
}

bool FontAtlas::glyph(char c, float px, GlyphQuad& out, float& advance) const {
    // Without a font `advance` is left untouched, which is why measure() starts it at 0.
    if (glyphs_.empty()) return false;
    // Through unsigned char, bytes above 127 do not turn negative. Each of them shows as '?', so a
    // two-byte UTF-8 character shows two.
    int i = static_cast<unsigned char>(c);
    if (i < kFirst || i > kLast) i = '?';
    const Baked& b = glyphs_[static_cast<std::size_t>(i - kFirst)];
    const float k = px / kBakePx;
    const float w = static_cast<float>(b.x1 - b.x0), h = static_cast<float>(b.y1 - b.y0);
    // Baked offsets are y down from the baseline.
    out.min = {b.xoff * k, -(b.yoff + h) * k};
    // Flipped to y up: a glyph 35 high with yoff -35, asked for at 24 pixels, spans 0 to 17.5
    // above the baseline.
    out.max = {(b.xoff + w) * k, -b.yoff * k};
    out.uvMin = {static_cast<float>(b.x0) / kSize, static_cast<float>(b.y0) / kSize};
    out.uvMax = {static_cast<float>(b.x1) / kSize, static_cast<float>(b.y1) / kSize};
    advance = b.xadvance * k;
    // False also for a space, which has nothing to draw but a valid advance; the caller must still
    // move the pen.
    return w > 0 && h > 0;
}

float FontAtlas::measure(std::string_view line, float px) const {
    float width = 0, advance = 0;
    GlyphQuad q;
    for (char c : line) {
        // The result is ignored on purpose, as blank glyphs add width too. Kerning is not counted.
        glyph(c, px, q, advance);
        width += advance;
    }
    return width;
}

std::filesystem::path findFont(const std::filesystem::path& contentDir, const std::string& setting) {
    std::error_code ec;
    const std::filesystem::path bundled = contentDir / (setting.empty() ? "fonts/DejaVuSans.ttf" : setting);
    // The error code keeps a failed lookup from throwing. The fallback path is returned without
    // checking that it exists.
    if (std::filesystem::is_regular_file(bundled, ec)) return bundled;
    return kSystemFont;
}

} // namespace game
