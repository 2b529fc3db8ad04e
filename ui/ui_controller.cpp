// UIController: enable steps, the HUD values, the throwable buttons, automatic aim, the bomb buttons and
// the bomb-in-hands switch, hint and timer, pause and settings. The flow screens are in
// ui_controller_screens.cpp; the registration closes this file.
#include "ui/ui_controller.h"

#include <vector>

#include "core/game_controller.h"
#include "core/game_prefs.h"
#include "core/globals.h"
#include "core/level_controller.h"
#include "core/pref_keys.h"
#include "missions/plant_bomb.h"
#include "missions/player_trigger_controller.h"
#include "missions/timer_controller.h"
#include "platform/ui/canvas.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/kit/input_state.h"
#include "platform/kit/look_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "services/ads_manager.h"
#include "ui/hud_format.h"
#include "ui/hud_widgets.h"

using hud::setNumber;
using hud::setShown;

// ---- Enable ----

void UIController::onEnable() {
    // The click comes first and the counter second on the component's own object.
    std::vector<audio::AudioSource*> sources;
    object().getComponents<audio::AudioSource>(sources);
    // With fewer sources on the object, the reference assigned beforehand stays in place.
    if (sources.size() > 0) btnClick = sources[0];
    if (sources.size() > 1) counterSound = sources[1];

    SetSliderValue();

    if (autoAimBtn && !autoAimListenerAdded_) {
        // Added once: a second listener would make every press toggle twice.
        engine::Ref<UIController> self(this);
        // The listener holds a reference instead of a bare pointer, so a press that arrives after
        // the controller has gone does nothing.
        autoAimBtn->addClickListener([self] {
            if (self) self->AutoAimPress();
        });
        // onDisable leaves both the listener and this flag alone, so disabling and enabling again
        // keeps exactly one listener.
        autoAimListenerAdded_ = true;
    }

    prefs::Store& store = storeOf(engine());
    // Both stocks are read from the store on every enable, with a missing key counting as 0, so
    // the counters follow changes stored while the HUD was off.
    shieldVal = store.getInt(keys::ShieldPurchased, 0);
    setNumber(shieldCount, shieldVal);
    mediVal = store.getInt(keys::Medical, 0);
    setNumber(mediCount, mediVal);
    showStock(medKitBtn.get(), mediVal);

    isContinueGame = false;
    if (timerObj) engine().prepare(*timerObj); // shown in play

    if (AdsManager::Instance) {
        AdsManager& ads = *AdsManager::Instance;
        ads.CanvasObj = &object();
        engine::Ref<UIController> self(this);
        // The returned id is needed to unsubscribe in onDisable. Without that pairing each enable
        // would add another callback and one video result would be handled several times.
        videoSubscription_ =
            ads.OnRewardedVideoCallBack.add([self](RewardVideoResults r, RewardType t, int v) {
                if (self) self->WatchVideoCallBack(r, t, v);
            });
        // Kept next to the id because the id belongs to this manager; AdsManager::Instance may
        // refer to another one by the time onDisable runs.
        subscribedAds_ = &ads;
    }
}

void UIController::onDisable() {
    // An id of 0 means not subscribed. The manager is tested as well, since it may have gone
    // before this controller.
    if (videoSubscription_ != 0 && subscribedAds_)
        subscribedAds_->OnRewardedVideoCallBack.remove(videoSubscription_);
    // Clearing both makes a second disable without an enable in between harmless to the
    // subscription list.
    videoSubscription_ = 0;
    subscribedAds_.reset();
}

// ---- HUD values ----

void UIController::updateAmmoInfo(int bulletsLeft, int totalBullets) {
    if (ammoText) hud::assignRatio(ammoText->text, bulletsLeft, totalBullets);
    // The fill is worked out from the same two numbers as the text, so the picture and the figures
    // change together.
    if (ammoFillImage) ammoFillImage->setFillAmount(hud::ammoFill(bulletsLeft, totalBullets));
}

