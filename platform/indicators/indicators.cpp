/*
 * Keeps a list of marked targets, one entry per live object, and computes where a marker for a
 * world point belongs on the screen. The list holds references that can go empty when a target is
 * destroyed; such entries are swept out when the list is read or something is removed. The
 * placement function is independent of the list: it projects through the camera, then returns
 * either the point itself or a spot on an inset rectangle with an angle.
 */
#include "platform/indicators/indicators.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/render/camera.h"

namespace indicators {

Indicators& Indicators::of(engine::Engine& e) {
    if (auto* s = e.service<Indicators>()) return *s;
    return e.setService(std::make_unique<Indicators>());
}

void Indicators::add(engine::SceneObject& target, int style) {
    for (auto& i : items_) {
        if (i.target.get() == &target) {
            i.style = style;
            return;
        }
    }
    items_.push_back(Indicator{engine::Ref<engine::SceneObject>(&target), style});
}

void Indicators::remove(const engine::SceneObject& target) {
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [&](const Indicator& i) { return !i.target || i.target.get() == &target; }),
                 items_.end());
}

bool Indicators::has(const engine::SceneObject& target) const {
    return std::any_of(items_.begin(), items_.end(),
                       [&](const Indicator& i) { return i.target.get() == &target; });
}

const std::vector<Indicator>& Indicators::all() {
    items_.erase(std::remove_if(items_.begin(), items_.end(), [](const Indicator& i) { return !i.target; }),
                 items_.end());
    // This is the member list itself, so adding or removing while iterating over it invalidates
    // the iteration.
    return items_;
}

Placement place(const render::Camera& camera, engine::Vec3 world, engine::Vec2 size, float margin) {
    Placement out;
    const engine::Vec3 s = camera.worldToScreenPoint(world);
    const engine::Vec2 centre = size * 0.5f;
    engine::Vec2 p(s.x, s.y);
    if (s.z > 0 && p.x >= 0 && p.x <= size.x && p.y >= 0 && p.y <= size.y) {
        out.onScreen = true;
        out.position = p;
        return out;
    }
    engine::Vec2 dir = p - centre;
    if (s.z <= 0) dir = -dir; // behind: the projection mirrors, so point the other way
    // A point projected onto the centre has no usable direction, so the arrow goes straight down.
    if (glm::length(dir) < 1e-4f) dir = engine::Vec2(0, -1);
    // Scale the direction until it meets the inset rectangle.
    const engine::Vec2 half = glm::max(centre - engine::Vec2(margin), engine::Vec2(1));
    // The nearer side wins. On an 800 x 600 screen with margin 40, half is (360, 260); a point at
    // (1200, 300) gives dir (800, 0), k = 0.45 and position (760, 300). The 1e30 stands in for an
    // axis that is never reached.
    const float k = std::min(std::abs(dir.x) > 1e-6f ? half.x / std::abs(dir.x) : 1e30f,
                             std::abs(dir.y) > 1e-6f ? half.y / std::abs(dir.y) : 1e30f);
    out.position = centre + dir * k;
    out.angleDeg = glm::degrees(std::atan2(dir.y, dir.x));
    return out;
}

} // namespace indicators
