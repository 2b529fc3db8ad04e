/*
 * Turns UI draw items and direct shape or text calls into coloured, textured vertices, appended to
 * one growing vector whose order is the drawing order. addItem works out the tint, picks a drawing
 * path by the kind of graphic, and rotates whatever that path appended. Flat shapes and glyphs
 * carry sprite 0 and sample the font atlas, while sprite images carry 1, so both kinds can be
 * mixed in the same list. Nothing here empties the vector, so clear() has to come before a new
 * frame's items. The font and sprite atlas are borrowed pointers, and either may be null.
 */
#include "apps/game/ui_batch.h"

#include <cmath>

#include "platform/content/sprites.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/slider.h"

namespace game {

using engine::Color;
using engine::Vec2;

// p0 is the bottom-left screen corner and p1 the top-right. There is no empty-box check here, so
// callers that can meet an empty box test for it first.
void UiBatch::quad(Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color c, float sprite) {
    // uv0 is the texel at p0's top-left in the atlas (v grows downward), so the y of the uv flips.
    const UiVertex a{p0.x, p0.y, uv0.x, uv1.y, c.r, c.g, c.b, c.a, sprite};
    const UiVertex b{p1.x, p0.y, uv1.x, uv1.y, c.r, c.g, c.b, c.a, sprite};
    const UiVertex d{p1.x, p1.y, uv1.x, uv0.y, c.r, c.g, c.b, c.a, sprite};
    const UiVertex e{p0.x, p1.y, uv0.x, uv0.y, c.r, c.g, c.b, c.a, sprite};
    // Two triangles share the a-d diagonal, both anticlockwise with y up. Corners are repeated
    // because the list has no indices.
    vertices_.insert(vertices_.end(), {a, b, d, a, d, e});
}

void UiBatch::rect(ui::Box box, Color c) {
    if (c.a <= 0 || box.max.x <= box.min.x || box.max.y <= box.min.y) return;
    // Both uv corners are the same white texel, so the font atlas's coverage leaves the colour
    // flat across the whole box.
    const Vec2 w = font_ ? font_->whiteUv() : Vec2{0, 0};
    quad(box.min, box.max, w, w, c);
}

void UiBatch::triangle(Vec2 a, Vec2 b, Vec2 c, Color color) {
    if (color.a <= 0) return;
    const Vec2 w = font_ ? font_->whiteUv() : Vec2{0, 0};
    for (Vec2 p : {a, b, c})
        vertices_.push_back({p.x, p.y, w.x, w.y, color.r, color.g, color.b, color.a});
}

void UiBatch::text(std::string_view s, ui::Box box, float px, Color c, Align h, Align v, bool fit) {
    if (!font_ || !font_->loaded() || s.empty() || px <= 0 || c.a <= 0) return;
    // Either branch must leave lines_ holding begin and end offsets into s, since the layout below
    // reads only those. fitText may also return a smaller px, so the font metrics are taken
    // afterwards.
    if (fit) {
        px = fitText(*font_, s, box.max - box.min, px, lines_).px;
    } else {
        lines_.clear();
        std::size_t start = 0;
        // The test is <= so that text ending in a newline keeps its last, empty line: "a\n" gives
        // the ranges 0-1 and 2-2, then start becomes 3 and the loop ends.
        while (start <= s.size()) {
            std::size_t end = s.find('\n', start);
            if (end == std::string_view::npos) end = s.size();
            lines_.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
            start = end + 1;
        }
    }
    const float lineH = font_->lineHeight(px);
    const float blockH = font_->ascent(px) + font_->descent(px) + lineH * static_cast<float>(lines_.size() - 1);
    float top = box.max.y;
    if (v == Align::Centre) top = box.center().y + blockH * 0.5f;
    else if (v == Align::End) top = box.min.y + blockH;
    // y grows upward, so the first baseline lies one ascent below the block's top and later lines
    // subtract from it.
    float baseline = top - font_->ascent(px);
    for (const auto& [begin, end] : lines_) {
        const std::string_view line = s.substr(begin, end - begin);
        // Each line is measured by itself, so centred or right-aligned lines of different lengths
        // each get their own starting pen.
        const float width = font_->measure(line, px);
        float pen = box.min.x;
        if (h == Align::Centre) pen = box.center().x - width * 0.5f;
        else if (h == Align::End) pen = box.max.x - width;
        GlyphQuad q;
        float advance = 0;
        for (char ch : line) {
            // A character without a quad, such as a space, still has to move the pen, so the
            // advance is added outside this test.
            if (font_->glyph(ch, px, q, advance))
                quad({pen + q.min.x, baseline + q.min.y}, {pen + q.max.x, baseline + q.max.y}, q.uvMin, q.uvMax, c);
            pen += advance;
        }
        baseline -= lineH;
    }
}

// Turns the vertices from index from to the end about pivot, anticlockwise for positive degrees:
// at 90, an offset of (1, 0) becomes (0, 1). An index is used because appending may reallocate the
// vector.
void UiBatch::rotate(std::size_t from, Vec2 pivot, float degrees) {
    if (degrees == 0) return;
    const float r = degrees * 3.14159265358979f / 180.0f, cs = std::cos(r), sn = std::sin(r);
    for (std::size_t i = from; i < vertices_.size(); ++i) {
        const float x = vertices_[i].x - pivot.x, y = vertices_[i].y - pivot.y;
        vertices_[i].x = pivot.x + x * cs - y * sn;
        vertices_[i].y = pivot.y + x * sn + y * cs;
    }
}

// Null means there is no sprite to sample, and addItem and filled then fall back to flat colour.
const SpriteUv* UiBatch::spriteOf(const ui::DrawItem& item) const {
    const auto* img = dynamic_cast<const ui::Image*>(item.graphic);
    if (!img || !sprites_) return nullptr;
    const engine::AssetRef& ref = img->shownSprite();
    return ref ? sprites_->find(ref.name) : nullptr;
}

void UiBatch::sliced(ui::Box box, const SpriteUv& uv, const float border[4], Vec2 pixels, float scale, Color c) {
    // Screen sizes of the fixed edges, shrunk together when the box is smaller than they are.
    float l = border[0] * scale, b = border[1] * scale, r = border[2] * scale, t = border[3] * scale;
    const float w = box.max.x - box.min.x, h = box.max.y - box.min.y;
    // Both edges shrink by the same factor to keep their proportion: 30 and 10 in a box 20 wide
    // get k = 0.5 and become 15 and 5, leaving no middle column.
    if (l + r > w) {
        const float k = w / (l + r);
        l *= k;
        r *= k;
    }
    if (b + t > h) {
        const float k = h / (b + t);
        b *= k;
        t *= k;
    }
    // Atlas units per sprite pixel. The texture cuts use the unscaled border, so scaling or
    // shrinking an edge on screen still shows all of its pixels. pixels must not be zero, which
    // addItem checks through the sprite definition.
    const float du = (uv.max.x - uv.min.x) / pixels.x, dv = (uv.max.y - uv.min.y) / pixels.y;
    const float xs[4] = {box.min.x, box.min.x + l, box.max.x - r, box.max.x};
    const float ys[4] = {box.min.y, box.min.y + b, box.max.y - t, box.max.y}; // y up on screen
    const float us[4] = {uv.min.x, uv.min.x + border[0] * du, uv.max.x - border[2] * du, uv.max.x};
    // The atlas runs top-down: the screen's bottom row is the sprite's last rows.
    const float vs[4] = {uv.max.y, uv.max.y - border[1] * dv, uv.min.y + border[3] * dv, uv.min.y};
    // Columns or rows squeezed to nothing are skipped. vs falls as the row rises, so vs[row + 1]
    // is the top of the cell, as quad expects for uv0.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            if (xs[col + 1] > xs[col] && ys[row + 1] > ys[row])
                quad({xs[col], ys[row]}, {xs[col + 1], ys[row + 1]}, {us[col], vs[row + 1]}, {us[col + 1], vs[row]}, c,
                     1);
}

// The graphic must be an Image, because the cast is unchecked; addItem has tested the type before
// calling.
void UiBatch::filled(const ui::DrawItem& item, Color c, const SpriteUv* uv) {
    const auto& image = static_cast<const ui::Image&>(*item.graphic);
    const ui::Box full = item.placement.box();
    ui::Box box = full;
    const float f = image.fillAmount;
    if (f <= 0 || c.a <= 0) return;
    // The sprite's atlas rectangle, top-left and bottom-right (v down); the cuts below trim it like the box.
    Vec2 t0 = uv ? uv->min : Vec2{0, 0}, t1 = uv ? uv->max : Vec2{0, 0};
    switch (image.fillMethod) {
    case ui::FillMethod::Horizontal:
        // Box and texture are cut by the same fraction, so the sprite is revealed rather than
        // squashed: at 0.25 a box 200 wide shows 50 pixels and the first quarter of the texture.
        box.max.x = box.min.x + box.size().x * f;
        t1.x = t0.x + (t1.x - t0.x) * f;
        break;
    case ui::FillMethod::Vertical:
        // Fills from the bottom, which is the sprite's last rows.
        box.max.y = box.min.y + box.size().y * f;
        // The top of the texture range moves down: for v from 0.2 to 0.6 and a fill of 0.5, t0.y
        // becomes 0.4 and the sprite's lower half is shown.
        t0.y = t1.y - (t1.y - t0.y) * f;
        break;
    case ui::FillMethod::Radial360: {
        // Clockwise from the top, as a fan of thin triangles clipped to the box by scaling to its edge.
        const Vec2 centre = full.center(), half = full.size() * 0.5f;
        // Slices stay at or below 1/64 of a turn: a fill of 0.25 takes 16, and a tiny fill still
        // gets one.
        const int steps = std::max(1, static_cast<int>(std::ceil(64 * f)));
        auto edge = [&](float t) {
            // t is the fraction of a full turn: 0 points up and 0.25 points right.
            const float a = 3.14159265358979f * 0.5f - t * 2 * 3.14159265358979f;
            const Vec2 d{std::cos(a), std::sin(a)};
            // Scaling the larger component to 1 puts the point on a square's edge, and half then
            // stretches that to the box. At t = 0.125 both components are about 0.707, so the
            // point is the top-right corner.
            const float k = 1.0f / std::max(std::abs(d.x), std::abs(d.y));
            return centre + Vec2{d.x * k * half.x, d.y * k * half.y};
        };
        if (!uv) {
            for (int i = 0; i < steps; ++i)
                triangle(centre, edge(f * static_cast<float>(i) / steps), edge(f * static_cast<float>(i + 1) / steps), c);
            return;
        }
        // Each corner samples the sprite where it lies in the box.
        const Vec2 size = full.size();
        auto vertex = [&](Vec2 p) {
            // A box without width or height would divide by zero here, so its points take fraction
            // 0.
            const float s = size.x > 0 ? (p.x - full.min.x) / size.x : 0;
            const float r = size.y > 0 ? (p.y - full.min.y) / size.y : 0;
            vertices_.push_back({p.x, p.y, t0.x + (t1.x - t0.x) * s, t1.y + (t0.y - t1.y) * r, c.r, c.g, c.b, c.a, 1});
        };
        for (int i = 0; i < steps; ++i) {
            vertex(centre);
            vertex(edge(f * static_cast<float>(i) / steps));
            vertex(edge(f * static_cast<float>(i + 1) / steps));
        }
        return;
    }
    }
    // Only the straight fills reach this point. rect drops empty boxes itself, but quad does not.
    if (!uv) rect(box, c);
    else if (box.max.x > box.min.x && box.max.y > box.min.y) quad(box.min, box.max, t0, t1, c, 1);
}

// The object must have a Slider, since the pointer is not tested here; addItem calls this only
// after finding one.
void UiBatch::slider(const ui::DrawItem& item, Color c) {
    const auto* s = item.object->getComponent<ui::Slider>();
    const ui::Box box = item.placement.box();
    const float t = s->normalizedValue();
    const float h = box.size().y;
    // Track across the middle, the filled part brighter, and a handle at the value.
    ui::Box track{{box.min.x, box.center().y - h * 0.2f}, {box.max.x, box.center().y + h * 0.2f}};
    rect(track, {c.r * 0.35f, c.g * 0.35f, c.b * 0.35f, c.a});
    ui::Box fill = track;
    fill.max.x = track.min.x + track.size().x * t;
    rect(fill, c);
    // The handle is centred on the value, so at either end it reaches 0.3 of the height beyond the
    // box.
    const float x = box.min.x + box.size().x * t;
    rect({{x - h * 0.3f, box.min.y}, {x + h * 0.3f, box.max.y}}, {1, 1, 1, c.a});
}

void UiBatch::addItem(const ui::DrawItem& item) {
    if (!item.object || item.alpha <= 0) return;
    // Taken before anything is appended, so the rotation at the end covers this item's vertices
    // and leaves earlier ones alone.
    const std::size_t first = vertices_.size();
    const auto* slider = item.object->getComponent<ui::Slider>();
    Color c = item.graphic ? item.graphic->color : Color{1, 1, 1, 1};
    c.a *= item.alpha;
    if (const auto* button = item.object->getComponent<ui::Button>(); button && item.graphic) {
        if (!button->isInteractable()) c.a *= kDisabledAlpha;
        else if (button->isPressed()) c = {c.r * kPressedTint, c.g * kPressedTint, c.b * kPressedTint, c.a};
    }
    if (slider && !slider->isInteractable()) c.a *= kDisabledAlpha;
    if (item.graphic) {
        if (const auto* t = dynamic_cast<const ui::Text*>(item.graphic)) {
            // The alignment counts three columns per row from the top left: 5 gives 5 % 3 = 2, the
            // right, and 5 / 3 = 1, the middle.
            const int a = static_cast<int>(t->alignment);
            const Align h = a % 3 == 0 ? Align::Start : a % 3 == 1 ? Align::Centre : Align::End;
            const Align v = a / 3 == 0 ? Align::Start : a / 3 == 1 ? Align::Centre : Align::End;
            // The comparison uses the text's own colour, not the tinted c, and is exact. The
            // replacement keeps c's alpha, so fading still works.
            if (colourSafe) {
                // The health text's warning colours, as the kit sets them.
                if (t->color.r == 1 && t->color.g == 0 && t->color.b == 0) c = {0.84f, 0.37f, 0.0f, c.a};
                else if (t->color.r == 1 && t->color.g == 1 && t->color.b == 0) c = {0.34f, 0.71f, 0.91f, c.a};
            }
            text(t->text, item.placement.box(), static_cast<float>(t->fontSize) * item.placement.scale.y * textScale, c,
                 h, v, true);
        } else if (const auto* img = dynamic_cast<const ui::Image*>(item.graphic);
                   img && img->type == ui::ImageType::Filled) {
            // Handled before the sprite branch, as a filled image is cut to its amount with or
            // without a sprite.
            filled(item, c, spriteOf(item));
        } else if (const SpriteUv* uv = spriteOf(item)) {
            const ui::Box box = item.placement.box();
            const content::SpriteDef* def =
                img && img->type == ui::ImageType::Sliced ? content::spriteDefs().find(img->shownSprite().name) : nullptr;
            const bool hasBorder = def && def->width > 0 && def->height > 0 &&
                                   (def->border[0] > 0 || def->border[1] > 0 || def->border[2] > 0 || def->border[3] > 0);
            if (c.a > 0 && box.max.x > box.min.x && box.max.y > box.min.y) {
                if (hasBorder)
                    sliced(box, *uv, def->border.data(), {float(def->width), float(def->height)}, item.placement.scale.y,
                           c);
                else
                    quad(box.min, box.max, uv->min, uv->max, c, 1);
            }
        } else if (!slider || !item.object->children().empty()) {
            // A slider without children skips this flat box, because its colour goes to the track
            // and fill below instead.
            rect(item.placement.box(), c);
        }
    }
    // A slider with no child graphics of its own draws a track, fill and handle.
    if (slider && item.object->children().empty()) {
        Color sc = item.graphic ? c : Color{0.9f, 0.9f, 0.9f, item.alpha};
        // The local variable slider hides the method of the same name, hence this->.
        this->slider(item, sc);
    }
    // Every path above lays its shapes out unrotated and none returns early, so one turn about the
    // placement's offset serves them all.
    rotate(first, item.placement.offset, item.rotationDeg);
}

void UiBatch::addDrawList(const std::vector<ui::DrawItem>& items) {
    for (const ui::DrawItem& item : items)
        addItem(item);
}

} // namespace game
