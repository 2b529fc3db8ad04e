/*
 * Paints the layers texel by texel from sines and seeded value noise, with no random state, so
 * each run gives the same patterns. paintSurfaces walks layer, row and column, asks paint for a
 * shade at the texel's centre, and byte turns that into 8 bits. The noise hashes integer lattice
 * points and blends between them, and fbm adds three scales of it.
 */
#include "apps/game/surfaces.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

constexpr float kPi = 3.14159265358979f;

uint32_t mix32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
// A lattice value in [0, 1] that wraps every `period` cells, so the tile repeats without a seam.
float lattice(int x, int y, int period, uint32_t seed) {
    // The second modulo handles negatives, as % keeps the sign in C++: with period 4, x = -1
    // becomes 3.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return static_cast<float>(mix32(static_cast<uint32_t>(x) * 73856093U ^ static_cast<uint32_t>(y) * 19349663U ^ seed) & 0xffff) / 65535.0f;
}
// Smooth noise over a tile of `period` cells (u, v in [0, 1)).
float noise(float u, float v, int period, uint32_t seed) {
    const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
    // Smoothstep easing has zero slope at both ends, which hides the cell borders; 0.25 becomes
    // about 0.156.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const float a = lattice(xi, yi, period, seed), b = lattice(xi + 1, yi, period, seed);
    const float c = lattice(xi, yi + 1, period, seed), d = lattice(xi + 1, yi + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}
// The weights add up to 1, so the result stays in [0, 1]. Each octave takes its own seed so that
// the scales do not line up.
float fbm(float u, float v, uint32_t seed) {
    return 0.5f * noise(u, v, 4, seed) + 0.3f * noise(u, v, 8, seed + 1) + 0.2f * noise(u, v, 32, seed + 2);
}

struct Shade {
    float r, g, b;
};

Shade paint(int layer, float u, float v) {
    switch (layer) {
    case 1: { // concrete: blotches, grit, a poured seam across the middle
        float s = 0.78f + 0.2f * fbm(u, v, 11) + 0.06f * (lattice(static_cast<int>(u * 128), static_cast<int>(v * 128), 128, 5) - 0.5f);
        // At 128 texels this darkens just the two rows next to the middle, whose centres lie about
        // 0.004 away; the next ones are at about 0.012.
        if (std::abs(v - 0.5f) < 0.006f) s *= 0.75f;
        return {s, s, s * 0.98f};
    }
    case 2: { // brick: 4 bricks across, 9 rows, every other row offset by half a brick
        const float rows = 9, cols = 4;
        const float y = v * rows;
        const int row = static_cast<int>(y);
        float x = u * cols + (row % 2 ? 0.5f : 0.0f);
        const int col = static_cast<int>(std::floor(x));
        const float fx = x - std::floor(x), fy = y - std::floor(y);
        if (fx < 0.04f || fy < 0.09f) return {1.15f, 1.12f, 1.05f}; // mortar
        // The lattice value depends only on column and row, so a whole brick shares one tone. The
        // huge period keeps the indices from wrapping.
        const float tone = 0.78f + 0.3f * lattice(col, row, 1 << 20, 21) + 0.08f * fbm(u, v, 23) - 0.04f;
        return {tone * 1.05f, tone * 0.95f, tone * 0.9f};
    }
    case 3: { // corrugated metal: 16 ribs across, streaks down, some rust
        const float rib = 0.8f + 0.2f * std::sin(u * 16 * 2 * kPi);
        // Only noise above 0.55 rusts: 0.75 gives 0.3, which raises red by 9% and lowers blue by
        // about 10%.
        const float rust = std::max(0.0f, fbm(u, v, 31) - 0.55f) * 1.5f;
        // Scaling v by 0.125 stretches the noise cells eightfold downwards, which turns blobs into
        // streaks.
        const float streak = 0.94f + 0.08f * noise(u, v * 0.125f, 32, 33);
        return {rib * streak * (1 + 0.3f * rust), rib * streak * (1 - 0.15f * rust), rib * streak * (1 - 0.35f * rust)};
    }
    case 4: { // sand: fine grains and soft ripples
        const float ripple = 0.06f * std::sin((v * 6 + 0.5f * noise(u, v, 4, 41)) * 2 * kPi);
        const float grain = 0.1f * (lattice(static_cast<int>(u * 128), static_cast<int>(v * 128), 128, 43) - 0.5f);
        const float s = 0.9f + ripple + grain + 0.08f * (fbm(u, v, 45) - 0.5f);
        return {s * 1.02f, s, s * 0.95f};
    }
    case 5: { // wood planks: 8 boards, dark gaps, grain along the board, a tone per board
        const float y = v * 8;
        const int board = static_cast<int>(y);
        const float fy = y - std::floor(y);
        // Each board is 16 texels high, so only its first row, at 0.031, falls under 0.06.
        if (fy < 0.06f) return {0.35f, 0.3f, 0.25f};
        // Adding the board number to the seed gives each plank its own grain.
        const float grain = 0.88f + 0.12f * std::sin((u * 12 + 0.8f * noise(u, v, 8, 51 + static_cast<uint32_t>(board))) * 2 * kPi);
        const float tone = grain * (0.85f + 0.25f * lattice(board, 0, 1 << 20, 53));
        return {tone, tone * 0.97f, tone * 0.92f};
    }
    case 6: { // painted steel: three bands, worn spots
        const float band = std::fmod(v * 3, 1.0f) < 0.08f ? 0.8f : 1.0f;
        const float wear = 0.9f + 0.14f * fbm(u, v, 61);
        return {band * wear, band * wear, band * wear};
    }
    default: return {1, 1, 1};
    }
}

// Mortar at 1.15 is stored as 230; shades above 1.275 clip at 255. The mesh fragment shader scales
// by 255/200 to reverse this, so the two numbers must change together.
uint8_t byte(float v) { return static_cast<uint8_t>(std::clamp(v * 200.0f, 0.0f, 255.0f)); } // 200 = 1.0: room for mortar

} // namespace

std::vector<uint8_t> paintSurfaces() {
    std::vector<uint8_t> px(static_cast<std::size_t>(kSurfaceSize) * kSurfaceSize * 4 * kSurfaceLayers);
    std::size_t i = 0;
    for (int layer = 0; layer < kSurfaceLayers; ++layer)
        for (int y = 0; y < kSurfaceSize; ++y)
            for (int x = 0; x < kSurfaceSize; ++x) {
                // Sampling at centres keeps u and v strictly between 0 and 1, so row and board
                // indices stay in range.
                const Shade s = paint(layer, (static_cast<float>(x) + 0.5f) / kSurfaceSize, (static_cast<float>(y) + 0.5f) / kSurfaceSize);
                px[i++] = byte(s.r);
                px[i++] = byte(s.g);
                px[i++] = byte(s.b);
                px[i++] = 255;
            }
    return px;
}

} // namespace game
