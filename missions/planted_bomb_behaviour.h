// A bomb that can be placed: it beeps and registers itself as the game controller's bomb when it
// appears, shows its arming code, and when the countdown ends blows: counts the bomb task, shakes the
// camera, opens the obstacles around it and leaves the player's fate to the game controller.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace physics {
class Collider;
}

namespace engine {
class SceneObject;
}
namespace ui {
class Text;
}
namespace audio {
class AudioSource;
}

class PlantedBombBehaviour : public engine::Component {
public:
    float bombExplosionTime = 15.0f;    // authored; the countdown is the game controller's
    bool isStartBombTime = false;       // authored; nothing reads it
    engine::TemplateRef blastEffect;    // created where the bomb blows
    engine::Ref<ui::Text> showDigit;    // the code display
    std::string numberString;           // authored; nothing reads it
    engine::Ref<audio::AudioSource> audioSource; // plays the beeps
    engine::AssetRef beepSound, fastBeepSound;
    float shakeCameraAmount = 10.0f;
    float shakeCameraTime = 5.0f;
    float sphereRadiusForBlast = 5.0f;     // obstacles within it are removed
    float sphereRadiusForDetection = 2.0f; // authored; nothing reads it

    void onEnable() override;
    void onDisable() override;
    void prepare() override;

    void PlayBeepSound(bool isFastBeep);
    void BlastBomb();
    void OpenPath();
    void PlantBomd(engine::Vec3 bombPosition);
    void SetString(std::string bombDigits);

private:
    std::vector<physics::Collider*> near_; // scratch for the blast's obstacles, sized while it waits
};

void registerPlantedBombBehaviour();
