/*
 * Puts the mission components' separate register functions behind a single call for start-up code;
 * a new component reaches the engine's registry only once its function is added here.
 */
#include "missions/register_types.h"

#include "missions/bomb_props.h"
#include "missions/hostage_level_controller.h"
#include "missions/level_props.h"
#include "missions/plant_bomb.h"
#include "missions/planted_bomb_behaviour.h"
#include "missions/player_trigger_controller.h"
#include "missions/timer_controller.h"

void registerMissionTypes() {
    registerPlayerTriggerController();
    registerHostageLevelController();
    registerPlantBomb();
    registerPlantedBombBehaviour();
    registerTimerController();
    registerBombProps();
    registerLevelProps();
}
