// GunRotationcontroller: spins a pickup in place, 60 degrees per second about its own y axis (z for the
// medical kit).
#pragma once

#include "platform/engine/component.h"

class GunRotationcontroller : public engine::Component {
public:
    bool mediKitRotation = false; // spin about z instead of y

    void update() override;
};

void registerGunRotationcontroller();
