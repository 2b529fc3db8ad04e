#include "ui/show_level_tasks_in_ui.h"

#include "platform/engine/registry.h"

void registerShowLevelTasksInUI() {
    engine::registerType<ShowLevelTasksInUI>("ShowLevelTasksInUI")
        .op("SetTaskUI", &ShowLevelTasksInUI::SetTaskUI);
}
