#include "platform/ui/button.h"

#include "platform/engine/scene_object.h"
#include "platform/ui/canvas.h"

namespace ui {

bool Selectable::isInteractable() const {
    if (!interactable) return false;
    for (const engine::SceneObject* o = &object(); o; o = o->parent())
        if (const auto* g = o->getComponent<CanvasGroup>(); g && g->enabled() && !g->interactable)
            return false;
    return true;
}

namespace {
// Copies each listener before the call: a listener may add listeners to the same list.
template <class F> void runAll(const std::vector<F>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        F f = list[i];
        f();
    }
}
} // namespace

void Button::removeAllListeners() {
    clickListeners_.clear();
    pressListeners_.clear();
    releaseListeners_.clear();
}

void Button::click() {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    invokeAll(*this, "onClick", onClick);
    runAll(clickListeners_);
}

void Button::pointerDown(const PointerEvent& e) {
    if (!isInteractable() || pressedBy_ >= 0) return;
    pressedBy_ = e.pointerId;
    invokeAll(*this, "onPress", onPress);
    runAll(pressListeners_);
}

void Button::pointerUp(const PointerEvent& e) {
    if (pressedBy_ == e.pointerId) release();
}

void Button::pointerClick(const PointerEvent&) {
    click();
}

// A hold button hidden while held still lets go, so fire or run never stays stuck on.
void Button::onDisable() {
    Selectable::onDisable();
    if (pressedBy_ >= 0) release();
}

void Button::release() {
    pressedBy_ = -1;
    invokeAll(*this, "onRelease", onRelease);
    runAll(releaseListeners_);
}

} // namespace ui
