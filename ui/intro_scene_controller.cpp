#include "ui/intro_scene_controller.h"

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"
#include "ui/hud_widgets.h"

void IntroSceneController::startGameOnClick() {
    hud::setShown(loadingScreen, true);
    auto& scenes = engine::SceneManager::install(engine());
    if (scenes.isLoading()) return; // tapped again while the menu loads
    // Staged: the scene switches at the end of a frame, not under the button's callback.
    scenes.loadSceneAsync("MainMenu");
}

void registerIntroSceneController() {
    engine::registerType<IntroSceneController>("IntroSceneController")
        .field("loadingScreen", &IntroSceneController::loadingScreen)
        .op("startGameOnClick", &IntroSceneController::startGameOnClick);
}
