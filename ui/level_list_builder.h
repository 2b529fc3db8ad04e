// Builds the level selection's buttons from the campaign: one button per level the gameplay scene holds,
// so the list grows with the campaign without editing the menu. Runs at wake-up, before the level
// selection is first shown, and hands the buttons to the menu in level order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {
class Engine;
class SceneObject;
} // namespace engine
class MainMenuController;

class LevelListBuilder : public engine::Component {
public:
    std::string campaignScene = "Gameplay";   // the scene whose game controller lists the levels
    engine::TemplateRef buttonTemplate;       // one button: LevelBtnController, Button, "Number" label
    engine::Ref<engine::SceneObject> grid;    // parent of the buttons
    engine::Ref<MainMenuController> menu;     // takes the buttons and their taps
    int32_t columns = 5;                      // buttons per row
    engine::Vec2 spacing{300, 230};           // between button centres, reference pixels

    void awake() override;
};

namespace levels {
// The number of levels in the game controller's level list of that scene file, up to the first null
// entry (a number with no level yet), or nullopt (error set) when the file cannot be read or holds no
// game controller.
std::optional<int> campaignLength(engine::Engine& e, const std::string& sceneName, std::string& error);
// The same from a content folder, before any engine exists (the apps check their command line with it).
std::optional<int> campaignLength(const std::filesystem::path& contentRoot, const std::string& sceneName,
                                  std::string& error);
} // namespace levels

void registerLevelListBuilder();
