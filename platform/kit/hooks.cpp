/*
 * Finds the Hooks object an engine should use, with a shared neutral one as the fallback, and
 * holds the neutral defaults that read other kit types.
 */
#include "platform/kit/hooks.h"

#include "platform/engine/engine.h"
#include "platform/kit/input_state.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/weapon_holder.h"

namespace kit {

void Hooks::stopFire(InputState& input) {
    if (!input.autoShoot) input.canShoot = false;
}

bool Hooks::knifeCheck(const WeaponHolder& holder) {
    return holder.currentSlot == holder.knifeSlot;
}

float Hooks::lookSensitivity(const LookController& look) {
    return look.sensitivity;
}

namespace {
// Stateless, so one shared instance serves every engine that installed nothing.
Hooks& neutral() {
    static Hooks h;
    return h;
}
} // namespace

Hooks& hooks(engine::Engine& e) {
    HooksService* s = e.service<HooksService>();
    // Falls back both when no service exists and when its pointer is null.
    return s && s->hooks ? *s->hooks : neutral();
}

void setHooks(engine::Engine& e, std::unique_ptr<Hooks> h) {
    HooksService* s = e.service<HooksService>();
    if (!s) s = &e.setService(std::make_unique<HooksService>());
    // Destroys the previous object, so references from hooks() must not be kept across this call.
    s->hooks = std::move(h);
}

} // namespace kit
