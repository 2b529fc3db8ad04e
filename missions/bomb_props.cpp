#include "missions/bomb_props.h"

#include "core/game_controller.h"
#include "core/level_controller.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"

void HurdleBehaviour::onEnable() {
    if (bomb) bomb->setActive(false);
}

void TriggerObjectBehaviour::onTriggerEnter(physics::Collider& other) {
    if (isActiveAndEnabled() && other.object().compareTag("Player") && GameController::instance)
        GameController::instance->ShowNewBombButton(true, &object());
}

void TriggerObjectBehaviour::onTriggerExit(physics::Collider& other) {
    // A spot switched off by the plant itself does not hide the button: the flow has moved on.
    if (isActiveAndEnabled() && other.object().compareTag("Player") && GameController::instance)
        GameController::instance->ShowNewBombButton(false, nullptr);
}

void BombCollisionController::onCollisionEnter(const physics::Collision& c) {
    if (c.object) touched(*c.object);
}

void BombCollisionController::onTriggerEnter(physics::Collider& other) {
    touched(other.object());
}

void BombCollisionController::touched(engine::SceneObject& by) {
    // Once picked up the object is gone; a second contact reported in the same step changes nothing.
    if (!isActiveAndEnabled() || !by.compareTag("Player")) return;
    if (engine::SceneObject* parent = object().parent())
        if (auto* level = parent->getComponent<LevelController>()) level->pickupBomb();
    object().setActive(false);
}

void registerBombProps() {
    engine::registerType<HurdleBehaviour>("HurdleBehaviour").field("bomb", &HurdleBehaviour::bomb);
    engine::registerType<TriggerObjectBehaviour>("TriggerObjectBehaviour")
        .field("hurdleBehaviour", &TriggerObjectBehaviour::hurdleBehaviour);
    engine::registerType<BombCollisionController>("BombCollisionController");
}
