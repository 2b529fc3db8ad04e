#include "ui/level_task_ui_handler.h"

#include "platform/engine/registry.h"

void registerLevelTaskUIHandler() {
    engine::registerType<LevelTaskUIHandler>("LevelTaskUIHandler")
        .op("SetLevelTaskUI", &LevelTaskUIHandler::SetLevelTaskUI)
        .op("UpdateTaskUI", &LevelTaskUIHandler::UpdateTaskUI)
        .op("ShowTaskCompletedAnim", &LevelTaskUIHandler::ShowTaskCompletedAnim);
}
