// Slides a UI element from startPos to moveToPos each time it is enabled (panels sliding in, a task row's
// completion flourish); optionally spinning while it moves.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/tween/easing.h"

class UIElementAnimationController : public engine::Component {
public:
    engine::Vec3 startPos{0.0f};              // anchored position set when enabled (x, y)
    engine::Vec3 moveToPos{0.0f};             // anchored position it moves to (x, y)
    float speed = 0.1f;                       // seconds of the move
    float startWait = 0.0f;                   // seconds between enabling and the move
    tween::Ease type = tween::Ease::OutBack;  // ease of the move; PingPong goes back and forth 100 times
    bool isRotate = false;                    // also turns -1080 degrees about the screen's axis in 12 s
    float rotateSpeed = 1.0f;                 // authored; the turn's time is fixed

    void onEnable() override;
    void animateElement();
};

void registerUIElementAnimationController();
