#include "missions/hostage_level_controller.h"

#include "platform/engine/registry.h"

void registerHostageLevelController() {
    engine::registerType<HostageLevelController>("HostageLevelController")
        .op("fireMolotove", &HostageLevelController::fireMolotove);
}
