/*
 * Turns a pointer's horizontal position into a value and tells listeners when it changes. Press
 * and drag share one path, which ends in setValue, as do changes by name.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/scene_object.h"
#include "platform/ui/rect.h"

namespace ui {

float Slider::clampValue(float v) const {
    // The limits may be given in reverse, but std::clamp needs them in order.
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::setValueWithoutNotify(float v) {
    value = clampValue(v);
}

void Slider::setValue(float v) {
    const float next = clampValue(v);
    // Also ends the recursion when a listener sets the same value again.
    if (next == value) return;
    value = next;
    const engine::json::Value arg = engine::json::Value::number(value);
    invokeAll(*this, "onValueChanged", onValueChanged, &arg);
    // The size is read again each round and the function copied, so a listener may add or clear
    // listeners while it runs.
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
        auto f = listeners_[i];
        f(value);
    }
}

float Slider::normalizedValue() const {
    return maxValue == minValue ? 0.0f : (value - minValue) / (maxValue - minValue);
}

void Slider::setFromPointer(engine::Vec2 screen) {
    const Rect* r = object().getComponent<Rect>();
    if (!r) return;
    const Box b = r->screenBox();
    const float w = b.size().x;
    const float t = w > 0 ? std::clamp((screen.x - b.min.x) / w, 0.0f, 1.0f) : 0.0f;
    setValue(minValue + t * (maxValue - minValue));
}

void Slider::pointerDown(const PointerEvent& e) {
    if (isInteractable()) setFromPointer(e.position);
}

void Slider::drag(const PointerEvent& e) {
    if (isInteractable()) setFromPointer(e.position);
}

} // namespace ui
