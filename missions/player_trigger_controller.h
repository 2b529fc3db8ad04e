// A trigger volume inside a level object that reacts to the player walking in: the level's activation
// trigger, a bomb zone, the start of the hostage fire, or waking a chosen group of enemies.
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}

class PlayerTriggerController : public engine::Component {
public:
    bool isHostageLevel = false;   // starts the hostage fire
    bool isPlantBombLevel = false; // a bomb zone
    bool isSpecialTrigger =
        false; // wakes enemiesToActivate on a rescue level; such a level ends by its own flow
    std::vector<engine::Ref<engine::SceneObject>> enemiesToActivate; // what a special trigger wakes

    void onTriggerEnter(physics::Collider& other) override;
    void onTriggerExit(physics::Collider& other) override;
};

void registerPlayerTriggerController();
