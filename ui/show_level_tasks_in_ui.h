// The task list of the level-start briefing. For now only what the level controller calls.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

class ShowLevelTasksInUI : public engine::Component {
public:
    static inline engine::Ref<ShowLevelTasksInUI> instance; // the first list enabled

    virtual void SetTaskUI(bool isBombPlant, int bombCount, bool isTotalEnemies, int enemiesCount,
                           bool isHeadShot, int headShotCount, bool isGunProperties, bool isRescue,
                           int gunKillCount, std::string gunName, bool isGrenade, int grenadeCount) {}
};

void registerShowLevelTasksInUI();
