// Pointer events and the interfaces of components that take them. The event system hands an event to
// every handler component on the front-most hit object or the nearest ancestor that has one.
#pragma once

#include "platform/engine/math.h"
#include "platform/ui/ui_component.h"

namespace ui {

struct PointerEvent {
    int pointerId = 0;                // finger id (the mouse is a finger too)
    engine::Vec2 position{0, 0};      // screen pixels now
    engine::Vec2 delta{0, 0};         // movement since the last event of this pointer
    engine::Vec2 pressPosition{0, 0}; // where it went down
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void pointerDown(const PointerEvent&) {}
    virtual void pointerUp(const PointerEvent&) {}    // to the object pressed, wherever the pointer is now
    virtual void pointerClick(const PointerEvent&) {} // released over the object it went down on
};

class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void beginDrag(const PointerEvent&) {}
    virtual void drag(const PointerEvent&) {}
    virtual void endDrag(const PointerEvent&) {}
};

// Buttons and sliders: can be switched off, and are then invisible to the pointer.
class Selectable : public UiComponent {
public:
    bool interactable = true;    // takes presses
    bool isInteractable() const; // own flag and every enclosing canvas group's
};

} // namespace ui
