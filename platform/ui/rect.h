// Rect: where a UI element sits inside its parent, in reference pixels (y up). The canvas is 1080
// reference pixels tall whatever the window, and as wide as the window's aspect makes it. Scale and the
// turn about the screen's forward axis come from the object's transform.
#pragma once

#include "platform/engine/math.h"
#include "platform/ui/ui_component.h"

namespace ui {

using engine::Vec2;

// A screen-space box in pixels, bottom-left origin.
struct Box {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// Maps an element's own coordinates (reference pixels from its pivot) to screen pixels.
struct Placement {
    Vec2 offset{0, 0};                   // screen position of the element's pivot
    Vec2 scale{1, 1};                    // screen pixels per local unit
    Vec2 localMin{0, 0}, localMax{0, 0}; // its rectangle around the pivot, local units
    Vec2 localSize() const { return localMax - localMin; }
    Box box() const; // the rectangle on screen
    Vec2 toScreen(Vec2 local) const { return offset + scale * local; }
};

class Rect : public UiComponent {
public:
    Vec2 anchorMin{0.5f, 0.5f};  // parent-relative corner (0..1) the rect's min corner follows
    Vec2 anchorMax{0.5f, 0.5f};  // parent-relative corner (0..1) the rect's max corner follows
    Vec2 pivot{0.5f, 0.5f};      // own point (0..1) that the position places and scale/rotation turn about
    Vec2 anchoredPosition{0, 0}; // pivot offset from the anchor point, reference pixels
    Vec2 size{100, 100};         // size, added to the anchors' span when they are apart

    // Sets both anchors to one point (the usual case: top edge, a corner, the centre).
    void setAnchor(Vec2 a) { anchorMin = anchorMax = a; }
    // Position of the pivot relative to the parent's pivot, reference pixels.
    Vec2 localPosition() const;
    void setLocalPosition(Vec2 p);
    Vec2 rectSize() const;       // actual size, anchors included
    Box screenBox() const;       // on screen now
    Placement placement() const; // on screen now, with the local frame
};

// Places a child inside its parent's placement (shared by layout, hit tests and the renderer).
Placement placeChild(const Placement& parent, const Rect* child, Vec2 childScale);
// The placement of a canvas on a screen of that size (reference height 1080).
Placement canvasPlacement(Vec2 screenSize, float referenceHeight = 1080.0f);

} // namespace ui
