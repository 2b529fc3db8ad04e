// Off-screen indicators: game code marks targets (with a style number the renderer maps to an arrow
// look); the renderer asks where each one sits on the screen's edge.
#pragma once

#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {
class Engine;
class SceneObject;
} // namespace engine

namespace render {
class Camera;
}

namespace indicators {

struct Indicator {
    engine::Ref<engine::SceneObject> target;
    int style = 0;
};

// Where the renderer draws one indicator.
struct Placement {
    bool onScreen = false;       // the target is in view: no arrow
    engine::Vec2 position{0, 0}; // pixels: the target, or the edge point toward it
    float angleDeg = 0;          // arrow direction, counter-clockwise from +X
};

class Indicators {
public:
    static Indicators& of(engine::Engine& e); // installed on first use

    void add(engine::SceneObject& target, int style); // a second add for the same target changes the style
    void remove(const engine::SceneObject& target);
    bool has(const engine::SceneObject& target) const;
    // Live indicators; targets destroyed since are dropped here.
    const std::vector<Indicator>& all();

    float margin = 40; // pixels between the screen edge and an arrow

private:
    std::vector<Indicator> items_;
};

// Where an indicator for a point goes on a screen of `size` seen by `camera`.
Placement place(const render::Camera& camera, engine::Vec3 world, engine::Vec2 size, float margin);

} // namespace indicators
