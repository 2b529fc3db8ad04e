// Canvas (the root of a UI tree, drawn over the 3D view) and CanvasGroup (fades and switches a subtree).
#pragma once

#include "platform/engine/math.h"
#include "platform/ui/ui_component.h"

namespace ui {

class Canvas : public UiComponent {
public:
    int sortOrder = 0;            // higher draws in front
    float referenceHeight = 1080; // reference pixels from bottom to top of the screen

    void onEnable() override;
    void onDisable() override;
};

class CanvasGroup : public UiComponent {
public:
    float alpha = 1;          // multiplies the opacity of everything below; 0 also hides it from the pointer
    bool interactable = true; // buttons and sliders below take presses
    bool blocksRaycasts = true; // anything below can be hit at all
};

} // namespace ui
