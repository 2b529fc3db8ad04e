/*
 * Runs the text fitter over a table of texts and boxes and checks the chosen size, the line breaks
 * and whether it claims success. Box widths are multiples of a word's measured width, so the cases
 * do not depend on one font's metrics. The fitter returns byte ranges, which a helper turns back
 * into strings for comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/game/text_fit.h"

namespace game {
namespace {

// Loaded once, on first use. The error is dropped here, so the test asserts loaded() before
// measuring.
const FontAtlas& font() {
    static FontAtlas atlas = [] {
        FontAtlas a;
        std::string error;
        a.load(findFont("content", ""), error);
        return a;
    }();
    return atlas;
}

// Each line is a begin and end offset into the text, with the end exclusive; equal offsets give a
// blank line.
std::vector<std::string> texts(std::string_view s, const TextLines& lines) {
    std::vector<std::string> out;
    for (const auto& [b, e] : lines)
        out.emplace_back(s.substr(b, e - b));
    return out;
}

TEST(TextFit, WrapsAtSpacesThenShrinksAndSaysWhenNothingFits) {
    ASSERT_TRUE(font().loaded());
    const float px = 40;
    const float word = font().measure("Hostiles", px); // the width of one word at full size
    struct Case {
        const char* what;
        std::string text;
        engine::Vec2 box;
        std::vector<std::string> lines;
        bool shrunk, fits;
    };
    // In the second case both spaces at the break vanish from the lines. In the last, the word at
    // half size is still 0.5 of its full width against a box of 0.4, so it cannot fit.
    const Case cases[] = {
        {"fits as it is", "Hostiles", {word + 2, 60}, {"Hostiles"}, false, true},
        {"wraps where the next word would pass the edge", "Hostiles took  the yard", {word * 1.9f, 200},
         {"Hostiles took", "the yard"}, false, true},
        {"keeps its own line breaks and blank lines", "Go\n\nnow", {400, 300}, {"Go", "", "now"}, false, true},
        {"too tall for the box: smaller, fewer lines", "Hostiles took the yard", {word * 1.6f, 60},
         {"Hostiles took the", "yard"}, true, true},
        {"one word wider than the box at half size", "Hostiles", {word * 0.4f, 60}, {"Hostiles"}, true, false},
    };
    // One buffer serves all cases, so the fitter must replace its old contents.
    TextLines lines;
    for (const Case& c : cases) {
        const TextFit fit = fitText(font(), c.text, c.box, px, lines);
        EXPECT_EQ(fit.fits, c.fits) << c.what;
        EXPECT_EQ(fit.px < px, c.shrunk) << c.what << ": drawn at " << fit.px;
        EXPECT_GE(fit.px, px * kMinTextShrink) << c.what;
        // Size and lines are checked only for a successful fit, because a failed one overflows its
        // box by definition.
        if (c.fits) {
            EXPECT_LE(fit.width, c.box.x) << c.what;
            EXPECT_LE(fit.height, c.box.y + 0.5f) << c.what;
            EXPECT_EQ(texts(c.text, lines), c.lines) << c.what;
        }
    }
}

} // namespace
} // namespace game
