// GameController: weapons, throwables, shield, medical kit, hint panel, pause, double reward, banner check
// and the music fades.
#include "core/game_controller.h"

#include <string>
#include <vector>

#include "core/game_prefs.h"
#include "core/globals.h"
#include "core/level_controller.h"
#include "core/moble_input_controller.h"
#include "core/pref_keys.h"
#include "enemies/terrorist_controller.h"
#include "platform/engine/saturating.h"
#include "platform/ads/ads_service.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene_object.h"
#include "platform/kit/input_state.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon_holder.h"
#include "services/ads_manager.h"
#include "ui/ui_controller.h"

namespace {
constexpr float kMusicVolume = 0.4f;   // the mission music's level once faded in
// At this rate a full fade between silence and 0.4 takes 0.8 seconds.
constexpr float kMusicFadeRate = 0.5f; // volume per second of a fade
constexpr int kBannerChecks = 11;      // the banner check stops itself after this many runs

void setShown(const engine::Ref<engine::SceneObject>& panel, bool shown) {
    if (panel) panel->setActive(shown);
}

void setLabel(const engine::Ref<ui::Text>& label, int value) {
    if (label) label->text = std::to_string(value);
}
} // namespace

// ---- Weapons ----

void GameController::SetInitialGun(int idNotIndex) {
    // The number is used as the weapon slot directly, unlike SetHaveWeapon, which shifts its index
    // by one. The slot is marked owned before it becomes the first one, and the ammunition display
    // is refreshed last to match.
    if (!playerWeapons) return;
    playerWeapons->setOwned(idNotIndex, true);
    playerWeapons->firstSlot = idNotIndex;
    showRounds();
}

void GameController::SetHaveWeapon(int index) {
    // Store guns 1, 2, 3 sit in weapon slots 2, 3, 4.
    if (index < 1 || index > 3 || !playerWeapons) return;
    // Store gun 3, for example, marks slot 4 as owned; an index outside 1 to 3 has already been
    // ignored.
    playerWeapons->setOwned(index + 1, true);
}

// Puts any selected grenade away first, then selects the slot one above mainGunIndex: an index of
// 2 selects slot 3. The addition saturates, so an extreme index cannot overflow.
void GameController::selectMainGun() {
    if (input) input->deselectGrenade();
    const int slot = engine::addSaturated(mainGunIndex, 1);
    if (playerWeapons) playerWeapons->selectWeapon(slot, false, false);
    engine().log().info("main gun" + std::to_string(slot));
}

// Passes the button's state on as the kit's next-weapon input. The grenade hold is released on
// both press and release, so a weapon change does not leave a throwable raised.
void GameController::SwitchWeapon(bool isSwitch) {
    if (!playerWeapons || !playerWeapons->input) return;
    playerWeapons->input->selectNextPress = isSwitch;
    playerWeapons->input->grenadeHold = false;
}

// Imitates a short key press: the reload input goes down now and stopReload lets it up 0.2 seconds
// later. Without the second step the input would stay pressed.
void GameController::reloadWeapon() {
    playClick();
    if (playerWeapons && playerWeapons->input) playerWeapons->input->reloadPress = true;
    schedule("stopReload", 0.2);
}

// Looks the weapon holder and its input up again, as either may have gone since the press was
// scheduled.
void GameController::stopReload() {
    if (playerWeapons && playerWeapons->input) playerWeapons->input->reloadPress = false;
}

void GameController::Zoom() {
    if (input) input->zoomBtnOnClick();
}

// ---- Throwables ----

void GameController::selectBomb(int index) {
    // 1 = fragmentation grenade, 2 = flash-bang; nothing to arm without stock.
    if (index != 1 && index != 2) return;
    // Each kind is checked against its own stock, before any state changes, so a refused tap
    // leaves the current selection alone.
    if ((index == 2 && flashCount <= 0) || (index == 1 && grenadeCount <= 0)) return;
    isGrenadeSelected = true;
    // Shared with GameKitHooks, which reads it when something explodes: true suppresses the
    // ordinary explosion effect and blinds enemies instead of wounding them.
    Globals::isFlashSelected = index == 2;
    if (ui) ui->showArmedThrowable(index);
    if (playerWeapons) {
        // The kit counts throwables from 0, so the grenade (1) becomes 0 and the flash-bang (2)
        // becomes 1.
        playerWeapons->setThrowable(index - 1);
        if (playerWeapons->input) playerWeapons->input->grenadeHold = true; // the kit raises it; fire throws
    }
}

