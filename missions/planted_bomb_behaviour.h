// A bomb that can be placed, beeps and blows. Declared so the game controller can hold it; still to come.
#pragma once

#include "platform/engine/component.h"

class PlantedBombBehaviour : public engine::Component {};

void registerPlantedBombBehaviour();
