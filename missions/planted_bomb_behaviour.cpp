#include "missions/planted_bomb_behaviour.h"

#include "platform/engine/registry.h"

void registerPlantedBombBehaviour() {
    engine::registerType<PlantedBombBehaviour>("PlantedBombBehaviour");
}
