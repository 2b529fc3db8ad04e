// The in-play task panel: one row per task of the level with its progress. For now only what the level
// controller calls; the rows and their animations are still to come.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

class LevelTaskUIHandler : public engine::Component {
public:
    static inline engine::Ref<LevelTaskUIHandler> instance; // the first panel enabled

    virtual void SetLevelTaskUI(bool isBombPlant, bool isTotalEnemies, bool isHeadShot, bool isSpecialGun,
                                bool isGrenade) {}
    virtual void UpdateTaskUI() {}
    virtual void ShowTaskCompletedAnim(std::string taskName) {}
};

void registerLevelTaskUIHandler();
