/*
 * Turns a held button into a planted bomb. StartBombPlanting starts or cancels the hold; update
 * counts it and, once it is long enough, starts TimeOverNowPlantBomb, which throws the bomb, shows
 * it for a moment and finally calls SetBombPositionAndText to switch on the obstacle's own bomb.
 * AnimationEventsReceiver gathers the digits of the code during the hold, and the routine takes a
 * copy of them. Two flags keep the phases apart: isPlant covers the hold, placing_ the routine.
 */
#include "missions/plant_bomb.h"

#include "core/game_controller.h"
#include "missions/bomb_props.h"
#include "missions/planted_bomb_behaviour.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/graphic.h"
#include "ui/ui_controller.h"

namespace {
// Null when the hands are not set or carry no animator; callers test the result and carry on
// without the animation.
anim::Animator* handsAnimator(const engine::Ref<engine::SceneObject>& hands) {
    return hands ? hands->getComponent<anim::Animator>() : nullptr;
}
} // namespace

void PlantBomb::awake() {
    if (animatedBombWitghHands) engine().prepare(*animatedBombWitghHands);
}

void PlantBomb::update() {
    if (!isPlant) return;
    // The time is tested before it is added to, so the routine starts one frame after the hold is
    // complete. With requiredTime 5, the frame that brings currentTime to 5.01 still fills the
    // bar; the next one clears isPlant, so that the routine starts once per hold, and leaves.
    if (currentTime > requiredTime) {
        isPlant = false;
        startRoutine(TimeOverNowPlantBomb(), "TimeOverNowPlantBomb");
        return;
    }
    currentTime += static_cast<float>(engine().time().dt());
    if (ui) ui->FillBombTimer(requiredTime, currentTime, currentTime);
}

void PlantBomb::StartBombPlanting(bool isStartPlant, engine::Ref<engine::SceneObject> triggerObj) {
    // The bomb being placed is the only one: a second press before the view switches back plants nothing.
    if (placing_) return;
    // Starting and stopping the hold both pass here and both reset it: a release after 3 of 5
    // seconds leaves isPlant false, currentTime 0 and no digits. The guard above also protects
    // bombTriggerObj, which a running routine still needs at its end.
    currentTime = 0.0f;
    isPlant = isStartPlant;
    requiredTime = bombPlantTime;
    if (auto* a = handsAnimator(animatedBombWitghHands)) a->setBool("startBombPlant", isStartPlant);
    if (eventsReceiver) eventsReceiver->EmptyString();
    bombTriggerObj = triggerObj;
}

void PlantBomb::EnableBombScenerio(bool isEnable) {
    if (animatedBombWitghHands) {
        if (fpsPlayer) animatedBombWitghHands->transform().setPosition(fpsPlayer->transform().position());
        animatedBombWitghHands->setActive(isEnable);
    }
    // The player and the listed objects get the opposite of the hands' state, so a call with false
    // undoes one with true.
    if (fpsPlayer) fpsPlayer->setActive(!isEnable);
    for (const auto& o : fpsStuffToBeDisable)
        if (o) o->setActive(!isEnable);
}

engine::Routine PlantBomb::TimeOverNowPlantBomb() {
    placing_ = true;
    if (bombTriggerObj) bombTriggerObj->setActive(false);
    // From here on the code is this copy, so the thrown bomb and the obstacle's bomb show the same
    // digits even if a late key press still adds one to the receiver's string.
    plantedBombDigits = eventsReceiver ? eventsReceiver->GetBombDigits() : std::string();
    co_await engine::waitForSeconds(kThrowDelay);

    auto* hands = handsAnimator(animatedBombWitghHands);
    if (hands) hands->setTrigger("throwBomb");
    if (BombwithInAnimatedHands) BombwithInAnimatedHands->setActive(false);
    if (ui) ui->EnableBombFiller(false);
    if (hands) hands->setBool("startBombPlant", false);
    if (justBomb) {
        if (magicBomb) justBomb->transform().setPosition(magicBomb->transform().position());
        justBomb->setActive(true);
    }
    if (justBombText) justBombText->text = plantedBombDigits;
    co_await engine::waitForSeconds(kShowPlaced);

    if (ui) ui->EnableBombHands(false);
    if (gc) gc->ShowBombPlantedUi();
    co_await engine::waitForSeconds(kBackToWeapon);

    // Reached 0.1 + 1.0 + 1.5 = 2.6 seconds of waiting after the routine began. The hands get
    // their bomb back for the next planting, and the free model gives way to the obstacle's bomb.
    // placing_ drops last, because SetBombPositionAndText still reads bombTriggerObj and
    // plantedBombDigits.
    if (BombwithInAnimatedHands) BombwithInAnimatedHands->setActive(true);
    if (justBomb) justBomb->setActive(false);
    SetBombPositionAndText();
    placing_ = false;
}

