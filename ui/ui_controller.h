// The gameplay scene's interface component: the HUD, the joystick layer, the hint, pause and bomb panels
// and the mission flow screens. The game controller and the bomb flow drive it through these operations.
// For now only the fields and operations the gameplay code touches; the screens themselves are still to
// come. Operations are virtual so tests can watch what the game asks of the HUD.
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio/audio_source.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/ui/graphic.h"

namespace engine {
class SceneObject;
}

class UIController : public engine::Component {
public:
    engine::Ref<engine::SceneObject> hudParent;      // root of the in-play HUD
    engine::Ref<engine::SceneObject> hintMenuParent; // hint-and-timer panel
    engine::Ref<ui::Text> HPText;                    // health number
    engine::Ref<engine::SceneObject> headShotEffect; // head-shot banner
    engine::Ref<audio::AudioSource> btnClick;        // button click sound
    engine::Ref<engine::SceneObject> joystickParent; // on-screen joystick and touch-look layer
    engine::Ref<engine::SceneObject> shieldParent;   // shield display
    engine::Ref<ui::Text> shieldCount;               // shields in stock
    int32_t shieldVal = 0;                           // shields in stock, loaded at enable time
    engine::Ref<ui::Text> mediCount;                 // medical kits in stock
    int32_t mediVal = 0;                             // medical kits in stock, loaded at enable time
    engine::Ref<engine::SceneObject> mediStore;      // shown when a medical kit is asked for and none is left
    bool isContinueGame = false;                     // the player continued by video

    // Mission flow screens.
    virtual engine::Routine showLevelStartDetails(std::string message);
    virtual engine::Routine showHud();
    virtual engine::Routine showMissionCompleteUI(int enemiesKilled, int enemiesReward, int headShots,
                                                  int headshotsReward, int healthRemaining,
                                                  int healthBonusReward);
    virtual void showGameOver() {}
    virtual void doubleReward() {}

    // HUD values.
    virtual void updateAmmoInfo(int bulletsLeft, int totalBullets) {}
    virtual void updateHealth(int health) {}
    virtual void UpdateShieldValue(int val) {}
    virtual void updateGrenadeCounter(int val) {}
    virtual void updateFlashCounter(int val) {}
    virtual void showGrenadeBtns() {}

    // Bomb button.
    virtual void showBombBtn() {}
    virtual void enableBombBtn() {}

    // Hint and pause.
    virtual void showHintAndTimer() {}
    virtual void showHintDetails(std::string hintText) {}
    virtual void showPauseMenu() {}
    virtual void hidePauseMenu() {}
};

void registerUIController();
