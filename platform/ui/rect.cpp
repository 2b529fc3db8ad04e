/*
 * Works out where an element is on screen by climbing to its root canvas, or to the whole screen
 * if there is none, then applying placeChild once per object on the way back down. Nothing is
 * cached, so each query reflects the current rects, scales and screen size. The local position
 * getter and setter share one anchor point and so undo each other.
 */
#include "platform/ui/rect.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/render/screen.h"
#include "platform/ui/canvas.h"

namespace ui {

Box Placement::box() const {
    // A negative scale swaps the corners, so they are sorted again to keep min below max.
    const Vec2 a = toScreen(localMin);
    const Vec2 b = toScreen(localMax);
    return Box{glm::min(a, b), glm::max(a, b)};
}

Placement canvasPlacement(Vec2 screenSize, float referenceHeight) {
    // A 1280x720 screen with reference height 1080 gives f = 0.667 and a local size of 1920x1080;
    // a zero height falls back to 1, which keeps the division below valid.
    const float f = referenceHeight > 0 && screenSize.y > 0 ? screenSize.y / referenceHeight : 1.0f;
    const Vec2 local = screenSize / f;
    Placement p;
    p.offset = screenSize * 0.5f;
    p.scale = Vec2(f, f);
    p.localMin = -local * 0.5f;
    p.localMax = local * 0.5f;
    return p;
}

namespace {
Vec2 anchorPoint(const Placement& parent, const Rect& r) {
    const Vec2 parentSize = parent.localSize();
    return parent.localMin + parentSize * glm::mix(r.anchorMin, r.anchorMax, r.pivot);
}
} // namespace

Placement placeChild(const Placement& parent, const Rect* r, Vec2 childScale) {
    Placement p = parent;
    p.scale = parent.scale * childScale;
    if (!r) return p; // a plain object passes its parent's frame on
    const Vec2 parentSize = parent.localSize();
    // Anchors 0..1 in a 400-wide parent with size -20 give a width of 380.
    const Vec2 size = r->size + (r->anchorMax - r->anchorMin) * parentSize;
    // Uses the parent's scale, so a child's own scale resizes it about its pivot without moving
    // the pivot.
    p.offset = parent.toScreen(anchorPoint(parent, *r) + r->anchoredPosition);
    p.localMin = -r->pivot * size;
    p.localMax = (Vec2(1, 1) - r->pivot) * size;
    return p;
}

namespace {
// Walks up to the canvas; objects outside any canvas are placed against the whole screen.
Placement placementOf(const engine::SceneObject& o) {
    // Only a canvas with no canvas above it starts a new frame; a nested one is placed like any
    // other child.
    if (const auto* c = o.getComponent<Canvas>();
        c && (!o.parent() || !o.parent()->getComponentInParent<Canvas>()))
        return canvasPlacement(render::screen(o.engine()).size(), c->referenceHeight);
    const Placement parent =
        o.parent() ? placementOf(*o.parent()) : canvasPlacement(render::screen(o.engine()).size());
    const engine::Vec3 s = o.transform().localScale();
    return placeChild(parent, o.getComponent<Rect>(), Vec2(s.x, s.y));
}

Placement parentPlacement(const engine::SceneObject& o) {
    return o.parent() ? placementOf(*o.parent()) : canvasPlacement(render::screen(o.engine()).size());
}
} // namespace

Vec2 Rect::localPosition() const {
    return anchorPoint(parentPlacement(object()), *this) + anchoredPosition;
}

void Rect::setLocalPosition(Vec2 p) {
    anchoredPosition = p - anchorPoint(parentPlacement(object()), *this);
}

Vec2 Rect::rectSize() const {
    return placement().localSize();
}

Box Rect::screenBox() const {
    return placement().box();
}

Placement Rect::placement() const {
    return placementOf(object());
}

} // namespace ui
