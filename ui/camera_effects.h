// Effects on the camera and the look: the explosion shake, the screen-capture blur behind menus and the
// touch-look area of the joystick layer.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/ui/selectable.h"

namespace kit {
class LookController;
}
namespace engine {
class SceneObject;
}

// Shakes its object's local rotation; the duration decays by the frame time every frame (a duration of
// 1 shakes for about 4.6 s) and the amplitude shrinks with it. Put it on an object between the look's
// pitch target and the camera so the look and the shake do not fight over one rotation.
class ShakeCamera : public engine::Component {
public:
    static inline engine::Ref<ShakeCamera> instance; // the scene's shaker, the first enabled one
    static constexpr float kEndDuration = 0.01f;

    bool debugMode = false;     // shake as soon as it is enabled
    float shakeAmount = 0;      // degrees
    float shakeDuration = 0;    // decays toward 0 while shaking
    float shakePercentage = 0;  // shakeDuration / startDuration
    float startAmount = 0;
    float startDuration = 0;
    bool isRunning = false;
    bool smooth = false;        // ease toward each new offset instead of jumping to it
    float smoothAmount = 5;

    void onEnable() override;
    void onDisable() override;

    void ShakeCameraMine();                              // the scene's amount and duration
    void ShakeCameraMine(float amount, float duration);  // adds to a shake under way

    engine::Routine shake();

private:
    void begin();
};

// Captures the rendered screen into a texture shown (blurred) on quadObj. The desktop renderer does the
// copy; without one the request is only recorded, so headless runs see the same state changes.
class CamBlurController : public engine::Component {
public:
    static inline engine::Ref<CamBlurController> live; // the last enabled one: the renderer serves it

    bool updateTexture = false;                // a capture is due after the next rendered frame
    engine::Ref<engine::SceneObject> quadObj;  // the panel showing the capture
    uint64_t captures = 0;                     // captures taken (headless: requests served)

    void onEnable() override { live = this; }
    void blurScreen();
    void disableBlur();
    void lateUpdate() override;

private:
    uint64_t requestFrame_ = 0; // the frame blurScreen was called in
};

// Touch look: while a drag on its area is under way, the drag's movement turns the view.
class UI_Aim : public engine::Component, public ui::DragHandler {
public:
    engine::Ref<kit::LookController> PlayerAim;
    bool canMouseLook = false;
    bool hasEvent = false;          // a drag event has been kept (myData is valid)
    ui::PointerEvent myData;        // the last drag event
    engine::Vec2 deltaOfPointer{0, 0};

    void awake() override;
    void update() override;

    void beginDrag(const ui::PointerEvent& e) override;
    void drag(const ui::PointerEvent& e) override;
    void endDrag(const ui::PointerEvent& e) override;

private:
    engine::Vec2 lastPosition_{0, 0};
};

void registerCameraEffects();
