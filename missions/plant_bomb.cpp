#include "missions/plant_bomb.h"

#include "platform/engine/registry.h"

void registerPlantBomb() {
    engine::registerType<PlantBomb>("PlantBomb");
}
