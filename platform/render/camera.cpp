// Camera maths in the engine's left-handed frame: +X right, +Y up, +Z into the screen.
#include "platform/render/camera.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/render/render_world.h"
#include "platform/render/screen.h"

namespace render {

using engine::Vec3;

void Camera::prepare() {
    RenderWorld::of(engine()).expect(this);
}
void Camera::onEnable() {
    RenderWorld::of(engine()).add(this);
}
void Camera::onDisable() {
    RenderWorld::of(engine()).remove(this);
}

// Inverts worldToScreenPoint: pixels become offsets in -1..1, are scaled by the view's
// half-extents at depth 1, then rotated into the world. Pixel y grows upwards, so y = 0 gives ny =
// -1, the bottom edge.
Ray Camera::screenPointToRay(Vec3 screenPoint) const {
    const Screen& s = screen(engine());
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float nx = 2.0f * screenPoint.x / static_cast<float>(s.width) - 1.0f;
    const float ny = 2.0f * screenPoint.y / static_cast<float>(s.height) - 1.0f;
    const Vec3 local = glm::normalize(Vec3(nx * tanHalf * s.aspect(), ny * tanHalf, 1.0f));
    const auto& t = transform();
    const Vec3 dir = glm::normalize(t.rotation() * local);
    // local.z is the cosine of the ray's angle off the view axis, so the division puts the origin
    // on the flat near plane instead of on a sphere around the camera. At the middle of the top
    // edge with a 60 degree view, local.z is 0.866 and the origin lies 0.3 / 0.866 = 0.346 along
    // the ray, which is 0.3 deep.
    return Ray{t.position() + dir * (nearClip / local.z), dir};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    const Screen& s = screen(engine());
    const auto& t = transform();
    const Vec3 local = glm::inverse(t.rotation()) * (world - t.position());
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    // Behind the camera the projection flips; keep the sign of z so callers can tell.
    const float z = std::abs(local.z) < 1e-6f ? 1e-6f : local.z;
    const float nx = local.x / (z * tanHalf * s.aspect());
    const float ny = local.y / (z * tanHalf);
    // The third component is the unclamped depth; the clamped z serves only as the divisor.
    return {(nx + 1.0f) * 0.5f * static_cast<float>(s.width),
            (ny + 1.0f) * 0.5f * static_cast<float>(s.height), local.z};
}

engine::Mat4 Camera::viewMatrix() const {
    const auto& t = transform();
    // Undoes the camera's pose in reverse order, translation first and then rotation; the object's
    // scale plays no part.
    const engine::Mat4 rot = glm::mat4_cast(glm::inverse(t.rotation()));
    return rot * glm::translate(engine::Mat4(1.0f), -t.position());
}

engine::Mat4 Camera::projectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), screen(engine()).aspect(), nearClip, farClip);
}

Camera* Camera::main(engine::Engine& e) {
    Camera* first = nullptr;
    for (Camera* c : RenderWorld::of(e).cameras()) {
        if (!c) continue;
        if (c->object().compareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

} // namespace render
