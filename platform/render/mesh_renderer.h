// Mesh renderer: a lit primitive drawn at its object's transform (unit size, scaled by the transform).
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace render {

enum class Shape { Box, Sphere, Capsule, Cylinder, Plane, Quad };

class MeshRenderer : public engine::Component {
public:
    Shape shape = Shape::Box;                    // which primitive
    engine::Color color{1.0f, 1.0f, 1.0f, 1.0f}; // tint (alpha < 1 draws blended)
    std::string material;                        // material or texture name; "" = plain colour
    bool castShadows = true;                     // drawn into the shadow map

    void prepare() override; // its place in the render world, ahead of its waking in play
    void onEnable() override;
    void onDisable() override;
};

} // namespace render
