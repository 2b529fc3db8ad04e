/*
 * Runs a placed bomb from its first beep to its blast. Enabling the object starts the slow beep
 * and hands the bomb to the game controller; BlastBomb then reports to the level, shakes the
 * camera, shows the effect, clears the obstacles through OpenPath and switches the object off
 * again. The object is deactivated, not destroyed, so it can be enabled for another round. The
 * level, camera and game controller are reached through their shared instances, and a step whose
 * instance is absent is skipped.
 */
#include "missions/planted_bomb_behaviour.h"

#include <vector>

#include "core/game_controller.h"
#include "core/level_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/pool.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/ui/graphic.h"
#include "ui/camera_effects.h"

void PlantedBombBehaviour::onEnable() {
    PlayBeepSound(false);
    // There is one slot for the current bomb, so the bomb enabled last holds it.
    if (GameController::instance) GameController::instance->plantedBombBehaviour = this;
}

void PlantedBombBehaviour::prepare() {
    // The bomb waits switched off in its level: its blast is built and its beeps rendered meanwhile.
    if (blastEffect) engine::Pools::of(engine()).reserve(blastEffect, 1, object().scene());
    audio::preload(beepSound);
    audio::preload(fastBeepSound);
    // Room set aside in advance, not a limit on the hits; clear() in OpenPath keeps the capacity
    // for the blast.
    near_.reserve(64);
}

void PlantedBombBehaviour::onDisable() {
    if (showDigit) showDigit->text.clear();
}

void PlantedBombBehaviour::PlayBeepSound(bool isFastBeep) {
    if (!audioSource) return;
    // Both beeps share one looping source, so choosing one replaces the other.
    audioSource->clip = isFastBeep ? fastBeepSound : beepSound;
    audioSource->loop = true;
    audioSource->play();
}

void PlantedBombBehaviour::BlastBomb() {
    if (LevelController::instance) LevelController::instance->UpdateBombPlantedStatus();
    if (ShakeCamera::instance) ShakeCamera::instance->ShakeCameraMine(shakeCameraAmount, shakeCameraTime);
    if (blastEffect) engine::Pools::of(engine()).take(blastEffect, transform().position(), engine::kIdentity);
    OpenPath();
    if (GameController::instance) GameController::instance->CheckForPlayer(transform().position());
    // Comes last because disabling the object runs onDisable, which wipes the code display; the
    // steps above work while the bomb is still active.
    object().setActive(false);
}

void PlantedBombBehaviour::OpenPath() {
    near_.clear();
    // The mask ~0u lets in all layers, so the tag alone decides what is opened. The sphere tests
    // colliders, not centres: with radius 5, a hurdle centred 6 units away whose collider reaches
    // 2 units towards the bomb is hit, as 4 is less than 5.
    physics::overlapSphere(engine(), transform().position(), sphereRadiusForBlast, ~0u, near_, true);
    for (physics::Collider* c : near_)
        if (c && c->object().compareTag("Hurdle")) c->object().setActive(false);
}

void PlantedBombBehaviour::PlantBomd(engine::Vec3 bombPosition) {
    // Enabling before moving does no harm here, as onEnable does not read the position.
    object().setActive(true);
    transform().setPosition(bombPosition);
}

void PlantedBombBehaviour::SetString(std::string bombDigits) {
    if (showDigit) showDigit->text = std::move(bombDigits);
}

void registerPlantedBombBehaviour() {
    engine::registerType<PlantedBombBehaviour>("PlantedBombBehaviour")
        .field("bombExplosionTime", &PlantedBombBehaviour::bombExplosionTime)
        .field("isStartBombTime", &PlantedBombBehaviour::isStartBombTime)
        .field("blastEffect", &PlantedBombBehaviour::blastEffect)
        .field("showDigit", &PlantedBombBehaviour::showDigit)
        .field("numberString", &PlantedBombBehaviour::numberString)
        .field("audioSource", &PlantedBombBehaviour::audioSource)
        .field("beepSound", &PlantedBombBehaviour::beepSound)
        .field("fastBeepSound", &PlantedBombBehaviour::fastBeepSound)
        .field("shakeCameraAmount", &PlantedBombBehaviour::shakeCameraAmount)
        .field("shakeCameraTime", &PlantedBombBehaviour::shakeCameraTime)
        .field("sphereRadiusForBlast", &PlantedBombBehaviour::sphereRadiusForBlast)
        .field("sphereRadiusForDetection", &PlantedBombBehaviour::sphereRadiusForDetection)
        .op("PlayBeepSound", &PlantedBombBehaviour::PlayBeepSound)
        .op("BlastBomb", &PlantedBombBehaviour::BlastBomb)
        .op("OpenPath", &PlantedBombBehaviour::OpenPath)
        .op("PlantBomd", &PlantedBombBehaviour::PlantBomd)
        .op("SetString", &PlantedBombBehaviour::SetString);
}
