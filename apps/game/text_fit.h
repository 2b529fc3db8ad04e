// Fitting a label's text into its rectangle: lines wrap at spaces where they would pass the right edge,
// and the size steps down until the block fits, no further than half the authored size. The renderer
// draws labels through it, and the label-fit test measures every label of every scene with it.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/game/font.h"
#include "platform/engine/math.h"

namespace game {

inline constexpr float kMinTextShrink = 0.5f; // a label never shrinks below this share of its size
inline constexpr float kTextShrinkStep = 0.92f;

struct TextFit {
    float px = 0;     // pixel height it is drawn at
    float width = 0;  // widest line at that size
    float height = 0; // the block: first ascent to last descent
    bool fits = true; // false when even the smallest size passes the rectangle
};

using TextLines = std::vector<std::pair<uint32_t, uint32_t>>; // [begin, end) of each line in the text

// Lines and size for s inside a box of `size` pixels at `px` pixels; `lines` is refilled (its storage
// reused, so drawing every frame allocates nothing once warm).
TextFit fitText(const FontAtlas& font, std::string_view s, engine::Vec2 size, float px, TextLines& lines);

} // namespace game
