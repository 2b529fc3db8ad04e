// The 2D layer as one triangle list in screen pixels (bottom-left origin): the UI canvas from the UI
// model's draw list, and the client's own overlays (health bars, indicators, white-out, advert cards,
// the frame-time line). Built on the CPU each frame into reused storage; drawn in one call.
#pragma once

#include <string_view>
#include <vector>

#include "apps/game/font.h"
#include "apps/game/sprite_atlas.h"
#include "apps/game/text_fit.h"
#include "platform/engine/math.h"
#include "platform/ui/event_system.h"

namespace game {

struct UiVertex {
    float x, y;
    float u, v;
    float r, g, b, a;
    float sprite = 0; // 1: colour times the sprite atlas; 0: colour times the font atlas's coverage
};

// How pressed and switched-off buttons look: their graphic's colour times these.
inline constexpr float kPressedTint = 0.7f;
inline constexpr float kDisabledAlpha = 0.5f;

class UiBatch {
public:
    explicit UiBatch(const FontAtlas* font = nullptr) : font_(font) {
        vertices_.reserve(4096);
        lines_.reserve(32);
    }
    void setFont(const FontAtlas* font) { font_ = font; }
    void setSprites(const SpriteAtlas* sprites) { sprites_ = sprites; } // images without one draw flat
    float textScale = 1;     // the player's text size, labels only (still fitted to their rectangles)
    bool colourSafe = false; // the health colours (red, yellow) drawn as vermilion and sky blue

    void clear() { vertices_.clear(); }
    const std::vector<UiVertex>& vertices() const { return vertices_; }

    void rect(ui::Box box, engine::Color c);
    void triangle(engine::Vec2 a, engine::Vec2 b, engine::Vec2 c, engine::Color color);
    enum class Align { Start, Centre, End };
    // Lines split at '\n', placed inside box; px is the pixel height. With fit, lines also wrap at
    // spaces and the size steps down until the text stays inside the box (labels).
    void text(std::string_view s, ui::Box box, float px, engine::Color c, Align h = Align::Centre,
              Align v = Align::Centre, bool fit = false);

    // Every element of the list, back to front (what EventSystem::collectDrawList gives).
    void addDrawList(const std::vector<ui::DrawItem>& items);
    void addItem(const ui::DrawItem& item);

private:
    void quad(engine::Vec2 p0, engine::Vec2 p1, engine::Vec2 uv0, engine::Vec2 uv1, engine::Color c,
              float sprite = 0);
    const SpriteUv* spriteOf(const ui::DrawItem& item) const;
    void rotate(std::size_t from, engine::Vec2 pivot, float degrees);
    void filled(const ui::DrawItem& item, engine::Color c, const SpriteUv* uv);
    // Nine quads: the sprite's border pixels (left, bottom, right, top) keep their size, the middle stretches.
    void sliced(ui::Box box, const SpriteUv& uv, const float border[4], engine::Vec2 pixels, float scale,
                engine::Color c);
    void slider(const ui::DrawItem& item, engine::Color c);

    const FontAtlas* font_;
    const SpriteAtlas* sprites_ = nullptr;
    std::vector<UiVertex> vertices_;
    TextLines lines_; // reused by text()
};

} // namespace game
