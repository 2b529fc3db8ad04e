/*
 * Turns the object a little each frame by an angle scaled with the frame time, so the spin does
 * not depend on the frame rate: 0.02 seconds gives 1.2 degrees.
 */
#include "enemies/gun_rotationcontroller.h"

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/transform.h"

void GunRotationcontroller::update() {
    const float deg = 60.0f * engine().time().dt();
    transform().rotate(mediKitRotation ? engine::Vec3(0.0f, 0.0f, deg) : engine::Vec3(0.0f, deg, 0.0f));
}

void registerGunRotationcontroller() {
    engine::registerType<GunRotationcontroller>("GunRotationcontroller")
        .field("mediKitRotation", &GunRotationcontroller::mediKitRotation);
}
