// The touch list for this frame, fed by the app or the driver, and handed to the UI's pointer events
// and to the on-screen joysticks at the input phase. The mouse of the desktop client is one more finger.
#pragma once

#include <vector>

#include "platform/engine/math.h"

namespace engine {
class Engine;
}

namespace touch {

class Joystick;

enum class Phase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Phase phase = Phase::Began;
    engine::Vec2 position{0, 0};      // pixels, bottom-left origin
    engine::Vec2 deltaPosition{0, 0}; // since the touch's last report
    float deltaTime = 0;              // seconds since the touch's last report
};

class TouchInput {
public:
    static TouchInput& of(engine::Engine& e); // installed on first use, with its input-phase system

    // From the app or driver: a touch as it happened since the last frame. A finger that reports
    // nothing in a frame stays down as Stationary until it reports Ended or Canceled.
    void report(const Touch& t);
    void releaseAll(); // every finger down ends next frame

    // This frame's touches, in the order the fingers went down.
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch* find(int fingerId) const;

    bool isPointerOverUI(int fingerId) const; // that finger is over a UI element that takes pointers
    // On (the default), a joystick only takes a finger when the joystick is the front-most UI element
    // under it; off, any finger that starts inside its area.
    void setUICompatibility(bool on) { uiCompatibility_ = on; }
    bool uiCompatibility() const { return uiCompatibility_; }

    void addJoystick(Joystick* j);
    void removeJoystick(Joystick* j);

    void beginFrame(); // the input phase

    explicit TouchInput(engine::Engine& e);

private:
    struct Extra {
        bool began = false; // went down this frame (it may also have ended already)
    };
    void dispatch();

    engine::Engine* engine_;
    std::vector<Touch> touches_;
    std::vector<Extra> extra_; // parallel to touches_
    std::vector<Touch> pending_;
    std::vector<Joystick*> joysticks_;
    bool uiCompatibility_ = true;
};

} // namespace touch
