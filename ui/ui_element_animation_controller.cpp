/*
 * Slides a UI element to a target position after a delay, with an optional spin. Enabling the
 * component places the element at its start and schedules animateElement by name, which then
 * starts the move and the turn side by side.
 */
#include "ui/ui_element_animation_controller.h"

#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect.h"

namespace {
// Three full turns of 360 degrees in the negative direction; over 12 seconds that is 90 degrees a
// second.
constexpr float kTurnDegrees = -1080.0f;
constexpr float kTurnSeconds = 12.0f;
} // namespace

void UIElementAnimationController::onEnable() {
    if (auto* rect = object().getComponent<ui::Rect>()) rect->anchoredPosition = {startPos.x, startPos.y};
    // Cancelling first leaves a single pending start if the component is enabled again within
    // startWait.
    cancelScheduled("animateElement");
    schedule("animateElement", startWait);
}

void UIElementAnimationController::animateElement() {
    tween::moveAnchored(engine(), object(), {moveToPos.x, moveToPos.y}, speed, tween::Options::fromKind(type));
    if (isRotate) tween::rotateBy(engine(), object(), {0.0f, 0.0f, kTurnDegrees}, kTurnSeconds, tween::Ease::Linear);
}

void registerUIElementAnimationController() {
    engine::registerType<UIElementAnimationController>("UIElementAnimationController")
        .field("startPos", &UIElementAnimationController::startPos)
        .field("moveToPos", &UIElementAnimationController::moveToPos)
        .field("speed", &UIElementAnimationController::speed)
        .field("startWait", &UIElementAnimationController::startWait)
        .field("type", &UIElementAnimationController::type)
        .field("isRotate", &UIElementAnimationController::isRotate)
        .field("rotateSpeed", &UIElementAnimationController::rotateSpeed)
        .op("animateElement", &UIElementAnimationController::animateElement);
}