void UIController::updateHealth(int health) {
    setNumber(HPText, health);
}
void UIController::UpdateShieldValue(int val) {
    setNumber(shieldValue, val);
}
void UIController::updateGrenadeCounter(int val) {
    setNumber(grenadeCountText, val);
    // Dims the button at zero and restores it as soon as the count is positive again.
    showStock(grenadeBtn.get(), val);
}
void UIController::updateFlashCounter(int val) {
    setNumber(flashbangCountText, val);
    showStock(flashbangBtn.get(), val);
}

// kind counts from 1 in the order of the array: 1 highlights the grenade counter, 2 the flash-bang
// counter, and another value such as 0 gives both their own colour back.
void UIController::showArmedThrowable(int kind) {
    ui::Image* counters[2] = {grenadeCounter.get(), flashCounter.get()};
    for (int i = 0; i < 2; ++i) {
        ui::Image* image = counters[i];
        if (!image) continue;
        // The original colour is taken once, before the first tint. Taking it on each call would
        // sooner or later store the highlight as the original, and the counter would stay orange.
        if (!counterColourKept_[i]) {
            counterColour_[i] = image->color;
            counterColourKept_[i] = true;
        }
        // With kind 2, index 0 fails the test (2 is not 1) and gets its kept colour, while index 1
        // passes and turns orange.
        image->color = kind == i + 1 ? engine::Color{0.78f, 0.52f, 0.12f, 0.95f} : counterColour_[i];
    }
}

void UIController::setAmmoShown(bool shown) {
    setShown(ammoPanel, shown);
}

// Dims through a CanvasGroup, which fades the button together with its children, and adds the
// group when the button lacks one. The parameter is a plain pointer, so callers may pass an unset
// reference as null.
void UIController::showStock(engine::SceneObject* button, int count) {
    if (!button) return;
    auto* group = button->getComponent<ui::CanvasGroup>();
    if (!group) group = &button->addComponent<ui::CanvasGroup>();
    group->alpha = count > 0 ? 1.0f : 0.4f; // still pressable: an empty kit button opens the store
}

void UIController::showGrenadeBtns() {
    setShown(grenadeBtn, true);
    setShown(flashbangBtn, true);
}

void UIController::hideGrenadeBtns() {
    setShown(grenadeBtn, false);
    setShown(flashbangBtn, false);
}

void UIController::setUpHUdButton() {
    // Levels other than 5 show both throwable buttons and skip the lesson.
    if (Globals::currentLevelNumber != 5) {
        showGrenadeBtns();
        return;
    }
    // Level 5 is first played without throwables; a retry teaches the flash-bang it now starts with.
    if (storeOf(engine()).getInt(keys::IsLevel5FailedOnce, 0) == 1) {
        // Hides the HUD behind the popup. The grenade button is then hidden in its own right, so
        // it stays away when gotFlashBangInstructions brings the HUD back.
        showFlashBangInstructions();
        setShown(grenadeBtn, false);
    } else {
        hideGrenadeBtns();
    }
}

// Opens the lesson in place of the HUD and joystick; gotFlashBangInstructions is its counterpart
// and must follow to give the controls back.
void UIController::showFlashBangInstructions() {
    setShown(hudParent, false);
    setShown(joystickParent, false);
    setShown(flashBangInstructionPopup, true);
}

void UIController::gotFlashBangInstructions() {
    setShown(hudParent, true);
    setShown(joystickParent, true);
    setShown(flashBangInstructionPopup, false);
    // The flash-bang button gets its own call because hideGrenadeBtns may have switched it off
    // earlier; the grenade button is left as it is.
    setShown(flashbangBtn, true);
}

// Flips the flag first and then passes the new state on. Without an input control the flag still
// changes, so the two agree only while inputControl is set.
void UIController::AutoAimPress() {
    isAutoAim = !isAutoAim;
    if (inputControl) inputControl->WeaponOperateState(isAutoAim);
}

// ---- Bomb buttons and the bomb in hands ----

namespace {
// Changes whether the button reacts, not whether it is seen. An unset object or one without a
// Button component is left alone.
void setButtonInteractable(const engine::Ref<engine::SceneObject>& obj, bool on) {
    if (!obj) return;
    if (auto* b = obj->getComponent<ui::Button>()) b->interactable = on;
}
} // namespace

