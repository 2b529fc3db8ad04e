// The task list of the level-start briefing: one sentence per task of the level ("plant 2 bombs.",
// "shoot 6 with AK47 gun."), filled by the level controller when the scene starts. The rescue line's
// sentence is authored. SetTaskUI is virtual so tests can watch what the level asks of the list.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}
namespace ui {
class Text;
}

class ShowLevelTasksInUI : public engine::Component {
public:
    static inline engine::Ref<ShowLevelTasksInUI> instance; // the first list enabled

    engine::Ref<ui::Text> plantBombText;                 // sentence of the bomb line
    engine::Ref<ui::Text> totalEnemiesText;              // of the kill line
    engine::Ref<ui::Text> headShotText;                  // of the head-shot line
    engine::Ref<ui::Text> gunPropertiesText;             // of the gun line
    engine::Ref<ui::Text> grenadePropertiesText;         // of the grenade line
    engine::Ref<ui::Text> rescueHostagesText;            // of the rescue line (authored; nothing writes it)
    engine::Ref<engine::SceneObject> plantbombObj;       // the six lines of the list
    engine::Ref<engine::SceneObject> totalEnemiesObj;
    engine::Ref<engine::SceneObject> headShotObj;
    engine::Ref<engine::SceneObject> gunPropertiesObj;
    engine::Ref<engine::SceneObject> grenadePropertiesObj;
    engine::Ref<engine::SceneObject> hostagesPropertiesObj;

    void onEnable() override;
    void start() override;

    virtual void SetTaskUI(bool isBombPlant, int bombCount, bool isTotalEnemies, int enemiesCount,
                           bool isHeadShot, int headShotCount, bool isGunProperties, bool isRescue,
                           int gunKillCount, std::string gunName, bool isGrenade, int grenadeCount);

private:
    void stackLines(); // shown lines top-down without gaps
};

void registerShowLevelTasksInUI();
