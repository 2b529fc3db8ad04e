/*
 * Turns one finger's offset from the centre of a UI area into two axes and moves an optional knob
 * to match. While enabled, a Joystick is registered with TouchInput, which hands it a finger
 * through take, feeds it positions through follow and ends the hold through release. An override
 * hides the finger's axes but does not stop their tracking, so clearing it goes back to the
 * finger's current state.
 */
#include "platform/touch/joystick.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/touch/touch_input.h"
#include "platform/ui/rect.h"

namespace touch {

void Joystick::onEnable() {
    TouchInput::of(engine()).addJoystick(this);
}

void Joystick::onDisable() {
    // Let go first: once unregistered, no release from TouchInput would reach this joystick, and
    // the finger's last axes would stick.
    release();
    TouchInput::of(engine()).removeJoystick(this);
}

void Joystick::setOverride(engine::Vec2 a) {
    override_ = glm::clamp(a, engine::Vec2(-1, -1), engine::Vec2(1, 1));
    overridden_ = true;
    placeKnob(override_);
}

void Joystick::clearOverride() {
    overridden_ = false;
    placeKnob(axes_);
}

void Joystick::placeKnob(engine::Vec2 a) {
    if (!knob) return;
    const auto* r = object().getComponent<ui::Rect>();
    const float reach = radius > 0 ? radius : (r ? 0.5f * std::min(r->size.x, r->size.y) : 0.0f);
    knob->anchoredPosition = a * reach;
}

bool Joystick::contains(engine::Vec2 screen) const {
    const auto* r = object().getComponent<ui::Rect>();
    return r && r->screenBox().contains(screen);
}

void Joystick::take(int fingerId, engine::Vec2 screen) {
    finger_ = fingerId;
    follow(screen);
}

void Joystick::follow(engine::Vec2 screen) {
    if (finger_ < 0) return;
    const auto* r = object().getComponent<ui::Rect>();
    if (!r) return;
    const ui::Placement p = r->placement();
    const engine::Vec2 size = p.localSize();
    // Full deflection in screen pixels: radius is in reference pixels, so the scale converts it.
    // With radius 100 and scale 0.5, reach is 50, and a finger 25 pixels right of centre gives v =
    // (0.5, 0).
    const float reach = (radius > 0 ? radius : 0.5f * std::min(size.x, size.y)) * std::abs(p.scale.x);
    if (!(reach > 0)) return;
    engine::Vec2 v = (screen - p.box().center()) / reach;
    const float len = glm::length(v);
    if (len > 1.0f) v /= len;
    // The knob sits under the finger (up to the rim) even inside the dead zone.
    if (!overridden_) placeKnob(v);
    if (len < deadZone) v = engine::Vec2(0, 0);
    axes_ = v;
}

void Joystick::release() {
    finger_ = -1;
    axes_ = engine::Vec2(0, 0);
    if (!overridden_) placeKnob(axes_);
}

void registerTypes() {
    engine::registerType<Joystick>("Joystick")
        .field("radius", &Joystick::radius)
        .field("deadZone", &Joystick::deadZone)
        .field("knob", &Joystick::knob)
        .op("GetAxisX", &Joystick::opGetAxisX)
        .op("GetAxisY", &Joystick::opGetAxisY);
}

} // namespace touch
