#include "enemies/terrorist_controller.h"

#include "platform/engine/registry.h"

void registerTerroristController() {
    engine::registerType<TerroristController>("TerroristController")
        .op("MakeEnemyFlash", &TerroristController::MakeEnemyFlash);
}
