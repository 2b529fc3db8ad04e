#include "core/game_kit_hooks.h"

#include <cmath>
#include <limits>
#include <string>

#include <glm/geometric.hpp>

#include "core/game_controller.h"
#include "core/game_prefs.h"
#include "platform/render/overlays.h"
#include "core/globals.h"
#include "core/pref_keys.h"
#include "enemies/enemy_base.h"
#include "enemies/enemy_controller.h"
#include "enemies/terrorist_controller.h"
#include "enemies/zone_damage_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_object.h"
#include "platform/kit/input_state.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon.h"
#include "platform/kit/weapon_holder.h"
#include "platform/physics/collider.h"
#include "services/ads_manager.h"
#include "ui/ui_controller.h"

namespace {

constexpr int kKnifeSlot = 7;
constexpr float kHeadHitDamage = 100.0f;

bool isOneOf(const std::string& tag, std::initializer_list<const char*> tags) {
    for (const char* t : tags)
        if (tag == t) return true;
    return false;
}

// The unit direction from a blast's centre to what it struck (zero when they coincide).
engine::Vec3 awayFrom(engine::Vec3 centre, const engine::SceneObject& struck) {
    const engine::Vec3 dir = struck.transform().position() - centre;
    const float len = glm::length(dir);
    return len > 0.0f ? dir / len : engine::Vec3(0.0f);
}

// After the low-health offer the game stops a second later, until something resumes it.
engine::Routine stopTimeAfterOffer(engine::Engine* e) {
    co_await engine::waitForSeconds(1.0);
    e->time().timeScale = 0.0;
}

} // namespace

GameKitHooks::GameKitHooks(GameController& gc) : gc_(&gc) {}

int GameKitHooks::truncatedDamage(float amount) {
    if (std::isnan(amount)) return 0;
    constexpr float kMax = 2.0e9f; // inside int range, far beyond any hit
    if (amount >= kMax) return static_cast<int>(kMax);
    if (amount <= -kMax) return -static_cast<int>(kMax);
    return static_cast<int>(amount);
}

bool GameKitHooks::playerDamage(kit::PlayerBody& body, const kit::PlayerDamage& damage) {
    if (!gc_) return true;
    if (gc_->isGameover || gc_->missionCompleted()) return false;
    gc_->takePlayerDamage(truncatedDamage(damage.amount));
    return true;
}

bool GameKitHooks::playerShielded(const kit::PlayerBody& body) {
    return gc_ && gc_->shieldActivated;
}

void GameKitHooks::playerDamaged(kit::PlayerBody& body, const kit::PlayerDamage& damage) {
    // One truth for health, the game's: the shield and the game's clamping decide what a hit took, and
    // the low-health offer and the medical kit read the kit's figure.
    if (gc_) {
        body.hitPoints = static_cast<float>(gc_->playerHP);
        body.refreshHealthText();
    }
    if (!body.isLowHealth() || !AdsManager::Instance || !body.lowHealthPopUp) return;
    AdsManager::Instance->ShowPopUp("LowHealthPopUp", "Refill Health", "Watch Video", " Continue",
                                    "Watch video to regain your health!!", engine::AssetRef{});
    body.lowHealthPopUp = false; // offered once per scene
    body.startRoutine(stopTimeAfterOffer(&body.engine()), "lowHealthPause");
}

bool GameKitHooks::fallingDamage(kit::PlayerBody& body, float distance) {
    // After a continue by video, falls do no damage for the rest of the scene.
    return !(gc_ && gc_->ui && gc_->ui->isContinueGame);
}

