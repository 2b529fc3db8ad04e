// The gun pop-up before a mission: the selected gun's icon, the weak-gun warning, the throwable stock
// with its buy and video buttons, and the start button.
// For now only the surface the main menu calls; its behaviour is still to come.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

class WeaponPopupController : public engine::Component {
public:
    static inline engine::Ref<WeaponPopupController> instance; // the first one enabled

    virtual void openGunSelector() {} // hide the pop-up, show the carousel
};