void GameController::CustomFlashBang() {
    showFlashEffect();
    // Every terrorist is blinded, however far from the blast.
    std::vector<TerroristController*> terrorists;
    engine().findObjectsOfType(terrorists);
    for (TerroristController* t : terrorists)
        t->MakeEnemyFlash();
    // An empty list must be ruled out first, since the index below is drawn from its size.
    if (music && !flashSound.empty()) {
        const auto& clip = flashSound[static_cast<std::size_t>(
            engine().random().range(0, static_cast<int>(flashSound.size())))];
        music->playOneShot(clip, 1.0f);
    }
}

void GameController::showFlashEffect() {
    // A second flash during a white-out restarts it: the overlay's effect runs each time it is shown.
    if (falseEffectObj && falseEffectObj->activeSelf()) falseEffectObj->setActive(false);
    setShown(falseEffectObj, true);
}

// ---- Shield and medical kit ----

void GameController::GetShield() {
    prefs::Store& store = storeOf(engine());
    // The HUD loaded the stock when it was enabled; without a HUD the store is the stock.
    int stock = ui ? ui->shieldVal : store.getInt(keys::ShieldPurchased, 0);
    // A stock of zero or less switches the shield off and is written back as 0, so a negative
    // count does not linger in the store.
    if (stock <= 0) {
        shieldActivated = false;
        store.setInt(keys::ShieldPurchased, 0);
    } else {
        // The shield is refilled, not added to: with 30 left, using another gives 100, not 130.
        shield_Value = 100;
        if (ui) setShown(ui->shieldParent, true);
        shieldActivated = true;
        stock -= 1;
        // The HUD's count and the stored one are lowered together. Next time the HUD's is read
        // first, so leaving it at the old value would hand the same shield out again.
        if (ui) ui->shieldVal = stock;
        store.setInt(keys::ShieldPurchased, stock);
    }
    if (ui) setLabel(ui->shieldCount, store.getInt(keys::ShieldPurchased, 0));
}

void GameController::GetMedicalKit() {
    prefs::Store& store = storeOf(engine());
    int kits = store.getInt(keys::Medical, 0);
    // With no kit left the medical store opens in place of the joystick; BackToGameFromMediStore
    // swaps them back.
    if (kits <= 0) {
        if (ui) {
            setShown(ui->mediStore, true);
            setShown(ui->joystickParent, false);
        }
        return;
    }
    kit::PlayerBody* body = fpsPlayer ? fpsPlayer->getComponent<kit::PlayerBody>() : nullptr;
    if (!body || body->hitPoints >= 100.0f) return; // at full health the kit is kept
    // The kit's body and the controller each hold a health figure, and both are set. If playerHP
    // were left behind, the next hit would copy the old value back to the body through
    // GameKitHooks::playerDamaged.
    body->hitPoints = 100.0f;
    playerHP = 100;
    kits -= 1;
    if (ui) {
        setLabel(ui->HPText, 100);
        ui->updateHealth(100);
        ui->mediVal = kits;
        setLabel(ui->mediCount, kits);
        ui->showStock(ui->medKitBtn.get(), kits);
    }
    store.setInt(keys::Medical, kits);
}

void GameController::BackToGameFromMediStore() {
    if (!ui) return;
    setShown(ui->mediStore, false);
    setShown(ui->joystickParent, true);
}

// ---- Hint panel ----

void GameController::showHintMenu() {
    if (ui) ui->showHintAndTimer();
    status = false;
}

void GameController::showHintOnClick() {
    playClick();
    setTimeScale(0.0);
    if (ui) ui->showHintDetails(level ? level->hintText : std::string());
}