void PlantBomb::SetBombPositionAndText() {
    if (!bombTriggerObj) return;
    // A spot without its own obstacle reuses the last one, as the level designer may share it.
    if (auto* spot = bombTriggerObj->getComponent<TriggerObjectBehaviour>(); spot && spot->hurdleBehaviour)
        hurdleBehaviour = spot->hurdleBehaviour;
    if (!hurdleBehaviour) {
        engine().log().info("no script found on the parent of trigger");
        return;
    }
    engine::SceneObject* bomb = hurdleBehaviour->bomb.get();
    if (!bomb) return;
    bomb->setActive(true); // beeps and registers itself with the game controller
    plantedBomb = bomb->getComponent<PlantedBombBehaviour>();
    // Needed at each planting, since the bomb clears its display whenever it is disabled.
    if (plantedBomb) plantedBomb->SetString(plantedBombDigits);
}

void AnimationEventsReceiver::prepare() {
    audio::preload(buttonPressSound);
}

void AnimationEventsReceiver::BombButtonPress() {
    number = engine().random().range(0, 10);
    // Digits are joined as text, so a leading zero survives: presses giving 0, 4 and 7 make "047".
    numberString += std::to_string(number);
    if (showDigit) showDigit->text = numberString;
    if (audioSource && buttonPressSound) audioSource->playOneShot(buttonPressSound);
}

void AnimationEventsReceiver::EmptyString() {
    numberString.clear();
    if (showDigit) showDigit->text.clear();
}

void registerPlantBomb() {
    engine::registerType<PlantBomb>("PlantBomb")
        .field("bombPlantTime", &PlantBomb::bombPlantTime)
        .field("currentTime", &PlantBomb::currentTime)
        .field("requiredTime", &PlantBomb::requiredTime)
        .field("isPlant", &PlantBomb::isPlant)
        .field("animatedBombWitghHands", &PlantBomb::animatedBombWitghHands)
        .field("BombwithInAnimatedHands", &PlantBomb::BombwithInAnimatedHands)
        .field("magicBomb", &PlantBomb::magicBomb)
        .field("fpsPlayer", &PlantBomb::fpsPlayer)
        .field("justBomb", &PlantBomb::justBomb)
        .field("justBombText", &PlantBomb::justBombText)
        .field("plantedBomb", &PlantBomb::plantedBomb)
        .field("fpsStuffToBeDisable", &PlantBomb::fpsStuffToBeDisable)
        .field("ui", &PlantBomb::ui)
        .field("gc", &PlantBomb::gc)
        .field("eventsReceiver", &PlantBomb::eventsReceiver)
        .field("plantedBombDigits", &PlantBomb::plantedBombDigits)
        .field("bombTriggerObj", &PlantBomb::bombTriggerObj)
        .field("hurdleBehaviour", &PlantBomb::hurdleBehaviour)
        .op("StartBombPlanting", &PlantBomb::StartBombPlanting)
        .op("EnableBombScenerio", &PlantBomb::EnableBombScenerio)
        .op("SetBombPositionAndText", &PlantBomb::SetBombPositionAndText)
        .op("TimeOverNowPlantBomb", &PlantBomb::TimeOverNowPlantBomb);
    engine::registerType<AnimationEventsReceiver>("AnimationEventsReceiver")
        .field("buttonPressSound", &AnimationEventsReceiver::buttonPressSound)
        .field("audioSource", &AnimationEventsReceiver::audioSource)
        .field("showDigit", &AnimationEventsReceiver::showDigit)
        .field("number", &AnimationEventsReceiver::number)
        .field("numberString", &AnimationEventsReceiver::numberString)
        .op("BombButtonPress", &AnimationEventsReceiver::BombButtonPress)
        .op("GetBombDigits", &AnimationEventsReceiver::GetBombDigits)
        .op("EmptyString", &AnimationEventsReceiver::EmptyString);
}
