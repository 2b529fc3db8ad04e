#include "enemies/hit_point.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/common.hpp>

#include "core/game_controller.h"
#include "core/game_kit_hooks.h"
#include "enemies/ship_enemy.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

void HitPoint::ApplyDamage(float weaponDamage, bool isGrenade) {
    if (isBombDie) return;
    if (isGrenade && !(weaponDamage > 0)) return; // a blast that carries no damage wounds no zone
    if (object().compareTag("Head")) {
        // The weapon routine hands a head hit 100; the head zone decides what a head shot is worth.
        _Parent->getDamage(Damage, &object(), isGrenade);
        engine().log().info("Head: " + object().tag());
        if (GameController::instance && !isGrenade && !playerHoldsKnife(engine())) {
            GameController::instance->AddHeadShot();
            engine().log().info("HeadShot");
        }
        return;
    }
    _Parent->getDamage(weaponDamage, &object(), isGrenade);
}

void HitPoint::ApplyDamage(bool isGrenade) {
    _Parent->getDamage(Damage, &object(), isGrenade);
}

void HitPoint::doDetect(float radius, bool value, bool alertOthers) {
    canDetectPlayer = value;
    canAllowAlert = alertOthers;
    if (auto* sphere = object().getComponent<physics::SphereCollider>()) {
        sphere->radius = radius;
        sphere->setEnabled(value);
    }
    armWithSphere();
}

void HitPoint::alertOthers(bool value) {
    canAlertOthers = value;
    armWithSphere();
}

// Without the owner's permission, alerting is armed whenever the sphere is on: the levels are tuned with
// soldiers that wake their neighbours this way. (The soldier's own zones, always inside the sphere, used
// to arm it with their first entry; they no longer pair with it.)
void HitPoint::armWithSphere() {
    if (canAllowAlert) return;
    auto* sphere = object().getComponent<physics::SphereCollider>();
    if (sphere && sphere->isTrigger && sphere->enabled() && object().activeSelf()) canAlertOthers = true;
}

void HitPoint::onEnable() {
    inside_.reserve(kInsideRoom); // filled when its owner alerts the neighbours, in play
    // The detector sphere never pairs with its own soldier's hit zones: they are always inside it, and
    // every test of such a pair would be wasted.
    auto* sphere = object().getComponent<physics::SphereCollider>();
    if (!sphere || !sphere->isTrigger || !_Parent) return;
    auto& physics = physics::PhysicsSystem::of(engine());
    for (engine::SceneObject* child : _Parent->object().children()) {
        if (child == &object() || !child->getComponent<HitPoint>()) continue;
        if (auto* zone = child->getComponent<physics::Collider>()) physics.ignoreCollision(*sphere, *zone);
    }
}

void HitPoint::alertNeighbours() {
    auto* sphere = object().getComponent<physics::SphereCollider>();
    if (!sphere || !sphere->enabled()) return;
    const engine::Vec3 scale = glm::abs(transform().lossyScale());
    const float radius = std::abs(sphere->radius) * std::max({scale.x, scale.y, scale.z});
    inside_.clear();
    physics::overlapSphere(engine(), transform().transformPoint(sphere->center), radius, physics::kAllLayers,
                           inside_, true);
    // What is already inside the sphere is met as if it had just entered.
    for (physics::Collider* c : inside_)
        if (&c->object() != &object()) onTriggerEnter(*c);
}

void HitPoint::onTriggerEnter(physics::Collider& other) {
    // Without the owner's permission any entry arms alerting too (see armWithSphere).
    if (!canAllowAlert) canAlertOthers = true;
    engine::SceneObject& o = other.object();
    if (canDetectPlayer && o.compareTag("Player")) {
        if (_Parent && !_Parent->statusAlert()) _Parent->CanAlert(true);
        return;
    }
    if (!_Parent || !_Parent->statusAlert() || !canAlertOthers || !o.compareTag("NPC")) return;
    auto* neighbour = o.getComponent<HitPoint>();
    if (neighbour && neighbour->_Parent && !neighbour->_Parent->statusAlert())
        neighbour->_Parent->CanAlert(true);
}

void registerHitPoint() {
    engine::registerType<HitPoint>("HitPoint")
        .field("canDetectPlayer", &HitPoint::canDetectPlayer)
        .field("canAllowAlert", &HitPoint::canAllowAlert)
        .field("canAlertOthers", &HitPoint::canAlertOthers)
        .field("_Parent", &HitPoint::_Parent)
        .field("Damage", &HitPoint::Damage)
        .field("isBombDie", &HitPoint::isBombDie)
        .op("ApplyDamage", static_cast<void (HitPoint::*)(float, bool)>(&HitPoint::ApplyDamage))
        .op("ApplyDamage", static_cast<void (HitPoint::*)(bool)>(&HitPoint::ApplyDamage))
        .op("doDetect", &HitPoint::doDetect)
        .op("alertOthers", &HitPoint::alertOthers);
}