void GameController::hintGotItOnClick() {
    // Time restarts before the HUD check, so a missing HUD cannot leave the game frozen.
    setTimeScale(1.0);
    if (!ui) return;
    setShown(ui->hintMenuParent, false);
    setShown(ui->hudParent, true);
}

// ---- Pause ----

void GameController::pauseGameOnClick() {
    if (AdsManager::Instance) AdsManager::Instance->OnGamePause();
    playClick();
    setTimeScale(0.0);
    if (ui) ui->showPauseMenu();
    if (AdsManager::Instance) {
        AdsManager::Instance->SetEvent("Pause");
        const int cleared = storeOf(engine()).getInt(keys::LevelsCleared);
        // Pads single digits to two places: 7 cleared levels give Pause_Level_07 and 12 give
        // Pause_Level_12. The number is the stored progress, not the level being played.
        const std::string name = (cleared > 9 ? "Pause_Level_" : "Pause_Level_0") + std::to_string(cleared);
        AdsManager::Instance->SetEvent(name);
        engine().log().info(name);
    }
}

void GameController::resumeGameOnclick() {
    playClick();
    setTimeScale(1.0);
    if (ui) ui->hidePauseMenu();
}

// ---- Double reward ----

void GameController::doubleRewardOnClick() {
    // The second network is only asked; its answer does not decide anything.
    if (auto* service = engine().service<ads::AdsService>()) (void)service->second().hasRewardedVideo();
    if (AdsManager::Instance) AdsManager::Instance->ShowRewardedVideo(RewardType::DoubleReward, 0);
}

// Only a completed video earns anything; other results fall through both tests. _val matters for
// the health refill alone, where it is the new health.
void GameController::doubltTheReward(RewardVideoResults _result, RewardType _type, int _val) {
    if (_result == RewardVideoResults::Completed && _type == RewardType::DoubleReward && ui)
        ui->doubleReward();
    if (_result == RewardVideoResults::Completed && _type == RewardType::RefillHealth) refillHealth(_val);
}

void GameController::refillHealth(int health) {
    if (isGameover) return; // died while the offer's video played: the continue offer takes over
    // Undoes the stop that the low-health offer places on the game a second after it appears.
    engine().time().timeScale = 1;
    // Health lives in the controller, the kit's body and the HUD, so all three receive the same
    // figure.
    playerHP = health;
    if (kit::PlayerBody* body = fpsPlayer ? fpsPlayer->getComponent<kit::PlayerBody>() : nullptr) {
        body->hitPoints = static_cast<float>(health);
        body->refreshHealthText();
    }
    if (ui) ui->updateHealth(health);
}

// ---- Banner check ----

void GameController::checkForBanner() {
    if (AdsManager::Instance) {
        AdsManager::Instance->HideBannerRectangle();
        cancelScheduled();
    }
    // Without an ads manager the check keeps counting and cancels its own schedule on the eleventh
    // run. Saturating keeps the counter from wrapping round.
    checkCounter = engine::addSaturated(checkCounter, 1);
    if (checkCounter == kBannerChecks) cancelScheduled("checkForBanner");
}

// ---- Music ----

engine::Routine GameController::fadeInMusic() {
    if (!music) co_return;
    // Silenced before playing, so the track does not start with a burst at its old volume.
    music->volume = 0.0f;
    music->play();
    // The loop ends on exact equality, so it relies on moveTowards landing on the target rather
    // than stepping past it.
    while (music && music->volume != kMusicVolume) {
        co_await engine::nextFrame();
        // The source can disappear while the routine waits for the next frame, so it is tested
        // again before use.
        if (!music) break;
        music->volume =
            engine::moveTowards(music->volume, kMusicVolume, engine().time().dt() * kMusicFadeRate);
    }
}

// Fades from whatever the volume is now, so it can follow an unfinished fade-in. The source is
// left playing at zero volume, not stopped.
engine::Routine GameController::fadeOutMusic() {
    while (music && music->volume > 0.0f) {
        co_await engine::nextFrame();
        if (!music) break;
        music->volume = engine::moveTowards(music->volume, 0.0f, engine().time().dt() * kMusicFadeRate);
    }
}