// The button appears but cannot be pressed until enableBombBtn is called. Calling this again locks
// it again, so the order is show first, then enable.
void UIController::showBombBtn() {
    setShown(bombBtn, true);
    setButtonInteractable(bombBtn, false);
}

void UIController::enableBombBtn() {
    setButtonInteractable(bombBtn, true);
}
void UIController::hideBombBtn() {
    setShown(bombBtn, false);
}

void UIController::ShowNewBombButton(bool isShow, engine::Ref<engine::SceneObject> bombTriggerObject) {
    setShown(newBombButton, isShow);
    // Stored on hiding too, so a hide call with an empty reference also forgets the trigger.
    // StartBombPlant later sends this object's path.
    bombTrigger = bombTriggerObject;
}

// Switches between the normal HUD and the bomb in hands. The routine begins with a wait, so the
// joystick and the button are already hidden here before the switch takes place behind the cover.
void UIController::EnableBombHands(bool isEnable) {
    startRoutine(WaitForPress(isEnable), "WaitForPress");
    // Putting the bomb away keeps the joystick hidden until the fade has covered the switch.
    if (isEnable) setShown(joystickParent, false);
    // Only the button goes; bombTrigger is kept, because StartBombPlant still needs it once the
    // bomb is in hand.
    setShown(newBombButton, false);
}

// Raises the cover, switches the controls behind it, then lowers it again. The waits are fixed
// times and do not ask the fades whether they have finished, so a change of fade speed has to be
// matched in the kFade constants.
engine::Routine UIController::WaitForPress(bool isEnable) {
    co_await engine::waitForSeconds(kFadeStartDelay);
    // The cover's parent is switched on as well, since a child of an inactive object would not be
    // seen.
    engine::SceneObject* fadeRoot = fadeIn ? fadeIn->parent() : nullptr;
    if (fadeRoot) fadeRoot->setActive(true);
    setShown(fadeIn, true);
    co_await engine::waitForSeconds(kFadeInSeconds);

    // Held back until the fade-in time has passed, so the player does not see the change. The
    // method is called by name, so renaming it on the game controller must include this string.
    if (gc) hud::callByName(*gc, "EnableBombSituation", engine::json::Value::boolean(isEnable));
    // The normal HUD and joystick are the exact opposite of the bomb HUD: true leaves only bombHUD
    // on, false brings the other two back.
    setShown(hudParent, !isEnable);
    setShown(bombHUD, isEnable);
    setShown(joystickParent, !isEnable);
    co_await engine::waitForSeconds(kBehindCoverSeconds);

    // Both covers change between the same two waits, so no frame is drawn with neither of them
    // shown.
    setShown(fadeOut, true);
    setShown(fadeIn, false);
    co_await engine::waitForSeconds(kFadeOutSeconds);

    setShown(fadeOut, false);
    setShown(fadeIn, false);
    // Looked up again because fadeIn may have gone during the waits, which would leave the earlier
    // pointer dangling.
    fadeRoot = fadeIn ? fadeIn->parent() : nullptr;
    if (fadeRoot) fadeRoot->setActive(false);
}

void UIController::StartBombPlant(bool isPress) {
    if (plantBomb) {
        // The trigger travels as its scene path, or as JSON null when none is set, because a call
        // by name takes JSON arguments.
        engine::json::Value trigger =
            bombTrigger ? engine::json::Value::string(bombTrigger->path()) : engine::json::Value::null();
        hud::callByName(*plantBomb, "StartBombPlanting", engine::json::Value::boolean(isPress),
                        std::move(trigger));
    }
    // The dial follows isPress even when plantBomb is unset, so a call with false always takes it
    // off the screen.
    EnableBombFiller(isPress);
}

void UIController::EnableBombFiller(bool isEnable) {
    if (bombTimer) bombTimer->object().setActive(isEnable);
}

void UIController::FillBombTimer(float totalTime, float currentTime, float timeToShow) {
    // The share of time passed: 3 of 4 seconds fills 0.75 of the dial. A total of 0 gives an empty
    // dial instead of a division by zero.
    if (bombTimer) bombTimer->setFillAmount(totalTime != 0.0f ? currentTime / totalTime : 0.0f);
    // The clock text has its own value, so it can count down while the dial fills up.
    if (bombTimeText) hud::bombClockText(bombTimeText->text, timeToShow);
}

