/*
 * Counts the campaign's levels in the gameplay scene's JSON and creates one menu button for each.
 * campaignLength finds the first GameController's list and counts up to the first null; the engine
 * overload remembers the result for the parsed document, and the folder overload reads the file
 * itself. awake then lays the buttons out in centred rows, numbers them and connects their taps to
 * the menu. Failures travel back as nullopt with an error text, which awake logs.
 */
#include "ui/level_list_builder.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "ui/level_btn_controller.h"
#include "ui/main_menu_controller.h"

namespace levels {

namespace {
// Depth first through the objects of a scene file for the first GameController's "levels".
const engine::json::Value* findLevelList(const engine::json::Value& objects) {
    // A GameController whose "levels" is absent or not an array is passed over and the search goes
    // on.
    for (const engine::json::Value& obj : objects.items()) {
        if (const engine::json::Value* components = obj.find("components"))
            for (const engine::json::Value& c : components->items())
                if (const engine::json::Value* type = c.find("type"); type && type->asString() == "GameController")
                    if (const engine::json::Value* list = c.find("levels"); list && list->isArray()) return list;
        // An object's own components come before its children, and an empty result from a subtree
        // lets the loop go on to the next sibling.
        if (const engine::json::Value* children = obj.find("children"))
            if (const engine::json::Value* list = findLevelList(*children)) return list;
    }
    return nullptr;
}
} // namespace

namespace {
std::optional<int> lengthOf(const engine::json::Value& scene, const std::filesystem::path& file, std::string& error) {
    const engine::json::Value* list = findLevelList(scene);
    if (!list) {
        error = file.string() + ": no GameController with a level list";
        return std::nullopt;
    }
    // A level the campaign does not hold yet is a null entry; no one can play past it, so the list ends
    // before the first one.
    int length = 0;
    for (const engine::json::Value& level : list->items()) {
        if (level.isNull()) break;
        ++length;
    }
    // An empty list, or one that starts with null, gives 0, which is a valid length and not an
    // error.
    return length;
}

} // namespace

std::optional<int> campaignLength(engine::Engine& e, const std::string& sceneName, std::string& error) {
    // The menu asks at every visit: the scene manager keeps the parsed file, and the length found in that
    // very document is kept with it (a changed file is a new document).
    engine::SceneManager& scenes = engine::SceneManager::install(e);
    if (auto doc = scenes.document(sceneName)) {
        // One remembered document per thread; asking for another scene replaces it. The weak
        // pointer does not keep the parsed file alive.
        thread_local std::weak_ptr<const engine::json::Value> counted;
        thread_local int length = 0;
        // An expired pointer locks to null and doc is not null here, so a new document at a reused
        // address cannot match by mistake.
        if (counted.lock() == doc) return length;
        const std::optional<int> n = lengthOf(*doc, scenes.contentRoot() / "scenes" / (sceneName + ".json"), error);
        // A failure is not remembered, so each call searches again and fills in error.
        if (n) {
            counted = doc;
            length = *n;
        }
        return n;
    }
    // Should this read succeed after all, its length is returned but not kept.
    return campaignLength(scenes.contentRoot(), sceneName, error); // for its error line
}

std::optional<int> campaignLength(const std::filesystem::path& contentRoot, const std::string& sceneName,
                                  std::string& error) {
    const auto file = contentRoot / "scenes" / (sceneName + ".json");
    const std::optional<std::string> text = engine::json::readFile(file);
    if (!text) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    engine::json::ParseResult parsed = engine::json::parse(*text, file.string());
    if (!parsed) {
        error = parsed.error.format();
        return std::nullopt;
    }
    return lengthOf(*parsed.value, file, error);
}

} // namespace levels

void LevelListBuilder::awake() {
    std::string error;
    const std::optional<int> count = levels::campaignLength(engine(), campaignScene, error);
    if (!count) {
        engine().log().error("LevelListBuilder: " + error);
        return;
    }
    if (!grid || !buttonTemplate) {
        engine().log().error("LevelListBuilder: the grid or the button template is not set");
        return;
    }
    // A column count of zero or less would otherwise divide by zero or give negative rows.
    const int cols = std::max(columns, 1);
    // Rounds up: 12 levels in 5 columns make (12 + 4) / 5 = 3 rows, and 0 levels make none.
    const int rows = (*count + cols - 1) / cols;
    // Cleared only once the count and the references have passed, so an earlier return leaves the
    // menu's list untouched.
    if (menu) menu->levelBtns.clear();
    for (int n = 1; n <= *count; ++n) {
        engine::SceneObject* button =
            engine::instantiate(engine(), buttonTemplate, engine::Vec3(0.0f), engine::kIdentity, grid.get());
        // The buttons made so far stay in the grid and in the menu's list.
        if (!button) return; // logged by instantiate
        button->setName("Level" + std::to_string(n));
        const int row = (n - 1) / cols, col = (n - 1) % cols;
        // For 12 levels in 5 columns the last row holds 12 - 10 = 2 buttons. At a spacing of 300
        // they sit at x -150 and 150, while a full row runs from -600 to 600. The first row gets
        // the highest y.
        const int inRow = row == rows - 1 ? *count - row * cols : cols; // the last row is centred too
        if (auto* rect = button->getComponent<ui::Rect>())
            rect->anchoredPosition = engine::Vec2((static_cast<float>(col) - (inRow - 1) * 0.5f) * spacing.x,
                                                  ((rows - 1) * 0.5f - static_cast<float>(row)) * spacing.y);
        if (engine::SceneObject* number = button->find("Number"))
            if (auto* label = number->getComponent<ui::Text>()) label->text = std::to_string(n);
        auto* controller = button->getComponent<LevelBtnController>();
        if (controller) controller->levelNumber = n;
        // The tap is stored as a target object, component and operation name with n as its
        // argument, so levelSelected must stay registered under that name.
        if (auto* b = button->getComponent<ui::Button>(); b && menu)
            b->onClick.push_back({&menu->object(), "MainMenuController", "levelSelected",
                                  {engine::json::Value::integer(n)}});
        // Added even when the controller is null, so index n - 1 always stands for level n.
        if (menu) menu->levelBtns.emplace_back(controller);
    }
}

void registerLevelListBuilder() {
    engine::registerType<LevelListBuilder>("LevelListBuilder")
        .field("campaignScene", &LevelListBuilder::campaignScene)
        .field("buttonTemplate", &LevelListBuilder::buttonTemplate)
        .field("grid", &LevelListBuilder::grid)
        .field("menu", &LevelListBuilder::menu)
        .field("columns", &LevelListBuilder::columns)
        .field("spacing", &LevelListBuilder::spacing);
}
