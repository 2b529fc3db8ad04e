// Arrow: an arrow stuck in a character. Released when the character dies: it leaves its parent, its
// rigid body stops being kinematic, its box collider turns solid, it is tagged "Usable" and falls.
#pragma once

#include "platform/engine/component.h"

namespace engine {
class SceneObject;
}

namespace kit {

class Arrow : public engine::Component {
public:
    bool falling = false; // released and dropping

    void release();
    // Releases every arrow in root's hierarchy, inactive ones included; returns how many.
    static int releaseAll(engine::SceneObject& root);

    // By-name forms.
    void Release() { release(); }
};

} // namespace kit
