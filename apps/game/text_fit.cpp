/*
 * Finds a text size by trial: fitText wraps the whole text at one size, measures the block, and
 * retries smaller until it fits or reaches the floor. Lines are byte offsets into the caller's
 * text, so they mean nothing without that same string.
 */
#include "apps/game/text_fit.h"

#include <algorithm>

namespace game {
namespace {

// Greedy wrap at px; false when a single word is wider than the box.
bool wrap(const FontAtlas& font, std::string_view s, float maxWidth, float px, TextLines& lines, float& widest) {
    lines.clear();
    widest = 0;
    bool ok = true;
    const float space = font.measure(" ", px);
    std::size_t para = 0;
    // The <= gives an empty string, or the end of a text after a final newline, its own blank
    // line. There is thus at least one line, which the size() - 1 in fitText relies on.
    while (para <= s.size()) {
        std::size_t paraEnd = s.find('\n', para);
        if (paraEnd == std::string_view::npos) paraEnd = s.size();
        std::size_t lineBegin = para, lineEnd = para;
        float lineWidth = 0;
        bool empty = true;
        std::size_t i = para;
        while (i < paraEnd) {
            while (i < paraEnd && s[i] == ' ') ++i;
            if (i >= paraEnd) break;
            std::size_t wordEnd = s.find(' ', i);
            if (wordEnd == std::string_view::npos || wordEnd > paraEnd) wordEnd = paraEnd;
            const float w = font.measure(s.substr(i, wordEnd - i), px);
            if (empty) {
                lineBegin = i;
                lineWidth = w;
                empty = false;
            } else if (lineWidth + space * static_cast<float>(i - lineEnd) + w <= maxWidth) {
                lineWidth += space * static_cast<float>(i - lineEnd) + w;
            } else {
                // The line stops at its last word, so spaces at the break are neither drawn nor
                // measured.
                lines.emplace_back(static_cast<uint32_t>(lineBegin), static_cast<uint32_t>(lineEnd));
                widest = std::max(widest, lineWidth);
                lineBegin = i;
                lineWidth = w;
            }
            // Wrapping carries on after an oversized word, so the lines are complete even when the
            // smallest size fails.
            if (w > maxWidth) ok = false;
            lineEnd = wordEnd;
            i = wordEnd;
        }
        if (empty) lineBegin = lineEnd = para; // a blank line keeps its place
        lines.emplace_back(static_cast<uint32_t>(lineBegin), static_cast<uint32_t>(lineEnd));
        widest = std::max(widest, lineWidth);
        para = paraEnd + 1;
    }
    return ok;
}

} // namespace

TextFit fitText(const FontAtlas& font, std::string_view s, engine::Vec2 size, float px, TextLines& lines) {
    TextFit fit;
    const float smallest = px * kMinTextShrink;
    for (float p = px;; p *= kTextShrinkStep) {
        // Clamping makes the last try land exactly on the floor: from 20, the ninth size is about
        // 10.3, and the tenth would be 9.4 but becomes 10.
        if (p < smallest) p = smallest;
        const bool wordsFit = wrap(font, s, size.x, p, lines, fit.width);
        fit.px = p;
        fit.height = font.ascent(p) + font.descent(p) + font.lineHeight(p) * static_cast<float>(lines.size() - 1);
        // Half a pixel of slack in height avoids shrinking over a rounding difference.
        fit.fits = wordsFit && fit.height <= size.y + 0.5f;
        if (fit.fits || p <= smallest) return fit;
    }
}

} // namespace game
