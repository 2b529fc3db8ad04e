// GameController: set-up of the mission, the fire button, hits, player damage and the outcome.
#include "core/game_controller.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/game_kit_hooks.h"
#include "core/game_prefs.h"
#include "core/globals.h"
#include "core/level_controller.h"
#include "core/level_supplies.h"
#include "core/moble_input_controller.h"
#include "core/pref_keys.h"
#include "enemies/enemy_base.h"
#include "enemies/enemy_controller.h"
#include "missions/hostage_level_controller.h"
#include "missions/plant_bomb.h"
#include "missions/planted_bomb_behaviour.h"
#include "platform/engine/saturating.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/input/raw_input.h"
#include "platform/kit/input_state.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon.h"
#include "platform/kit/weapon_holder.h"
#include "services/ads_manager.h"
#include "ui/ui_controller.h"

namespace {

// Scene that awake loads when no entry in levels matches the chosen level number.
constexpr const char* kMainMenuScene = "MainMenu";

// Clamps a - b to 0..100 without overflowing on extreme damage values.
int32_t clampedSubtract(int32_t value, int32_t amount) {
    // Widening to 64 bits before subtracting keeps both extremes exact: 100 minus the lowest
    // 32-bit value gives 2147483748, which the clamp turns into 100. With ordinary numbers, 30
    // minus 45 gives -15 and comes back as 0. A negative amount raises the value, up to 100.
    const int64_t r = static_cast<int64_t>(value) - static_cast<int64_t>(amount);
    return static_cast<int32_t>(std::clamp<int64_t>(r, 0, 100));
}

// Yields the input state behind the weapon holder, or null when either the holder or its input is
// unset, so callers test one pointer instead of two references.
kit::InputState* kitInput(const engine::Ref<kit::WeaponHolder>& holder) {
    return holder && holder->input ? holder->input.get() : nullptr;
}

} // namespace

// Builds the mission in a fixed order: hooks and back references first, then the chosen level,
// then counts and HUD, and last the gun the level dictates. Later steps read what earlier ones
// set, so the level must be active before its supplies or its gun id are asked for.
void GameController::awake() {
    audio::preload(deathClips); // rendered now rather than at the first kill
    audio::preload(flashSound);
    // Reserves room for 64 entries up front, so filling the list up to that size needs no
    // allocation.
    terrorists_.reserve(64);
    // The kit calls back into this mission from now on.
    kit::setHooks(engine(), std::make_unique<GameKitHooks>(*this));
    if (playerWeapons) playerWeapons->gc = this;
    if (fpsPlayer)
        if (auto* body = fpsPlayer->getComponent<kit::PlayerBody>()) body->gc = this;

    // Levels are hidden first, so that of the objects in this list just the chosen one is switched
    // on below. Empty entries are skipped.
    for (const auto& l : levels)
        if (l) l->setActive(false);

    prefs::Store& store = storeOf(engine());
    // A stored index of 0, which is also the default when nothing is saved, means there is no
    // store gun to hand over.
    mainGunIndex = store.getInt(keys::SelectedGunIndex, 0);
    if (mainGunIndex != 0) SetHaveWeapon(mainGunIndex);

    // The time scale belongs to the engine and not to this component, so it is put back to normal
    // speed here whatever value it held before.
    setTimeScale(1.0);

    // Level numbers count from 1 and entries from 0, so level 3 opens entry 2. Level 0 gives -1
    // and takes the error branch, as does a number past the end or an empty entry. The saturating
    // add keeps the lowest integer from wrapping round to a large positive index.
    const int index = engine::addSaturated(Globals::currentLevelNumber, -1);
    if (index >= 0 && index < static_cast<int>(levels.size()) && levels[static_cast<std::size_t>(index)]) {
        levelObj = levels[static_cast<std::size_t>(index)];
        levelObj->setActive(true); // its level controller derives the tasks now
        level = levelObj->getComponent<LevelController>();
    } else {
        // An empty world with no briefing would leave the player stuck: back to the menus.
        engine().log().error("Gameplay: no level object for level " +
                             std::to_string(Globals::currentLevelNumber) + "; back to the main menu");
        // The rest of the set-up still runs after this request, possibly without a level object,
        // which is why the code below keeps checking levelObj and level.
        engine::SceneManager::install(engine()).loadSceneAsync(kMainMenuScene);
    }
    if (level) {
        level->gc = this;
        if (mainPlayer && level->playerStartingPosition)
            mainPlayer->transform().setPosition(level->playerStartingPosition->transform().position());
        // The briefing is started on the UI component, not on this one, so the UI owns the
        // routine.
        if (ui) ui->startRoutine(ui->showLevelStartDetails(level->missionDetails), "showLevelStartDetails");
    }

    // For a level number below 1 the saved stock is not read, and both counts keep the values the
    // fields already had.
    if (Globals::currentLevelNumber >= 1) {
        grenadeCount = store.getInt(keys::Grenades, 0);
        flashCount = store.getInt(keys::Flashbang, 0);
    }
    // Grenades the level hands out come on top of the stock, for this mission only.
    if (auto* supplies = levelObj ? levelObj->getComponent<LevelSupplies>() : nullptr) {
        // The handed-out share is remembered apart from the total so that onFireBtnDown can tell
        // which throws must not reduce the saved stock.
        handedGrenades_ = supplies->handedGrenades();
        grenadeCount = engine::addSaturated(grenadeCount, handedGrenades_);
    }
    // A retry of level 5 opens with at least one flash-bang, without wiping the ones the player bought.
    if (Globals::currentLevelNumber == 5 && store.getInt(keys::IsLevel5FailedOnce, 0) == 1)
        flashCount = std::max(flashCount, 1);
    // The counters are drawn after the stock, the level's own grenades and the level 5 minimum
    // have all been applied, so the HUD shows the final numbers.
    if (Globals::currentLevelNumber >= 1 && ui) {
        ui->updateGrenadeCounter(grenadeCount);
        ui->updateFlashCounter(flashCount);
    }

    // A missing setting counts as sound on; a saved value other than 1 mutes the listener.
    audio::Audio::of(engine()).setListenerVolume(store.getInt(keys::Sound, 1) == 1 ? 1.0f : 0.0f);
    // setMissionCompleted and WaitToShowUI stop this routine by the same name, so the strings have
    // to stay identical.
    startRoutine(fadeInMusic(), "fadeInMusic");
    if (AdsManager::Instance) AdsManager::Instance->HideBannerRectangle();

    // The level's gun is marked as owned and made the first slot. This comes after the store gun
    // was handled above, so the level has the last word on firstSlot.
    if (LevelController::instance && playerWeapons) {
        const int id = LevelController::instance->GetGunId();
        playerWeapons->setOwned(id, true);
        playerWeapons->firstSlot = id;
        showRounds();
    }
}

