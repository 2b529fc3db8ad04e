// Slider: a value between minValue and maxValue (0..1 by default) set by dragging across its rect from
// left to right, or from code; change listeners get the new value.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/binding.h"
#include "platform/ui/selectable.h"

namespace ui {

class Slider : public Selectable, public PointerHandler, public DragHandler {
public:
    float value = 0; // minValue..maxValue
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;           // rounds the value
    std::vector<Binding> onValueChanged; // called with the new value appended to the arguments

    void setValue(float v);              // clamps; listeners run when it changes
    void setValueWithoutNotify(float v); // clamps; no listeners
    float normalizedValue() const;       // 0..1 across the range
    void addChangeListener(std::function<void(float)> f) { listeners_.push_back(std::move(f)); }
    void removeAllListeners() { listeners_.clear(); }

    void pointerDown(const PointerEvent& e) override;
    void drag(const PointerEvent& e) override;

    // By-name forms.
    void opSetValue(float v) { setValue(v); }
    float opGetValue() { return value; }

private:
    void setFromPointer(engine::Vec2 screen);
    float clampValue(float v) const;

    std::vector<std::function<void(float)>> listeners_;
};

} // namespace ui
