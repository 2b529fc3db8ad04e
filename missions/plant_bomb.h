// The bomb-in-hands planting flow. Declared so the game controller can hold it; still to come.
#pragma once

#include "platform/engine/component.h"

class PlantBomb : public engine::Component {};

void registerPlantBomb();
