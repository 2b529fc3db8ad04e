#include "ui/register_types.h"

#include "ui/level_task_ui_handler.h"
#include "ui/loading.h"
#include "ui/show_level_tasks_in_ui.h"
#include "ui/ui_controller.h"
#include "ui/ui_element_animation_controller.h"

void registerUiTypes() {
    registerUIController();
    registerLevelTaskUIHandler();
    registerShowLevelTasksInUI();
    registerLoading();
    registerUIElementAnimationController();
}
