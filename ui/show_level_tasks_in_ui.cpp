/*
 * Turns the task flags and counts of a level into a stacked list of sentences. On start the list
 * calls SetPopUi on the current level controller, if there is one; SetTaskUI takes the flags,
 * shows or hides the lines and writes the sentences of the shown ones. stackLines then closes the
 * gaps that hidden lines leave, which is why it runs last.
 */
#include "ui/show_level_tasks_in_ui.h"

#include "core/level_controller.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "ui/hud_widgets.h"

using hud::setShown;

namespace {

constexpr float kLineGap = 4.0f; // reference pixels between stacked lines

// A line without a label is skipped, so its object can still be shown.
void say(const engine::Ref<ui::Text>& label, std::string sentence) {
    if (label) label->text = std::move(sentence);
}

} // namespace

void ShowLevelTasksInUI::onEnable() {
    // A second list enabled while the first is still referenced does not replace it.
    if (!instance) instance = this;
}

void ShowLevelTasksInUI::start() {
    if (LevelController::instance) LevelController::instance->SetPopUi();
}

void ShowLevelTasksInUI::SetTaskUI(bool isBombPlant, int bombCount, bool isTotalEnemies, int enemiesCount,
                                   bool isHeadShot, int headShotCount, bool isGunProperties, bool isRescue,
                                   int gunKillCount, std::string gunName, bool isGrenade, int grenadeCount) {
    // Each of the six lines is set on every call, so a line shown by an earlier call disappears
    // when its flag is now false.
    setShown(plantbombObj, isBombPlant);
    setShown(totalEnemiesObj, isTotalEnemies);
    setShown(headShotObj, isHeadShot);
    setShown(gunPropertiesObj, isGunProperties);
    setShown(grenadePropertiesObj, isGrenade);
    setShown(hostagesPropertiesObj, isRescue);
    // Sentences are written only for shown lines; a hidden label keeps its old text.
    if (isBombPlant) say(plantBombText, "plant " + std::to_string(bombCount) + " bombs.");
    if (isTotalEnemies) say(totalEnemiesText, "kill " + std::to_string(enemiesCount) + " enemies.");
    if (isHeadShot) say(headShotText, "kill " + std::to_string(headShotCount) + " with headShot.");
    if (isGunProperties)
        say(gunPropertiesText, "shoot " + std::to_string(gunKillCount) + " with " + gunName + " gun.");
    if (isGrenade) say(grenadePropertiesText, "kill " + std::to_string(grenadeCount) + " with grenade.");
    stackLines();
}

void ShowLevelTasksInUI::stackLines() {
    // The order of this array is the order on screen, from top to bottom.
    const engine::Ref<engine::SceneObject>* lines[] = {&plantbombObj,     &totalEnemiesObj,      &headShotObj,
                                                       &gunPropertiesObj, &grenadePropertiesObj, &hostagesPropertiesObj};
    float top = 0.0f;
    for (const auto* line : lines) {
        // Looks at the line's own active flag, so the layout does not depend on whether a parent
        // is hidden.
        if (!*line || !(*line)->activeSelf()) continue;
        auto* rect = (*line)->getComponent<ui::Rect>();
        if (!rect) continue;
        rect->anchoredPosition.y = -top;
        top += rect->rectSize().y + kLineGap;
    }
}

void registerShowLevelTasksInUI() {
    engine::registerType<ShowLevelTasksInUI>("ShowLevelTasksInUI")
        .field("plantBombText", &ShowLevelTasksInUI::plantBombText)
        .field("totalEnemiesText", &ShowLevelTasksInUI::totalEnemiesText)
        .field("headShotText", &ShowLevelTasksInUI::headShotText)
        .field("gunPropertiesText", &ShowLevelTasksInUI::gunPropertiesText)
        .field("grenadePropertiesText", &ShowLevelTasksInUI::grenadePropertiesText)
        .field("rescueHostagesText", &ShowLevelTasksInUI::rescueHostagesText)
        .field("plantbombObj", &ShowLevelTasksInUI::plantbombObj)
        .field("totalEnemiesObj", &ShowLevelTasksInUI::totalEnemiesObj)
        .field("headShotObj", &ShowLevelTasksInUI::headShotObj)
        .field("gunPropertiesObj", &ShowLevelTasksInUI::gunPropertiesObj)
        .field("grenadePropertiesObj", &ShowLevelTasksInUI::grenadePropertiesObj)
        .field("hostagesPropertiesObj", &ShowLevelTasksInUI::hostagesPropertiesObj)
        .op("SetTaskUI", &ShowLevelTasksInUI::SetTaskUI);
}
