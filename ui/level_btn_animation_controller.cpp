#include "ui/level_btn_animation_controller.h"

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/graphic.h"

void LevelBtnAnimationController::onEnable() {
    // Deactivation stops the routine; each showing starts a fresh one from the current opacity.
    startRoutine(pulse(), "pulse");
}

engine::Routine LevelBtnAnimationController::pulse() {
    float target = kLowAlpha;
    for (;;) {
        auto* image = object().getComponent<ui::Image>();
        if (!image) co_return;
        image->color.a = engine::moveTowards(image->color.a, target, kAlphaPerSecond * engine().time().dt());
        // Each leg runs until the value is met exactly, then the other one starts.
        if (image->color.a == target) target = target == kLowAlpha ? kHighAlpha : kLowAlpha;
        co_await engine::nextFrame();
    }
}

void registerLevelBtnAnimationController() {
    engine::registerType<LevelBtnAnimationController>("LevelBtnAnimationController");
}
