/*
 * Gathers the registration calls of the modules into two entry points, one for core and one for
 * the whole game.
 */
#include "core/register_types.h"

#include "core/game_controller.h"
#include "core/level_controller.h"
#include "core/level_meta.h"
#include "core/level_supplies.h"
#include "core/moble_input_controller.h"
#include "enemies/register_types.h"
#include "missions/register_types.h"
#include "services/register_types.h"
#include "ui/register_types.h"

void registerCoreTypes() {
    registerLevelMeta();
    registerLevelController();
    registerLevelSupplies();
    registerGameController();
    registerMobleInputController();
}

// Includes registerCoreTypes, so a caller uses this one alone; calling both would register the
// core types twice.
void registerGameTypes() {
    registerServiceTypes();
    registerUiTypes();
    registerEnemyTypes();
    registerMissionTypes();
    registerCoreTypes();
}
