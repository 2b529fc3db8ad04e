// Every loaded content sprite baked once into one RGBA atlas (shelf packing, 1 pixel apart), so the UI
// batch can draw images with their pictures in the same draw call as text and flat shapes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/math.h"

namespace content {
class SpriteLibrary;
}

namespace game {

struct SpriteUv {
    engine::Vec2 min, max; // atlas coordinates of the sprite's top-left and bottom-right (v down)
};

class SpriteAtlas {
public:
    static constexpr int kMaxSize = 2048; // side cap
    static constexpr int kPadding = 1;    // pixels between sprites, so filtering never bleeds

    // Packs every sprite of the library; those that do not fit are left out, one line each in errors.
    void build(const content::SpriteLibrary& library, std::vector<std::string>& errors);
    // Places sprites of the given pixel sizes with no pixels (for layout checks); same rules as build.
    void buildSizes(const std::vector<std::pair<std::string, engine::Vec2>>& sizes, std::vector<std::string>& errors);

    bool empty() const { return entries_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; } // width × height RGBA, rows from the top
    const SpriteUv* find(std::string_view name) const;              // nullptr when not in the atlas

private:
    struct Entry {
        std::string name;
        int x, y, w, h;
        SpriteUv uv;
    };
    // Shelf packing in the given order; false (entry left out) when the sprite cannot be placed.
    bool place(const std::string& name, int w, int h);
    void finish();

    std::vector<Entry> entries_;
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

} // namespace game