void GameController::start() {
    levelNo = Globals::currentLevelNumber;
    engine().log().info("Level No..." + std::to_string(levelNo));
    GetShield();
    updateAmmoInfo();
    if (AdsManager::Instance) {
        AdsManager::Instance->ShowBannerBottom();
        AdsManager::Instance->SetEvent("Start");
        const int cleared = storeOf(engine()).getInt(keys::LevelsCleared, 0);
        // The number is the count of cleared levels, two digits at least.
        AdsManager::Instance->SetEvent((cleared < 10 ? "Start_Level_0" : "Start_Level_") +
                                       std::to_string(cleared));
    }
}

// The first controller enabled keeps the instance reference; later ones leave it alone. A
// subscription id of 0 stands for not subscribed, so enabling again while subscribed does not add
// a second callback and pay a reward twice.
void GameController::onEnable() {
    if (!instance) instance = this;
    if (AdsManager::Instance && rewardSubscription_ == 0)
        rewardSubscription_ = AdsManager::Instance->OnRewardedVideoCallBack.add(
            [this](RewardVideoResults r, RewardType t, int v) { doubltTheReward(r, t, v); });
}

// The callback captures this, so it has to be removed before the component goes away. The id is
// reset even when the ads manager is already gone, which lets a later onEnable subscribe afresh.
void GameController::onDisable() {
    if (AdsManager::Instance && rewardSubscription_ != 0)
        AdsManager::Instance->OnRewardedVideoCallBack.remove(rewardSubscription_);
    rewardSubscription_ = 0;
}

