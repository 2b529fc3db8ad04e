// The main menu scene's controller: its panels, the top bar with the balance, the menu music, the start
// cash and the way into the gameplay scene.
// For now only the surface the store calls; its behaviour is still to come.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

class MainMenuController : public engine::Component {
public:
    virtual void playBtnClick() {}                // the click sound (btnClick)
    virtual void updateDollarsText() {}           // the balance label from stored "Dollars"
    virtual void showSpendCurrencyParticles() {}  // the spend burst and the balance box pop
};
