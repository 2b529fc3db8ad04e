// On-screen joystick: a UI area (its Rect) that takes the finger starting on it and reads that
// finger's offset from the area's centre as two axes in -1..1 (clamped to the unit circle).
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace ui {
class Rect;
}

namespace touch {

class Joystick : public engine::Component {
public:
    float radius = 0;   // reference pixels of full deflection; 0 = half the area's smaller side
    float deadZone = 0; // share of the radius that reads as 0 (0..1)
    engine::Ref<ui::Rect> knob; // optional: moved under the finger (or by the override), centred when let go

    void onEnable() override;
    void onDisable() override;

    float axisX() const { return overridden_ ? override_.x : axes_.x; }
    float axisY() const { return overridden_ ? override_.y : axes_.y; }
    engine::Vec2 axes() const { return {axisX(), axisY()}; }
    bool isHeld() const { return finger_ >= 0; }
    int fingerId() const { return finger_; }

    // Axes from elsewhere (keyboard, gamepad, the driver) until cleared; clamped to -1..1.
    void setOverride(engine::Vec2 axes);
    void clearOverride();

    // The touch kit's side.
    bool contains(engine::Vec2 screen) const;
    void take(int fingerId, engine::Vec2 screen);
    void follow(engine::Vec2 screen);
    void release();

    // By-name forms.
    float opGetAxisX() { return axisX(); }
    float opGetAxisY() { return axisY(); }

private:
    void placeKnob(engine::Vec2 axes);

    engine::Vec2 axes_{0, 0};
    engine::Vec2 override_{0, 0};
    bool overridden_ = false;
    int finger_ = -1;
};

void registerTypes(); // Joystick

} // namespace touch
