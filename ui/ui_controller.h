// The gameplay scene's interface component: the HUD (ammunition, health, shield and throwable counters,
// bomb buttons, automatic aim), the joystick layer, the hint, pause and bomb-in-hands panels, and the
// mission flow screens (briefing, reward tally, game over with continue by video, hostage complete).
// The game controller and the bomb flow drive it through these operations; scene buttons call the
// handlers. Operations are virtual so tests can watch what the game asks of the HUD.
//
// Sources: ui_controller.cpp (enable, HUD, bombs, hint, pause),
//          ui_controller_screens.cpp (briefing, tally, double reward, game over, continue, exits).
#pragma once

#include <cstdint>
#include <string>

#include "platform/ads/event.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/ui/graphic.h"
#include "services/reward_types.h"

namespace engine {
class SceneObject;
}
namespace ui {
class Button;
class Slider;
} // namespace ui
namespace kit {
class InputState;
class LookController;
} // namespace kit
class AdsManager;
class GameController;
class PlantBomb;

class UIController : public engine::Component {
public:
    engine::Ref<engine::SceneObject> hudParent;                  // root of the in-play HUD
    engine::Ref<engine::SceneObject> levelStartParent;           // level-start briefing panel
    engine::Ref<engine::SceneObject> startMissionBtn;            // start-mission button of the briefing
    engine::Ref<engine::SceneObject> missionCompleteParent;      // mission-complete panel
    engine::Ref<engine::SceneObject> hpParent;                   // health display root
    engine::Ref<engine::SceneObject> gameOverParent;             // game-over panel
    engine::Ref<engine::SceneObject> hintMenuParent;             // hint-and-timer panel
    engine::Ref<engine::SceneObject> hintBtnObj;                 // show-hint button inside the hint panel
    engine::Ref<engine::SceneObject> hintDeatilObj;              // hint detail box inside the hint panel
    engine::Ref<ui::Text> hintDetailText;                        // hint text of the detail box
    engine::Ref<ui::Text> missionDetailText;                     // briefing text
    engine::Ref<engine::SceneObject> levelClearHeading;          // level-clear heading of the tally
    engine::Ref<engine::SceneObject> enemiesKilledRow;           // tally row: kills
    engine::Ref<engine::SceneObject> headShotsRow;               // tally row: head shots
    engine::Ref<engine::SceneObject> healtBonusRow;              // tally row: health bonus
    engine::Ref<engine::SceneObject> buttonParent;               // button row of the mission-complete panel
    engine::Ref<engine::SceneObject> totalRewardParent;          // total-reward box
    engine::Ref<ui::Text> totalRewardText;                       // running total of the tally
    engine::Ref<ui::Text> enemiesKilledVal;                      // kills
    engine::Ref<ui::Text> headShotsVal;                          // head shots
    engine::Ref<ui::Text> healthRemainingVal;                    // health left, with "%"
    engine::Ref<ui::Text> enemiesKilledBonus;                    // reward for the kills
    engine::Ref<ui::Text> headShotsBonus;                        // reward for the head shots
    engine::Ref<ui::Text> healthRemainingBonus;                  // reward for the health left
    engine::Ref<engine::SceneObject> centerLine;                 // divider line of the tally
    engine::Ref<engine::SceneObject> hostageLevelCompleteParent; // hostage-level complete panel
    engine::Ref<engine::SceneObject> loadingScreen;              // cover shown before a scene change
    engine::Ref<engine::SceneObject> timerObj;                  // countdown display (carries TimerController)
    engine::Ref<engine::SceneObject> flashbangBtn;              // flash-bang button
    engine::Ref<engine::SceneObject> grenadeBtn;                // grenade button
    engine::Ref<engine::SceneObject> flashBangInstructionPopup; // flash-bang instructions of level 5
    engine::Ref<ui::Text> ammoText;                             // "left/total"
    engine::Ref<ui::Image> ammoFillImage;                       // ammunition fill
    engine::Ref<ui::Text> HPText;                               // health number
    engine::Ref<ui::Text> grenadeCountText;                     // grenades in hand
    engine::Ref<ui::Text> flashbangCountText;                   // flash-bangs in hand
    engine::Ref<engine::SceneObject> headShotEffect; // head-shot banner (the game controller shows it)
    engine::Ref<engine::SceneObject> bombBtn;        // plant-bomb button of the button flow
    engine::Ref<engine::SceneObject> plantBombCompletedParent; // bomb level cleared
    engine::Ref<engine::SceneObject> pauseMenuParent;          // pause menu
    engine::Ref<audio::AudioSource> btnClick;                  // click; the object's first audio source
    engine::Ref<audio::AudioSource> counterSound;     // tally counting; the object's second audio source
    int32_t totalRewardEarned = 0;                    // paid by the last tally
    engine::Ref<ui::Button> doubleRewardBtn;          // double-reward offer of the tally
    engine::Ref<ui::Slider> sensitivityslider;        // look sensitivity, 0..1
    engine::Ref<GameController> gc;                   // the scene's game controller
    engine::Ref<ui::Image> soundsImg;                 // sound on/off icon
    engine::AssetRef soundsOn;                        // icon while sound is on
    engine::AssetRef soundsOff;                       // icon while sound is off
    engine::Ref<engine::SceneObject> joystickParent;  // joystick and touch-look layer
    engine::Ref<kit::LookController> smoothMouseLook; // takes sensitivity updates; re-enabled on continue
    engine::Ref<kit::InputState> inputControl;        // takes the automatic-fire switch
    engine::Ref<ui::Button> autoAimBtn;               // automatic-aim toggle
    bool isAutoAim = false;                           // automatic aim is on
    engine::Ref<ui::Text> shieldValue;                // shield strength left
    engine::Ref<engine::SceneObject> shieldParent;    // shield display
    engine::Ref<ui::Text> shieldCount;                // shields in stock
    int32_t shieldVal = 0;                            // shields in stock, loaded at enable time
    engine::Ref<ui::Text> mediCount;                  // medical kits in stock
    int32_t mediVal = 0;                              // medical kits in stock, loaded at enable time
    engine::Ref<engine::SceneObject> mediStore;     // shown when a medical kit is asked for and none is left
    engine::Ref<engine::SceneObject> newBombButton; // take-bomb button of the hands flow
    engine::Ref<engine::SceneObject> bombHUD;       // HUD while the bomb is in hand
    engine::Ref<ui::Image> bombTimer;               // planting progress; its object is the filler
    engine::Ref<ui::Text> bombTimeText;             // planting seconds
    engine::Ref<PlantBomb> plantBomb;               // the planting component
    engine::Ref<engine::SceneObject> fadeIn;        // first half of the fade (child of the fade root)
    engine::Ref<engine::SceneObject> fadeOut;       // second half of the fade (same root)
    engine::Ref<engine::SceneObject> bombTrigger;   // bomb trigger the player stands in (run time)
    bool isContinueGame = false;                    // the player continued by video
    bool gameOverShown = false;                     // this failure's game-over screen is up (once per failure)
    engine::Ref<engine::SceneObject> medKitBtn;     // medical-kit button: looks switched off while none is left
    engine::Ref<engine::SceneObject> ammoPanel;     // ammunition panel: away while the knife is in hand
    engine::Ref<ui::Image> grenadeCounter;          // grenade counter's panel: lit while a grenade is armed
    engine::Ref<ui::Image> flashCounter;            // flash-bang counter's panel: lit while one is armed

