/*
 * Packs sprites into rows called shelves, then renders each picture into its reserved rectangle.
 * Placement runs to the end first, because the texture coordinates and the pixel buffer both
 * depend on the final width and height. The buffer starts as transparent black, and build copies
 * the pictures in afterwards.
 */
#include "apps/game/sprite_atlas.h"

#include <algorithm>
#include <cstring>

#include "platform/content/sprites.h"

namespace game {

bool SpriteAtlas::place(const std::string& name, int w, int h) {
    if (w <= 0 || h <= 0 || w > kMaxSize || h > kMaxSize) return false;
    if (shelfX_ + w > kMaxSize) { // next shelf
        // The finished shelf's tallest sprite sets where the next one starts. If the sprite then
        // fails the height check, the new shelf stays open and a shorter one may still use it.
        shelfY_ += shelfH_ + kPadding;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    if (shelfY_ + h > kMaxSize) return false;
    entries_.push_back({name, shelfX_, shelfY_, w, h, {}});
    shelfX_ += w + kPadding;
    shelfH_ = std::max(shelfH_, h);
    width_ = std::max(width_, entries_.back().x + w);
    height_ = std::max(height_, entries_.back().y + h);
    return true;
}

// Must run after the last place call, since a later sprite could enlarge the atlas and make
// earlier coordinates wrong.
void SpriteAtlas::finish() {
    for (Entry& e : entries_) {
        const float w = static_cast<float>(width_), h = static_cast<float>(height_);
        e.uv = {{static_cast<float>(e.x) / w, static_cast<float>(e.y) / h},
                {static_cast<float>(e.x + e.w) / w, static_cast<float>(e.y + e.h) / h}};
    }
}

void SpriteAtlas::buildSizes(const std::vector<std::pair<std::string, engine::Vec2>>& sizes,
                             std::vector<std::string>& errors) {
    *this = {};
    for (const auto& [name, size] : sizes) {
        if (!place(name, static_cast<int>(size.x), static_cast<int>(size.y)))
            errors.push_back("sprite atlas: '" + name + "' does not fit; drawn as a flat rectangle");
    }
    finish();
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
}

void SpriteAtlas::build(const content::SpriteLibrary& library, std::vector<std::string>& errors) {
    // Tallest first keeps the shelves tight.
    std::vector<const content::SpriteDef*> order;
    for (const content::SpriteDef& d : library.all())
        order.push_back(&d);
    // Stable, so sprites of equal height keep the library's order and the layout is repeatable.
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->height > b->height; });
    std::vector<std::pair<std::string, engine::Vec2>> sizes;
    for (const content::SpriteDef* d : order)
        sizes.emplace_back(d->name, engine::Vec2{static_cast<float>(d->width), static_cast<float>(d->height)});
    buildSizes(sizes, errors);
    for (const Entry& e : entries_) {
        const content::SpriteDef* d = library.find(e.name);
        if (!d) continue;
        const web::Picture pic = content::renderSprite(*d);
        // Clipping to the smaller of the two sizes keeps the copy inside the reserved rectangle,
        // away from neighbouring sprites.
        const int w = std::min(e.w, pic.width), h = std::min(e.h, pic.height);
        // A picture with fewer bytes than its size implies is skipped, leaving its area
        // transparent.
        if (pic.rgba.size() < static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height) * 4) continue;
        for (int y = 0; y < h; ++y)
            std::memcpy(&pixels_[(static_cast<std::size_t>(e.y + y) * static_cast<std::size_t>(width_) +
                                  static_cast<std::size_t>(e.x)) * 4],
                        &pic.rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) * 4],
                        static_cast<std::size_t>(w) * 4);
    }
}

// The pointer refers into entries_, so it must not be kept across another build or buildSizes.
// With duplicate names the first one placed wins.
const SpriteUv* SpriteAtlas::find(std::string_view name) const {
    for (const Entry& e : entries_)
        if (e.name == name) return &e.uv;
    return nullptr;
}

} // namespace game
