// One level button of the level selection: the lock while the level is out of reach, and the selection
// marker on the first level not yet cleared, which also becomes the level to play.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}

class LevelBtnController : public engine::Component {
public:
    int32_t levelNumber = 1;                         // 1-based, set per button
    engine::Ref<engine::SceneObject> selectedCircle; // selection marker
    engine::Ref<engine::SceneObject> lockImage;      // lock

    void onEnable() override;
};

void registerLevelBtnController();
