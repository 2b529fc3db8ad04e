/*
 * Passes every hurt through one private routine, which asks the game first, marks the screen,
 * lowers the hit points, refreshes the text and then tells the game. Direct damage enters it
 * straight away, while falls are first filtered by distance and by their own hook.
 */
#include "platform/kit/player_body.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/render/overlays.h"
#include "platform/engine/transform.h"
#include "platform/kit/hooks.h"
#include "platform/ui/graphic.h"

namespace kit {

void PlayerBody::start() {
    refreshHealthText();
}

void PlayerBody::applyDamage(float amount, engine::SceneObject* attacker, bool melee) {
    hurt(amount, attacker, melee, false);
}

void PlayerBody::landed(float distance) {
    if (fallDamageMultiplier <= 0 || distance < minFallDistance) return;
    if (!hooks(engine()).fallingDamage(*this, distance)) return;
    // The whole drop counts, not just the part beyond the minimum: 5 units at multiplier 1 cost 5
    // hit points. The playerDamage hook can still refuse it.
    hurt(distance * fallDamageMultiplier, nullptr, false, true);
}

void PlayerBody::hurt(float amount, engine::SceneObject* attacker, bool melee, bool fall) {
    PlayerDamage d;
    d.amount = amount;
    d.attacker = attacker;
    d.melee = melee;
    d.fall = fall;
    Hooks& h = hooks(engine());
    if (!h.playerDamage(*this, d)) return;
    // Already down: nothing more to take.
    if (hitPoints < 1) {
        // Less than one hit point counts as down, so a leftover 0.4 becomes 0 here. The
        // playerDamaged hook is not called on this path.
        if (!showNegativeHitPoints) hitPoints = 0;
        return;
    }
    if (!fall && amount > 0) {
        // The red edge points at the attacker when there is one; a fall has no side.
        const engine::Vec3 from = attacker ? attacker->transform().position() : engine::Vec3(0.0f);
        // Marked before the shield and invulnerability checks, so a hit that costs nothing still
        // shows.
        render::Overlays::of(engine()).markDamage(engine(), attacker ? &from : nullptr);
    }
    // A NaN amount is kept out because it would stick: every later subtraction would give NaN
    // again.
    if (!invulnerable && !h.playerShielded(*this) && !std::isnan(amount)) {
        // Negative damage never heals past the maximum.
        hitPoints = std::min(hitPoints - amount, std::max(hitPoints, maxHitPoints));
        if (hitPoints < 0 && !showNegativeHitPoints) hitPoints = 0;
        if (painSound) audio::Audio::of(engine()).playAt(painSound.name, transform().position());
    }
    refreshHealthText();
    // Also reached when the hit was absorbed, so an override can't assume that the hit points
    // dropped.
    h.playerDamaged(*this, d);
}

void PlayerBody::heal(float amount) {
    hitPoints = std::min(maxHitPoints, hitPoints + amount);
    refreshHealthText();
}

engine::Color PlayerBody::healthColour() const {
    // The lower threshold is tested first: by default 30 is red, 35 yellow and 41 white.
    if (hitPoints <= lowHealth) return {1, 0, 0, 1};
    if (hitPoints <= midHealth) return {1, 1, 0, 1};
    return {1, 1, 1, 1};
}

void PlayerBody::refreshHealthText() {
    if (!healthText) return;
    healthText->text = std::to_string(static_cast<int>(hitPoints));
    healthText->color = healthColour();
}

namespace detail {
void registerPlayerBody() {
    // ApplyDamage is registered under one name in two forms, taking one argument or three.
    engine::registerType<PlayerBody>("PlayerBody")
        .field("hitPoints", &PlayerBody::hitPoints)
        .field("maxHitPoints", &PlayerBody::maxHitPoints)
        .field("invulnerable", &PlayerBody::invulnerable)
        .field("showNegativeHitPoints", &PlayerBody::showNegativeHitPoints)
        .field("fallDamageMultiplier", &PlayerBody::fallDamageMultiplier)
        .field("minFallDistance", &PlayerBody::minFallDistance)
        .field("lowHealth", &PlayerBody::lowHealth)
        .field("midHealth", &PlayerBody::midHealth)
        .field("lowHealthPopUp", &PlayerBody::lowHealthPopUp)
        .field("healthText", &PlayerBody::healthText)
        .field("painSound", &PlayerBody::painSound)
        .field("gc", &PlayerBody::gc)
        .op("ApplyDamage", &PlayerBody::ApplyDamage)
        .op("ApplyDamage", &PlayerBody::ApplyDamage3)
        .op("Heal", &PlayerBody::Heal);
}
} // namespace detail

} // namespace kit