void GameController::update() {
    // On a level without a HostageLevelController the flag stays false and nothing starts. Where
    // there is one, the flag is set before the call, so the fourth kill sets the fire off a single
    // time although the count may stay at 4 for many frames.
    if (level && level->killedEnemies == 4 && status && !hostageFireStarted_ && levelObj) {
        if (auto* hostages = levelObj->getComponent<HostageLevelController>()) {
            hostageFireStarted_ = true; // once per mission, not every frame until the hint shows
            hostages->fireMolotove();
        }
    }
    // onFireBtnDown refreshes the display once at the press; while the button is held the rounds
    // keep changing, so the display is refreshed each frame.
    if (auto* in = kitInput(playerWeapons); in && in->fireHold) updateAmmoInfo();

    const input::RawInput& keys = input::RawInput::of(engine());
    // The F key runs the same two methods as the fire button, so both inputs throw and shoot by
    // the same rules.
    if (keys.getKeyDown(input::Key::F)) onFireBtnDown();
    if (keys.getKeyUp(input::Key::F)) onFireBtnUp();
}

// With no throwable armed, a press sets fireHold and leaves the shooting to the kit, until
// onFireBtnUp clears it. With one armed, the press spends it at once and never sets fireHold, so
// the gun does not fire on the same press.
void GameController::onFireBtnDown() {
    kit::InputState* in = kitInput(playerWeapons);
    if (!isGrenadeSelected) {
        if (in) in->fireHold = true;
        updateAmmoInfo();
        return;
    }
    prefs::Store& store = storeOf(engine());
    if (Globals::isFlashSelected) {
        flashCount -= 1;
        // The new count is saved at the throw, not at the end of the mission, so quitting
        // afterwards does not bring the flash-bang back.
        store.setInt(keys::Flashbang, flashCount);
        if (ui) ui->updateFlashCounter(flashCount);
        // The effect follows two seconds after the throw. It is scheduled by name, and
        // registerGameController registers an operation under that same name.
        schedule("CustomFlashBang", 2.0);
    } else {
        // With 2 grenades in stock and 3 from the level, the count starts at 5. The first three
        // throws bring it to 2 and handedGrenades_ to 0 without touching the saved stock. The
        // fourth leaves 1 and saves 1, so the count and the stock agree again from there on.
        grenadeCount -= 1;
        if (handedGrenades_ > 0)
            --handedGrenades_; // the level's own go first and never reach the stock
        else
            store.setInt(keys::Grenades, grenadeCount);
        if (ui) ui->updateGrenadeCounter(grenadeCount);
    }
    // Disarming makes the next press fire the gun again; left set, it would spend another
    // throwable.
    isGrenadeSelected = false;
    if (ui) ui->showArmedThrowable(0);
    if (input) input->deselectGrenade();
    // Selecting the gun in hand with no off-hand flags completes the throw and brings the gun back.
    if (playerWeapons) playerWeapons->selectWeapon(playerWeapons->currentSlot, false, false);
    if (Globals::currentLevelNumber >= 1 && ui) ui->showGrenadeBtns();
}

void GameController::onFireBtnUp() {
    if (auto* in = kitInput(playerWeapons)) in->fireHold = false;
}

void GameController::updateAmmoInfo() {
    showRounds();
}

// Slots count from 1 and weapons from 0, so slot 3 reads entry 2. A slot outside the list, or an
// empty entry, leaves the HUD as it was. The weapons list must therefore keep the same order as
// the holder's slots.
void GameController::showRounds() {
    if (!playerWeapons || !ui) return;
    const int slot = playerWeapons->currentSlot;
    if (slot < 1 || slot > static_cast<int>(weapons.size())) return;
    const auto& w = weapons[static_cast<std::size_t>(slot - 1)];
    if (!w) return;
    ui->setAmmoShown(slot != playerWeapons->knifeSlot); // a knife has no rounds to count
    ui->updateAmmoInfo(w->roundsLeft(), w->reloadAmount());
}

void GameController::hitEnemy(int damage, engine::Ref<engine::SceneObject> enemyObj, engine::Vec3 direction) {
    // The first shot at an enemy wakes the level like its activation trigger.
    if (level && !level->allEnemiesActive && !level->isSaperatelyTriggered)
        level->playerEnterInRange(fpsPlayer);
    // The tag is read from the object that was struck, while the enemy script is looked up through
    // its parents. The head shot is counted before the damage is delivered, so whatever takeHit
    // sets off already sees the new total.
    if (enemyObj && enemyObj->compareTag("EnemyHead")) {
        engine().log().info("HeadShot");
        if (ui && ui->headShotEffect) ui->headShotEffect->setActive(true);
        headShots = engine::addSaturated(headShots, 1);
    }
    // A shot without a target ends here, but it has already woken the level above.
    if (!enemyObj) return;
    if (auto* enemy = enemyObj->getComponentInParent<EnemyBase>())
        enemy->takeHit(damage, enemyObj, direction);
    else if (auto* older = enemyObj->getComponentInParent<EnemyController>())
        older->takeHit(damage, enemyObj, direction); // the older scripted enemy is hit the same way
}

