// The gameplay scene's central component: opens the chosen level, places and arms the player, runs the
// mission (fire button, ammunition display, hits, damage through the shield, outcome) and the equipment,
// hint, pause, reward and music operations.
//
// Sources: game_controller.cpp (set-up, mission flow, combat, outcome, bomb-button forwards),
//          game_controller_equipment.cpp (weapons, throwables, shield, medical kit, hint, pause, rewards,
//          music), game_controller_hostages.cpp (the hostage level's pipe and endings),
//          game_controller_bombs.cpp (bomb buttons, blast and the bomb-cleared ending).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ads/event.h"
#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "services/reward_types.h"

namespace engine {
class SceneObject;
}
namespace audio {
class AudioSource;
}
namespace kit {
class Weapon;
class WeaponHolder;
} // namespace kit
class LevelController;
class MobleInputController;
class PlantBomb;
class PlantedBombBehaviour;
class TerroristController;
class UIController;

class GameController : public engine::Component {
public:
    static inline engine::Ref<GameController> instance; // the first game controller enabled

    std::vector<engine::Ref<kit::Weapon>> weapons; // weapon of slot k + 1 at entry k; rounds for the HUD
    engine::Ref<kit::WeaponHolder> playerWeapons;  // the player's weapon list and current weapon
    int32_t currentWeaponIndex = 0;                // nothing uses it
    engine::Ref<MobleInputController> input;       // the on-screen input
    engine::Ref<LevelController> level;            // the active level's controller (set at wake-up)
    engine::Ref<engine::SceneObject> mainPlayer;   // root of the player rig
    engine::Ref<engine::SceneObject> fpsPlayer;    // the first-person body (the kit's player)
    engine::Ref<UIController> ui;                  // HUD and outcome screens
    std::vector<engine::Ref<engine::SceneObject>> levels;   // level n at entry n - 1
    int32_t playerHP = 100;                                 // health as the game counts it, 0..100
    int32_t headShots = 0;                                  // head shots landed this mission
    bool isGrenadeSelected = false;                         // a throwable is armed; the next fire throws it
    int32_t mainGunIndex = 0;                               // the store gun ("SelectedGunIndex")
    engine::Ref<engine::SceneObject> falseEffectObj;        // flash-bang white-out
    int32_t grenadeCount = 0;                               // grenades in hand
    int32_t flashCount = 0;                                 // flash-bangs in hand
    std::vector<engine::Ref<engine::SceneObject>> segments; // nothing uses it
    std::vector<engine::Ref<engine::SceneObject>> subsegments; // nothing uses it
    engine::Ref<audio::AudioSource> music;     // mission music; also plays the flash-bang sounds
    std::vector<engine::AssetRef> deathClips;  // enemy death sounds
    int32_t levelNo = 0;                       // level number taken at start; only logged
    float playerDistanceFromBomb = 20.0f;      // blast radius that kills the player
    float bombRadiusForEnemy = 30.0f;          // blast radius that kills enemies
    int32_t bombExplodeTime = 20;              // seconds of the bomb countdown
    bool isUseGrenade = false;                 // nothing uses it
    int32_t grenadeQuantity = 0;               // nothing uses it
    bool isLoadThisLevel = false;              // nothing uses it
    int32_t levelNumber = 1;                   // nothing uses it
    engine::Ref<engine::SceneObject> levelObj; // the active level object (set at wake-up)
    int32_t checkCounter = 0;                  // banner checks so far
    std::vector<engine::AssetRef> flashSound;  // flash-bang sounds
    int32_t shield_Value = 100;                // shield strength left, 0..100
    bool isGameover = false;                   // the mission failed; blocks damage and completion
    bool status = true;                        // the hostage sequence has not started yet
    engine::Ref<PlantBomb> plantBomb;          // the bomb-planting component
    engine::Ref<PlantedBombBehaviour> plantedBombBehaviour; // the bomb counting down
    bool shieldActivated = false;                           // a shield absorbs damage this mission

    // Lifecycle.
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

    // Mission flow and combat.
    void onFireBtnDown();
    void onFireBtnUp();
    void updateAmmoInfo();
    void hitEnemy(int damage, engine::Ref<engine::SceneObject> enemyObj, engine::Vec3 direction);
    void AddHeadShot();
    void takePlayerDamage(int damageVal);
    void setMissionCompleted();
    void setGameOver();
    engine::Routine WaitToShowUI();
    void startMissionOnClick();
    void freezeGame();

    // Equipment.
    void SetInitialGun(int idNotIndex);
    void SetHaveWeapon(int index);
    void selectMainGun();
    void SwitchWeapon(bool isSwitch);
    void reloadWeapon();
    void stopReload();
    void Zoom();
    void selectBomb(int index);
    void CustomFlashBang();
    void showFlashEffect();
    void GetShield();
    void GetMedicalKit();
    void BackToGameFromMediStore();

    // Hint, pause, rewards, banner, music.
    void showHintMenu();
    void showHintOnClick();
    void hintGotItOnClick();
    void pauseGameOnClick();
    void resumeGameOnclick();
    void doubleRewardOnClick();
    void doubltTheReward(RewardVideoResults _result, RewardType _type, int _val);
    void refillHealth(int health); // the low-health offer's video paid
    void checkForBanner();
    engine::Routine fadeInMusic();
    engine::Routine fadeOutMusic();

    // Bomb levels (game_controller_bombs.cpp).
    void showBombBtn();     // bomb button shown, not pressable
    void enablePlantBomb(); // bomb button pressable
    void HideBombButton();
    void ShowNewBombButton(bool isShow, engine::Ref<engine::SceneObject> triggerObj);
    void plantBombOnClick();  // the level's bombs appear and the countdown starts
    void ShowBombPlantedUi(); // the bomb countdown of the hands flow
    void EnableBombSituation(bool isEnable);
    void TimeUpBalstTheBomb(); // the registered bomb blows
    void PlayFastBeep();
    void detotanteBomb();  // what the blast reached: the player, the terrorists, the outcome
    void clearBombLevel(); // a bomb level without a bomb task: the cleared panel, no Dollars
    void CheckForPlayer(engine::Vec3 bombPosition);
    void DiePlayer();
    void CheckForEnemy(engine::Vec3 bombPosition); // no flow calls it; kept for scene wiring
    // Hostage level (game_controller_hostages.cpp).
    void takePlayerInput();          // the player stops and the HUD hides while the fire starts
    void hitPipe();                  // the pipe was shot: once the bottle flew, the rescue starts
    void setHostageLevelCompleted(); // hostages saved: the hostage-complete screen, no Dollars
    void hostagesBurnt();            // the countdown ran out: game over

    // The mission was completed; from then on outcome decisions and player damage are ignored.
    bool missionCompleted() const { return missionCompleted_; }

private:
    void showRounds(); // the current weapon's rounds on the HUD
    void playClick();  // the HUD's button click
    void setTimeScale(double scale);

    ads::Event<RewardVideoResults, RewardType, int>::Id rewardSubscription_ = 0;
    bool missionCompleted_ = false;   // completion is paid once
    bool hostageFireStarted_ = false; // the per-frame hostage start runs once per mission
    int32_t handedGrenades_ = 0;      // of grenadeCount, the level's own (LevelSupplies): thrown first
    std::vector<TerroristController*> terrorists_; // scratch for the bomb's blast, sized at wake
};

void registerGameController();
void registerGameControllerBombs(); // the bomb operations, from registerGameController
