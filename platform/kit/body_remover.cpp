/*
 * Adds up scaled frame time while enabled and destroys the target, or its own object, once the
 * stay time is reached.
 */
#include "platform/kit/body_remover.h"

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"

namespace kit {

void BodyRemover::onEnable() {
    elapsed_ = 0;
}

void BodyRemover::update() {
    if (done_) return;
    elapsed_ += engine().time().dt();
    // The small tolerance keeps float rounding in the sum from costing an extra frame.
    if (elapsed_ + 1e-6f < stayTime) return;
    done_ = true;
    engine().destroy(target ? *target : object());
}

namespace detail {
void registerBodyRemover() {
    engine::registerType<BodyRemover>("BodyRemover")
        .field("stayTime", &BodyRemover::stayTime)
        .field("target", &BodyRemover::target);
}
} // namespace detail

} // namespace kit