// Does the same counting and effect as the head branch of hitEnemy but deals no damage. Calling
// both for one shot would count it twice.
void GameController::AddHeadShot() {
    engine().log().error("Got it");
    if (ui && ui->headShotEffect) ui->headShotEffect->setActive(true);
    headShots = engine::addSaturated(headShots, 1);
}

// Damage goes either to the shield or to health, never to both. With 20 left in the shield, a hit
// of 50 empties it, switches it off and leaves health at 100; a following hit of 30 brings health
// to 70. Once the mission is decided either way, hits are ignored.
void GameController::takePlayerDamage(int damageVal) {
    if (isGameover || missionCompleted_) return;
    if (shieldActivated) {
        // The shield takes the whole hit, even one larger than what is left of it.
        shield_Value = clampedSubtract(shield_Value, damageVal);
        if (ui) ui->UpdateShieldValue(shield_Value);
        if (shield_Value == 0) shieldActivated = false;
        return;
    }
    if (ui && ui->shieldParent) ui->shieldParent->setActive(false);
    playerHP = clampedSubtract(playerHP, damageVal);
    if (ui) ui->updateHealth(playerHP);
    if (playerHP == 0) {
        // The flag is set before the routine starts, so hits or a setGameOver during its
        // one-second wait return early and cannot start it again.
        isGameover = true;
        startRoutine(WaitToShowUI(), "WaitToShowUI");
    }
}

void GameController::setMissionCompleted() {
    // Kills or blasts in the seconds before the tally hides the HUD must not pay a second time.
    if (missionCompleted_) return;
    missionCompleted_ = true;
    if (auto* in = kitInput(playerWeapons)) in->fireHold = false;
    // The fade-in is stopped first, so that two routines do not pull the music volume in opposite
    // directions.
    stopRoutine("fadeInMusic");
    startRoutine(fadeOutMusic(), "fadeOutMusic");
    // Pay is 50 per kill and 25 per head shot: 6 kills and 4 head shots give 300 and 100. The
    // products saturate instead of wrapping, and without a level the kills count as 0.
    const int kills = level ? level->killedEnemies : 0;
    // The bonus is half the remaining health with the fraction dropped, so 75 health gives 37.
    const int healthBonus = static_cast<int>(static_cast<float>(playerHP) * 0.5f);
    if (ui)
        ui->startRoutine(
            ui->showMissionCompleteUI(kills, engine::mulSaturated(kills, 50), headShots,
                                      engine::mulSaturated(headShots, 25), playerHP, healthBonus),
            "showMissionCompleteUI");
}

void GameController::setGameOver() {
    // A completed mission stays completed; a mission already failed shows its game-over screen once.
    if (missionCompleted_ || isGameover) return;
    isGameover = true;
    startRoutine(WaitToShowUI(), "WaitToShowUI");
}

engine::Routine GameController::WaitToShowUI() {
    co_await engine::waitForSeconds(1.0);
    stopRoutine("fadeInMusic"); // a fade still running must not bring the music back
    if (music) music->volume = 0.0f;
    // The next attempt at level 5 reads this in awake and then starts with at least one
    // flash-bang.
    if (Globals::currentLevelNumber == 5) storeOf(engine()).setInt(keys::IsLevel5FailedOnce, 1);
    if (ui) ui->showGameOver();
}

void GameController::startMissionOnClick() {
    playClick();
    if (ui) ui->startRoutine(ui->showHud(), "showHud");
}

void GameController::freezeGame() {
    engine().log().info("freez game");
}

void GameController::playClick() {
    if (ui && ui->btnClick) ui->btnClick->play();
}

void GameController::setTimeScale(double scale) {
    engine().time().timeScale = scale;
}

