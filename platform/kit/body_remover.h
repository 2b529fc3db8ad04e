// BodyRemover: clears a dead body away once it has lain for its stay time. Authored switched off; the
// game switches it on when the body is made, and the clock starts then.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}

namespace kit {

class BodyRemover : public engine::Component {
public:
    float stayTime = 5;                      // seconds of scaled time the body stays
    engine::Ref<engine::SceneObject> target; // what is removed; none = this object

    void onEnable() override;
    void update() override;
    void onPooled() override { done_ = false; }
    float elapsed() const { return elapsed_; }

private:
    float elapsed_ = 0;
    bool done_ = false;
};

} // namespace kit
