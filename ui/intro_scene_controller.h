// The intro scene's start button: a static loading cover, then the main menu.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}

class IntroSceneController : public engine::Component {
public:
    engine::Ref<engine::SceneObject> loadingScreen; // cover shown while the main menu loads

    virtual void startGameOnClick();
};

void registerIntroSceneController();
