// The not-enough-cash panel: its back button closes it.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}
namespace ui {
class Button;
}

class NoCahPanel : public engine::Component {
public:
    engine::Ref<ui::Button> backBtn;               // closes the panel
    engine::Ref<ui::Button> watchVideoBtn;         // wired in the scene; nothing here drives it
    engine::Ref<engine::SceneObject> noCashEffect; // wired in the scene; nothing here drives it

    void onEnable() override;

private:
    bool listenerAdded_ = false; // the close listener is added once, however often the panel opens
};

void registerNoCahPanel();
