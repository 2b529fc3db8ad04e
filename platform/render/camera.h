// Camera component: a perspective view from its object (+Z forward, +Y up). The main camera is the
// first enabled one tagged "MainCamera", else the first enabled one.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine {
class Engine;
}

namespace render {

struct Ray {
    engine::Vec3 origin;
    engine::Vec3 direction; // unit length
    engine::Vec3 at(float distance) const { return origin + direction * distance; }
};

class Camera : public engine::Component {
public:
    float fieldOfView = 60;                              // vertical, degrees
    float nearClip = 0.3f;                               // metres
    float farClip = 1000;                                // metres
    engine::Color background{0.19f, 0.30f, 0.47f, 1.0f}; // clear colour
    int depth = 0;                                       // cameras draw in increasing depth

    void prepare() override; // its place in the render world, ahead of its waking in play
    void onEnable() override;
    void onDisable() override;

    // A screen point in pixels (z ignored) to a ray from the near plane through it.
    Ray screenPointToRay(engine::Vec3 screenPoint) const;
    // A world point to pixels (x, y) and its distance along the view direction (z; negative behind).
    engine::Vec3 worldToScreenPoint(engine::Vec3 world) const;
    engine::Mat4 viewMatrix() const;       // world to camera (left-handed, +Z ahead)
    engine::Mat4 projectionMatrix() const; // camera to clip space for the current screen aspect

    static Camera* main(engine::Engine& e); // nullptr when none is enabled
};

} // namespace render