// ---- Hint and timer ----

void UIController::showHintAndTimer() {
    // Puts the hint menu and the timer on screen in place of the HUD.
    setShown(hintMenuParent, true);
    setShown(hudParent, false);
    // The game controller's own level is preferred; the global instance serves when gc or its
    // level is unset.
    LevelController* level = gc && gc->level ? gc->level.get() : LevelController::instance.get();
    bool special = false;
    // A missing level, activation trigger or component leaves special false, so the ordinary case,
    // with the joystick hidden, is the default.
    if (level && level->activationTrigger)
        if (auto* t = level->activationTrigger->getComponent<PlayerTriggerController>())
            special = t->isSpecialTrigger;
    // For a special trigger the joystick is not touched, so it keeps whatever state it had.
    if (!special) setShown(joystickParent, false);
    setShown(timerObj, true);
}

void UIController::showBombTimer() {
    if (timerObj) {
        // The timer is configured before its object is shown below, so it appears with the bomb's
        // settings already in place.
        if (auto* timer = timerObj->getComponent<TimerController>()) {
            timer->detonateBomb = true;
            // Without a game controller the timer keeps the total time it already has.
            if (gc) timer->totalTime = gc->bombExplodeTime;
            timer->addtionalText = " to move away from the dead circle";
        }
    }
    setShown(timerObj, true);
}

void UIController::showHintDetails(std::string hintText) {
    if (hintDetailText) hintDetailText->text = std::move(hintText);
    // The hint text takes the place of the button that opened it; nothing here brings the button
    // back.
    setShown(hintBtnObj, false);
    setShown(hintDeatilObj, true);
}

// ---- Pause and settings ----

void UIController::showPauseMenu() {
    setShown(hudParent, false);
    setShown(joystickParent, false);
    // The slider is set without notifying, so opening the menu does not run the change handler and
    // write to the store. A missing key puts it in the middle, at 0.5.
    if (sensitivityslider)
        sensitivityslider->setValueWithoutNotify(storeOf(engine()).getFloat(keys::Sensitivity, 0.5f));
    // Brings the icon and the volume in line with the stored setting before the menu is seen.
    setUpSound();
    setShown(pauseMenuParent, true);
}

// Undoes showPauseMenu, showing the HUD and joystick regardless of whether they were visible
// before the pause.
void UIController::hidePauseMenu() {
    setShown(hudParent, true);
    setShown(joystickParent, true);
    setShown(pauseMenuParent, false);
}

void UIController::SetSliderValue() {
    // Showing the stored value is no change by the player: the slider handler would overwrite
    // "Sensitivity" with the slider key.
    if (sensitivityslider)
        sensitivityslider->setValueWithoutNotify(storeOf(engine()).getFloat(keys::MySliderValue, 0.5f));
}

void UIController::setUpSound() {
    // Sound is on unless the player has turned it off: a missing key counts as 1, and a stored
    // value other than 1 means off.
    const bool on = storeOf(engine()).getInt(keys::Sound, 1) == 1;
    // Acts on the listener, so one value mutes or restores the sound as a whole.
    audio::Audio::of(engine()).setListenerVolume(on ? 1.0f : 0.0f);
    if (soundsImg) {
        soundsImg->sprite = on ? soundsOn : soundsOff;
        // The two sprites may differ in size, so the image is fitted again after each swap.
        soundsImg->setNativeSize();
    }
}

void UIController::soundsBtnOnClick() {
    prefs::Store& store = storeOf(engine());
    // A stored 1 becomes 0 and another value becomes 1. The write comes before setUpSound, which
    // reads the setting back from the store.
    store.setInt(keys::Sound, store.getInt(keys::Sound, 1) == 1 ? 0 : 1);
    setUpSound();
}

void UIController::sensitivitySliderOnClick() {
    if (!sensitivityslider) return;
    prefs::Store& store = storeOf(engine());
    // Both keys get the same value because the two readers differ: showPauseMenu loads
    // Sensitivity, SetSliderValue loads MySliderValue. Writing only one would make the slider jump
    // between them.
    store.setFloat(keys::Sensitivity, sensitivityslider->value);
    store.setFloat(keys::MySliderValue, sensitivityslider->value);
    // Comes last, so the look controller reads the value that has just been stored.
    if (smoothMouseLook) smoothMouseLook->ReadSensitivity();
}

