// A hit zone of a patrol soldier (its head, body or legs collider, named by the collider's tag), and on
// the soldier's separate detector object the trigger sphere with which it notices the player and alerts
// its neighbours.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

class ShipEnemy;

class HitPoint : public engine::Component {
public:
    bool canDetectPlayer = false;   // the detector sphere reacts to the player
    bool canAllowAlert = false;     // the owner's canAlertOther, given by doDetect
    bool canAlertOthers = false;    // an alerted owner alerts neighbours that touch the sphere
    engine::Ref<ShipEnemy> _Parent; // the soldier this zone belongs to
    float Damage = 25.0f;           // what a head zone deals to its owner per hit
    bool isBombDie = false;         // set by the bomb blast: the zone ignores any further damage

    // A hit on the zone: the head passes its own Damage, other zones the weapon's.
    void ApplyDamage(float weaponDamage, bool isGrenade);
    // Passes the zone's own Damage to its owner.
    void ApplyDamage(bool isGrenade);
    // Detector set-up: sphere radius, whether it reacts to the player (and is on at all), the owner's
    // alerting setting.
    void doDetect(float radius, bool value, bool alertOthers);
    void alertOthers(bool value);
    // An owner just alerted: neighbours already inside the detector sphere hear it now (the sphere
    // itself reports each entry once per stay).
    void alertNeighbours();

    void prepare() override { inside_.reserve(kInsideRoom); } // its soldier waits switched off
    void onEnable() override;
    void onTriggerEnter(physics::Collider& other) override;

private:
    void armWithSphere();

    static constexpr std::size_t kInsideRoom = 32;
    std::vector<physics::Collider*> inside_; // scratch for alertNeighbours
};

void registerHitPoint();
