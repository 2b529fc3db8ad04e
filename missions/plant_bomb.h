// The bomb-in-hands planting flow: the new-bomb button swaps the player's weapon view for the animated
// hands with the bomb; holding the planting button for bombPlantTime arms it (the animation's key presses
// add the code's digits), then the bomb is thrown onto the obstacle of the bomb spot and the countdown
// starts. Releasing early starts the hold again from zero.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace engine {
class SceneObject;
}
namespace ui {
class Text;
}
namespace audio {
class AudioSource;
}
class AnimationEventsReceiver;
class GameController;
class HurdleBehaviour;
class PlantedBombBehaviour;
class UIController;

class PlantBomb : public engine::Component {
public:
    float bombPlantTime = 5.0f; // seconds the planting button must be held
    float currentTime = 0.0f;   // seconds held so far
    float requiredTime = 0.0f;  // bombPlantTime as it was when holding started
    bool isPlant = false;       // the planting button is held
    engine::Ref<engine::SceneObject> animatedBombWitghHands; // hands model ("startBombPlant", "throwBomb")
    engine::Ref<engine::SceneObject> BombwithInAnimatedHands; // the bomb inside it
    engine::Ref<engine::SceneObject> magicBomb;               // where the thrown bomb shows for a moment
    engine::Ref<engine::SceneObject> fpsPlayer;               // the first-person player
    engine::Ref<engine::SceneObject> justBomb;                // the free bomb model while it is placed
    engine::Ref<ui::Text> justBombText;                       // its code display
    engine::Ref<PlantedBombBehaviour> plantedBomb;            // the bomb on the obstacle (run time)
    std::vector<engine::Ref<engine::SceneObject>> fpsStuffToBeDisable; // hidden while the bomb is in hands
    engine::Ref<UIController> ui;
    engine::Ref<GameController> gc;
    engine::Ref<AnimationEventsReceiver> eventsReceiver; // collects the arming code
    std::string plantedBombDigits;                       // the code of the bomb being placed
    engine::Ref<engine::SceneObject> bombTriggerObj;     // the bomb spot that started the flow (run time)
    engine::Ref<HurdleBehaviour> hurdleBehaviour;        // the obstacle that receives the bomb (run time)

    static constexpr double kThrowDelay = 0.1;   // after the hold, before the throw
    static constexpr double kShowPlaced = 1.0;   // the thrown bomb in view
    static constexpr double kBackToWeapon = 1.5; // the fade back, then the bomb lands on the obstacle

    void awake() override; // the hands model, shown in play, made ready now
    void update() override;
    void onDisable() override { placing_ = false; } // its routines stop with it

    void StartBombPlanting(bool isStartPlant, engine::Ref<engine::SceneObject> triggerObj);
    void EnableBombScenerio(bool isEnable);
    void SetBombPositionAndText();
    engine::Routine TimeOverNowPlantBomb();

    bool placing() const { return placing_; } // the armed bomb is on its way to the obstacle

private:
    bool placing_ = false;
};

// On the hands model: each key press of the arming animation adds a random digit to the code.
class AnimationEventsReceiver : public engine::Component {
public:
    engine::AssetRef buttonPressSound;
    engine::Ref<audio::AudioSource> audioSource;
    engine::Ref<ui::Text> showDigit; // the code on the bomb in hands
    int32_t number = 0;              // the last digit
    std::string numberString;        // the code so far

    void awake() override { prepare(); }
    void prepare() override; // its key sound rendered before the first press

    void BombButtonPress();
    std::string GetBombDigits() { return numberString; }
    void EmptyString();
};

void registerPlantBomb();