    engine::Color counterColour_[2]{};  // the throwable counters' panels as authored
    bool counterColourKept_[2]{};       // counterColour_ holds them

    // Seconds of the bomb-in-hands switch (3.85 s in all).
    static constexpr double kFadeStartDelay = 0.1;
    static constexpr double kFadeInSeconds = 1.25;
    static constexpr double kBehindCoverSeconds = 1.0;
    static constexpr double kFadeOutSeconds = 1.5;

    // Lifecycle.
    void onEnable() override;
    void onDisable() override;

    // Mission flow screens.
    virtual engine::Routine showLevelStartDetails(std::string message);
    virtual engine::Routine showHud();
    virtual engine::Routine showMissionCompleteUI(int enemiesKilled, int enemiesReward, int headShots,
                                                  int headshotsReward, int healthRemaining,
                                                  int healthBonusReward);
    virtual void showGameOver();
    virtual void showHostageLevelComplete();
    virtual void doubleReward();
    virtual void WatchVideoCallBack(RewardVideoResults result, RewardType type, int val);
    virtual void WatchVideoToContinue();
    virtual void playVideoAd();
    virtual void loadMainMenu();
    virtual void restartLevel();

    // HUD values.
    virtual void updateAmmoInfo(int bulletsLeft, int totalBullets);
    virtual void updateHealth(int health);
    virtual void UpdateShieldValue(int val);
    virtual void updateGrenadeCounter(int val);
    // Presentation only: the armed throwable's counter lights up (0 none, 1 grenade, 2 flash-bang),
    // the ammunition panel goes while the knife is in hand, empty stock buttons look switched off.
    virtual void showArmedThrowable(int kind);
    virtual void setAmmoShown(bool shown);
    virtual void showStock(engine::SceneObject* button, int count);
    virtual void updateFlashCounter(int val);
    virtual void showGrenadeBtns();
    virtual void hideGrenadeBtns();
    virtual void setUpHUdButton();
    virtual void showFlashBangInstructions();
    virtual void gotFlashBangInstructions();
    virtual void AutoAimPress();

    // Bomb buttons and the bomb in hands.
    virtual void showBombBtn();
    virtual void enableBombBtn();
    virtual void hideBombBtn();
    virtual void ShowNewBombButton(bool isShow, engine::Ref<engine::SceneObject> bombTriggerObject);
    virtual void EnableBombHands(bool isEnable);
    virtual engine::Routine WaitForPress(bool isEnable);
    virtual void StartBombPlant(bool isPress);
    virtual void EnableBombFiller(bool isEnable);
    virtual void FillBombTimer(float totalTime, float currentTime, float timeToShow);

    // Hint and timer.
    virtual void showHintAndTimer();
    virtual void showBombTimer();
    virtual void showHintDetails(std::string hintText);

    // Pause and settings.
    virtual void showPauseMenu();
    virtual void hidePauseMenu();
    virtual void SetSliderValue();
    virtual void setUpSound();
    virtual void soundsBtnOnClick();
    virtual void sensitivitySliderOnClick();

private:
    void playClick();
    void popIn(const engine::Ref<engine::SceneObject>& target); // 0 to 1 in 0.2 s, ease-out-back
    void exitTo(const char* sceneName);
    void creditDollars(int32_t amount);

    ads::Event<RewardVideoResults, RewardType, int>::Id videoSubscription_ = 0;
    engine::Ref<AdsManager> subscribedAds_; // the manager that holds the subscription
    bool autoAimListenerAdded_ = false;     // the click listener is added once, however often enabled
    bool rewardDoubled_ = false;            // the double reward of this tally was paid
};

void registerUIController();
