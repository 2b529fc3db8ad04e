/*
 * Keeps sprite pixel sizes in a small table searched by name from the front, and lets an image
 * copy its sprite's size into its rect.
 */
#include "platform/ui/graphic.h"

#include <algorithm>

#include "platform/engine/assets.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/rect.h"

namespace ui {

void Image::setFillAmount(float f) {
    fillAmount = std::clamp(f, 0.0f, 1.0f);
}

bool Image::setNativeSize() {
    const engine::Vec2* px = sprites().find(shownSprite().name);
    Rect* r = object().getComponent<Rect>();
    if (!px || !r) return false;
    r->size = *px;
    // Joined anchors have no span for placeChild to add; left at 0..1 in a 400-wide parent, a
    // 64-wide sprite would come out 464 wide.
    r->anchorMax = r->anchorMin; // a native size is a fixed size
    return true;
}

void SpriteTable::add(std::string name, engine::Vec2 pixelSize) {
    // Only the shared table registers the kind, because the registered lookup asks sprites() and
    // not this object.
    if (this == &sprites()) registerAssetKind();
    for (auto& [n, size] : sprites_) {
        if (n == name) {
            size = pixelSize;
            return;
        }
    }
    sprites_.emplace_back(std::move(name), pixelSize);
}

const engine::Vec2* SpriteTable::find(std::string_view name) const {
    for (const auto& [n, size] : sprites_)
        if (n == name) return &size;
    return nullptr;
}

void SpriteTable::clear() {
    sprites_.clear();
}

void SpriteTable::registerAssetKind() {
    if (!engine::assets().hasKind("sprite"))
        engine::assets().registerKind("sprite",
                                      [](std::string_view n) { return sprites().find(n) != nullptr; });
}

SpriteTable& sprites() {
    static SpriteTable table;
    return table;
}

} // namespace ui