// ---- Shared helpers ----

void UIController::playClick() {
    if (btnClick) btnClick->play();
}

// ---- Registration ----

void registerUIController() {
    // The strings are the names under which fields and methods are found at run time, separate
    // from the C++ identifiers. Spellings such as hintDeatilObj or healtBonusRow are therefore
    // part of the contract: changing one here also means changing whatever refers to it by name.
    engine::registerType<UIController>("UIController")
        .field("hudParent", &UIController::hudParent)
        .field("levelStartParent", &UIController::levelStartParent)
        .field("startMissionBtn", &UIController::startMissionBtn)
        .field("missionCompleteParent", &UIController::missionCompleteParent)
        .field("hpParent", &UIController::hpParent)
        .field("gameOverParent", &UIController::gameOverParent)
        .field("hintMenuParent", &UIController::hintMenuParent)
        .field("hintBtnObj", &UIController::hintBtnObj)
        .field("hintDeatilObj", &UIController::hintDeatilObj)
        .field("hintDetailText", &UIController::hintDetailText)
        .field("missionDetailText", &UIController::missionDetailText)
        .field("levelClearHeading", &UIController::levelClearHeading)
        .field("enemiesKilledRow", &UIController::enemiesKilledRow)
        .field("headShotsRow", &UIController::headShotsRow)
        .field("healtBonusRow", &UIController::healtBonusRow)
        .field("buttonParent", &UIController::buttonParent)
        .field("totalRewardParent", &UIController::totalRewardParent)
        .field("totalRewardText", &UIController::totalRewardText)
        .field("enemiesKilledVal", &UIController::enemiesKilledVal)
        .field("headShotsVal", &UIController::headShotsVal)
        .field("healthRemainingVal", &UIController::healthRemainingVal)
        .field("enemiesKilledBonus", &UIController::enemiesKilledBonus)
        .field("headShotsBonus", &UIController::headShotsBonus)
        .field("healthRemainingBonus", &UIController::healthRemainingBonus)
        .field("centerLine", &UIController::centerLine)
        .field("hostageLevelCompleteParent", &UIController::hostageLevelCompleteParent)
        .field("loadingScreen", &UIController::loadingScreen)
        .field("timerObj", &UIController::timerObj)
        .field("flashbangBtn", &UIController::flashbangBtn)
        .field("grenadeBtn", &UIController::grenadeBtn)
        .field("flashBangInstructionPopup", &UIController::flashBangInstructionPopup)
        .field("ammoText", &UIController::ammoText)
        .field("ammoFillImage", &UIController::ammoFillImage)
        .field("HPText", &UIController::HPText)
        .field("grenadeCountText", &UIController::grenadeCountText)
        .field("flashbangCountText", &UIController::flashbangCountText)
        .field("headShotEffect", &UIController::headShotEffect)
        .field("bombBtn", &UIController::bombBtn)
        .field("plantBombCompletedParent", &UIController::plantBombCompletedParent)
        .field("pauseMenuParent", &UIController::pauseMenuParent)
        .field("btnClick", &UIController::btnClick)
        .field("counterSound", &UIController::counterSound)
        .field("totalRewardEarned", &UIController::totalRewardEarned)
        .field("doubleRewardBtn", &UIController::doubleRewardBtn)
        .field("sensitivityslider", &UIController::sensitivityslider)
        .field("gc", &UIController::gc)
        .field("soundsImg", &UIController::soundsImg)
        .field("soundsOn", &UIController::soundsOn)
        .field("soundsOff", &UIController::soundsOff)
        .field("joystickParent", &UIController::joystickParent)
        .field("smoothMouseLook", &UIController::smoothMouseLook)
        .field("inputControl", &UIController::inputControl)
        .field("autoAimBtn", &UIController::autoAimBtn)
        .field("isAutoAim", &UIController::isAutoAim)
        .field("shieldValue", &UIController::shieldValue)
        .field("shieldParent", &UIController::shieldParent)
        .field("shieldCount", &UIController::shieldCount)
        .field("shieldVal", &UIController::shieldVal)
        .field("mediCount", &UIController::mediCount)
        .field("medKitBtn", &UIController::medKitBtn)
        .field("ammoPanel", &UIController::ammoPanel)
        .field("grenadeCounter", &UIController::grenadeCounter)
        .field("flashCounter", &UIController::flashCounter)
        .field("mediVal", &UIController::mediVal)
        .field("mediStore", &UIController::mediStore)
        .field("newBombButton", &UIController::newBombButton)
        .field("bombHUD", &UIController::bombHUD)
        .field("bombTimer", &UIController::bombTimer)
        .field("bombTimeText", &UIController::bombTimeText)
        .field("plantBomb", &UIController::plantBomb)
        .field("fadeIn", &UIController::fadeIn)
        .field("fadeOut", &UIController::fadeOut)
        .field("bombTrigger", &UIController::bombTrigger)
        .field("isContinueGame", &UIController::isContinueGame)
        .field("gameOverShown", &UIController::gameOverShown)
        // Flow screens.
        .op("showLevelStartDetails", &UIController::showLevelStartDetails)
        .op("showHud", &UIController::showHud)
        .op("showMissionCompleteUI", &UIController::showMissionCompleteUI)
        .op("showGameOver", &UIController::showGameOver)
        .op("showHostageLevelComplete", &UIController::showHostageLevelComplete)
        .op("doubleReward", &UIController::doubleReward)
        .op("WatchVideoCallBack", &UIController::WatchVideoCallBack)
        .op("WatchVideoToContinue", &UIController::WatchVideoToContinue)
        .op("playVideoAd", &UIController::playVideoAd)
        .op("loadMainMenu", &UIController::loadMainMenu)
        .op("restartLevel", &UIController::restartLevel)
        // HUD.
        .op("updateAmmoInfo", &UIController::updateAmmoInfo)
        .op("updateHealth", &UIController::updateHealth)
        .op("UpdateShieldValue", &UIController::UpdateShieldValue)
        .op("updateGrenadeCounter", &UIController::updateGrenadeCounter)
        .op("updateFlashCounter", &UIController::updateFlashCounter)
        .op("showGrenadeBtns", &UIController::showGrenadeBtns)
        .op("hideGrenadeBtns", &UIController::hideGrenadeBtns)
        .op("setUpHUdButton", &UIController::setUpHUdButton)
        .op("showFlashBangInstructions", &UIController::showFlashBangInstructions)
        .op("gotFlashBangInstructions", &UIController::gotFlashBangInstructions)
        .op("AutoAimPress", &UIController::AutoAimPress)
        // Bombs.
        .op("showBombBtn", &UIController::showBombBtn)
        .op("enableBombBtn", &UIController::enableBombBtn)
        .op("hideBombBtn", &UIController::hideBombBtn)
        .op("ShowNewBombButton", &UIController::ShowNewBombButton)
        .op("EnableBombHands", &UIController::EnableBombHands)
        .op("WaitForPress", &UIController::WaitForPress)
        .op("StartBombPlant", &UIController::StartBombPlant)
        .op("EnableBombFiller", &UIController::EnableBombFiller)
        .op("FillBombTimer", &UIController::FillBombTimer)
        // Hint, timer, pause and settings.
        .op("showHintAndTimer", &UIController::showHintAndTimer)
        .op("showBombTimer", &UIController::showBombTimer)
        .op("showHintDetails", &UIController::showHintDetails)
        .op("showPauseMenu", &UIController::showPauseMenu)
        .op("hidePauseMenu", &UIController::hidePauseMenu)
        .op("SetSliderValue", &UIController::SetSliderValue)
        .op("setUpSound", &UIController::setUpSound)
        .op("soundsBtnOnClick", &UIController::soundsBtnOnClick)
        .op("sensitivitySliderOnClick", &UIController::sensitivitySliderOnClick)
        // A slider's value-changed binding passes the new value; the handler reads the slider itself.
        .op("sensitivitySliderOnClick", [](UIController& self, float) { self.sensitivitySliderOnClick(); });
}
