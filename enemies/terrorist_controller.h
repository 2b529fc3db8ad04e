// A terrorist enemy. For now only the flash-bang entry the game controller calls.
#pragma once

#include "platform/engine/component.h"

class TerroristController : public engine::Component {
public:
    virtual void MakeEnemyFlash() {} // blinds it
};

void registerTerroristController();
