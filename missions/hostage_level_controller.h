// The hostage rescue of a level. For now only the fire start that the game controller and the level's
// trigger call.
#pragma once

#include "platform/engine/component.h"

class HostageLevelController : public engine::Component {
public:
    virtual void fireMolotove() {} // throws the fire bottle and starts the fire
};

void registerHostageLevelController();