void GameKitHooks::weaponHit(const kit::WeaponHit& hit) {
    if (!hit.collider) return;
    engine::SceneObject& struck = hit.collider->object();
    const std::string& tag = struck.tag();
    const float weaponDamage = hit.weapon ? hit.weapon->damage : static_cast<float>(hit.damage);
    const engine::Vec3 from = hit.weapon ? hit.weapon->transform().position() : hit.point;
    engine::SceneObject* shooter = hit.weapon ? &hit.weapon->object() : nullptr;

    if (isOneOf(tag, {"EnemyHead", "EnemyBody", "Legs", "Body", "Head"}))
        render::Overlays::of(struck.engine()).markHit(struck.engine()); // the client's hit marker
    if (isOneOf(tag, {"EnemyHead", "EnemyBody"}) && gc_) gc_->hitEnemy(hit.damage, &struck, hit.direction);
    if (isOneOf(tag, {"Legs", "Body"}))
        if (auto* relay = struck.getComponent<ZoneDamageManager>())
            relay->ApplyDamage(weaponDamage, hit.direction, from, shooter, true, false, false);
    if (tag == "Head")
        if (auto* relay = struck.getComponent<ZoneDamageManager>())
            relay->ApplyDamage(kHeadHitDamage, hit.direction, from, shooter, true, false, true);
    if (tag == "Pipe") {
        struck.engine().log().info("hit tag : " + tag);
        if (gc_) gc_->hitPipe();
    }
    // Terrorists take the kit's damage call on their own zones: a head counts as a head shot of 100.
    if (auto* terrorist = struck.getComponentInParent<TerroristController>(); terrorist && !terrorist->dead) {
        const bool head = tag == "Head";
        terrorist->damageHit(head ? kHeadHitDamage : weaponDamage, hit.direction, from, shooter, true, false, head);
    }
}

void GameKitHooks::reloadEnded(kit::Weapon& weapon) {
    if (gc_) gc_->updateAmmoInfo();
}

void GameKitHooks::ammoUpdate(kit::InputState& input) {
    if (gc_) gc_->updateAmmoInfo();
}

void GameKitHooks::stopFire(kit::InputState& input) {
    if (input.autoShoot)
        Globals::canShoot = false;
    else
        input.canShoot = false;
}

bool GameKitHooks::explosionEffect(const kit::Explosion& e) {
    return !Globals::isFlashSelected;
}

void GameKitHooks::explosionHit(const kit::Explosion& e, physics::Collider& collider) {
    engine::SceneObject& struck = collider.object();
    if (struck.name() == "Body" && struck.parent() && struck.parent()->parent()) {
        engine::SceneObject& owner = *struck.parent()->parent();
        if (auto* enemy = owner.getComponent<EnemyBase>()) {
            if (Globals::isFlashSelected)
                enemy->hitByFlash(e.centre);
            else
                enemy->hitByGrenade(e.damage, e.centre);
        } else if (auto* older = owner.getComponent<EnemyController>()) {
            if (Globals::isFlashSelected)
                older->hitByFlash(e.centre);
            else
                older->hitByGrenade(e.damage, e.centre);
        }
    }
    // A frag blast hurts a terrorist once, through its body zone; flash-bangs blind them elsewhere.
    if (e.damage > 0 && !e.flashBang && !Globals::isFlashSelected && struck.compareTag("Body"))
        if (auto* terrorist = struck.getComponentInParent<TerroristController>(); terrorist && !terrorist->dead) {
            terrorist->damageHit(e.damage, awayFrom(e.centre, struck), e.centre, nullptr, false, true, false);
        }
    // Flash-bangs blind, they do not wound: a blast without damage never reaches the zones (the head
    // zone would deal its own damage).
    if (e.damage > 0 && !e.flashBang && isOneOf(struck.tag(), {"Legs", "Body", "Head"})) {
        if (auto* relay = struck.getComponent<ZoneDamageManager>()) {
            relay->ApplyDamage(e.damage, awayFrom(e.centre, struck), e.centre, nullptr, false, true, false);
        }
    }
}

bool GameKitHooks::knifeCheck(const kit::WeaponHolder& holder) {
    return holder.currentSlot == kKnifeSlot;
}

float GameKitHooks::lookSensitivity(const kit::LookController& look) {
    // The slider's 0..1 maps to 0.5..3.0.
    return storeOf(look.engine()).getFloat(keys::Sensitivity, 0.5f) * 2.5f + 0.5f;
}

bool playerHoldsKnife(engine::Engine& e) {
    kit::WeaponHolder* holder = kit::WeaponHolder::instance.get();
    return holder && holder->isKnife;
}
