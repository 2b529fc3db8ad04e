/*
 * Adds the close listener the first time the panel is enabled with a back button set; without a
 * button, the next enable tries again.
 */
#include "ui/no_cah_panel.h"

#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/button.h"

void NoCahPanel::onEnable() {
    if (!backBtn || listenerAdded_) return;
    engine::Ref<NoCahPanel> self(this);
    // The click deactivates the panel's own object.
    backBtn->addClickListener([self] {
        if (self) self->object().setActive(false);
    });
    listenerAdded_ = true;
}

void registerNoCahPanel() {
    engine::registerType<NoCahPanel>("NoCahPanel")
        .field("backBtn", &NoCahPanel::backBtn)
        .field("watchVideoBtn", &NoCahPanel::watchVideoBtn)
        .field("noCashEffect", &NoCahPanel::noCashEffect);
}
