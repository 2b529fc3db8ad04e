// EnemyGunMuzzelController: on a scripted enemy's muzzle-flash object; each time the flash is shown it
// hides itself again a tenth of a second later.
#pragma once

#include "platform/engine/component.h"

class EnemyGunMuzzelController : public engine::Component {
public:
    static constexpr double kShowSeconds = 0.1;

    void onEnable() override;
    void hideMuzzel();
};

void registerEnemyGunMuzzelController();
