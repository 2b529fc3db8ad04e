/*
 * Gathers the registration functions of the UI components behind one call, so the code that sets
 * up the engine needs a single header from this folder. registerUiTypes does no work of its own
 * and returns nothing; it runs the functions in the listed order.
 */
#include "ui/register_types.h"

#include "ui/intro_scene_controller.h"
#include "ui/level_btn_animation_controller.h"
#include "ui/level_btn_controller.h"
#include "ui/level_list_builder.h"
#include "ui/level_task_ui_handler.h"
#include "ui/loading.h"
#include "ui/main_menu_controller.h"
#include "ui/no_cah_panel.h"
#include "ui/player_options.h"
#include "ui/show_level_tasks_in_ui.h"
#include "ui/ui_controller.h"
#include "ui/weapon_popup_controller.h"
#include "ui/weapon_selection_btn_controller.h"
#include "ui/weapon_selection_controller.h"
#include "ui/ui_element_animation_controller.h"
#include "ui/camera_effects.h"
#include "ui/intro_cinematic.h"
#include "ui/screen_effects.h"

// A new UI component needs two edits here: its header among the includes and its register function
// in this list, or the type stays unknown to the registry.
void registerUiTypes() {
    registerUIController();
    registerLevelTaskUIHandler();
    registerShowLevelTasksInUI();
    registerLoading();
    registerMainMenuController();
    registerLevelBtnController();
    registerLevelBtnAnimationController();
    registerLevelListBuilder();
    registerIntroSceneController();
    registerWeaponSelectionBtnController();
    registerWeaponSelectionController();
    registerWeaponPopupController();
    registerNoCahPanel();
    registerOptionsMenu();
    registerUIElementAnimationController();
    registerScreenEffects();
    registerCameraEffects();
    registerIntroCinematic();
}