// Ties each string to a member so it can be reached by name. Code or data that looks a member up
// relies on the exact spelling, odd ones included, so renaming a C++ member is harmless as long as
// its string stays.
void registerGameController() {
    engine::registerType<GameController>("GameController")
        .field("weapons", &GameController::weapons)
        .field("playerWeapons", &GameController::playerWeapons)
        .field("currentWeaponIndex", &GameController::currentWeaponIndex)
        .field("input", &GameController::input)
        .field("level", &GameController::level)
        .field("mainPlayer", &GameController::mainPlayer)
        .field("fpsPlayer", &GameController::fpsPlayer)
        .field("ui", &GameController::ui)
        .field("levels", &GameController::levels)
        .field("playerHP", &GameController::playerHP)
        .field("headShots", &GameController::headShots)
        .field("isGrenadeSelected", &GameController::isGrenadeSelected)
        .field("mainGunIndex", &GameController::mainGunIndex)
        .field("falseEffectObj", &GameController::falseEffectObj)
        .field("grenadeCount", &GameController::grenadeCount)
        .field("flashCount", &GameController::flashCount)
        .field("segments", &GameController::segments)
        .field("subsegments", &GameController::subsegments)
        .field("music", &GameController::music)
        .field("deathClips", &GameController::deathClips)
        .field("levelNo", &GameController::levelNo)
        .field("playerDistanceFromBomb", &GameController::playerDistanceFromBomb)
        .field("bombRadiusForEnemy", &GameController::bombRadiusForEnemy)
        .field("bombExplodeTime", &GameController::bombExplodeTime)
        .field("isUseGrenade", &GameController::isUseGrenade)
        .field("grenadeQuantity", &GameController::grenadeQuantity)
        .field("isLoadThisLevel", &GameController::isLoadThisLevel)
        .field("levelNumber", &GameController::levelNumber)
        .field("levelObj", &GameController::levelObj)
        .field("checkCounter", &GameController::checkCounter)
        .field("flashSound", &GameController::flashSound)
        .field("shield_Value", &GameController::shield_Value)
        .field("isGameover", &GameController::isGameover)
        .field("status", &GameController::status)
        .field("plantBomb", &GameController::plantBomb)
        .field("plantedBombBehaviour", &GameController::plantedBombBehaviour)
        .field("shieldActivated", &GameController::shieldActivated)
        .op("onFireBtnDown", &GameController::onFireBtnDown)
        .op("onFireBtnUp", &GameController::onFireBtnUp)
        .op("updateAmmoInfo", &GameController::updateAmmoInfo)
        .op("hitEnemy", &GameController::hitEnemy)
        .op("AddHeadShot", &GameController::AddHeadShot)
        .op("takePlayerDamage", &GameController::takePlayerDamage)
        .op("setMissionCompleted", &GameController::setMissionCompleted)
        .op("setGameOver", &GameController::setGameOver)
        .op("WaitToShowUI", &GameController::WaitToShowUI)
        .op("startMissionOnClick", &GameController::startMissionOnClick)
        .op("freezeGame", &GameController::freezeGame)
        .op("SetInitialGun", &GameController::SetInitialGun)
        .op("SetHaveWeapon", &GameController::SetHaveWeapon)
        .op("selectMainGun", &GameController::selectMainGun)
        .op("SwitchWeapon", &GameController::SwitchWeapon)
        .op("reloadWeapon", &GameController::reloadWeapon)
        .op("stopReload", &GameController::stopReload)
        .op("Zoom", &GameController::Zoom)
        .op("selectBomb", &GameController::selectBomb)
        .op("CustomFlashBang", &GameController::CustomFlashBang)
        .op("showFlashEffect", &GameController::showFlashEffect)
        .op("GetShield", &GameController::GetShield)
        .op("GetMedicalKit", &GameController::GetMedicalKit)
        .op("BackToGameFromMediStore", &GameController::BackToGameFromMediStore)
        .op("showHintMenu", &GameController::showHintMenu)
        .op("showHintOnClick", &GameController::showHintOnClick)
        .op("hintGotItOnClick", &GameController::hintGotItOnClick)
        .op("pauseGameOnClick", &GameController::pauseGameOnClick)
        .op("resumeGameOnclick", &GameController::resumeGameOnclick)
        .op("doubleRewardOnClick", &GameController::doubleRewardOnClick)
        .op("doubltTheReward", &GameController::doubltTheReward)
        .op("checkForBanner", &GameController::checkForBanner)
        .op("fadeInMusic", &GameController::fadeInMusic)
        .op("fadeOutMusic", &GameController::fadeOutMusic)
        .op("takePlayerInput", &GameController::takePlayerInput)
        .op("hitPipe", &GameController::hitPipe)
        .op("setHostageLevelCompleted", &GameController::setHostageLevelCompleted)
        .op("hostagesBurnt", &GameController::hostagesBurnt);
    registerGameControllerBombs();
}
