/*
 * Adds a canvas to its engine's event system when enabled and removes it when disabled.
 */
#include "platform/ui/canvas.h"

#include "platform/ui/event_system.h"

namespace ui {

void Canvas::onEnable() {
    UiComponent::onEnable();
    EventSystem::of(engine()).addCanvas(this);
}
void Canvas::onDisable() {
    UiComponent::onDisable();
    EventSystem::of(engine()).removeCanvas(this);
}

} // namespace ui
