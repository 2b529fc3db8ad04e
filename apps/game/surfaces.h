// The surface patterns, painted in code at start into the layers of one texture array: concrete,
// brick, corrugated metal, sand, wood planks and painted steel (layer 0 is plain white). Each layer
// covers kSurfaceMetres of a face and tiles seamlessly. Greyscale-ish shades that multiply a surface's
// own colour, so content keeps choosing the colour.
#pragma once

#include <cstdint>
#include <vector>

namespace game {

inline constexpr int kSurfaceSize = 128;      // texels on a side
inline constexpr int kSurfaceLayers = 7;      // white + the six patterns
inline constexpr float kSurfaceMetres = 2.0f; // world size of one tile

// RGBA rows of every layer one after another.
std::vector<uint8_t> paintSurfaces();

} // namespace game
