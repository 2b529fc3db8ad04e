// Button: click, press and release listeners bound by name in content, or added in code.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/binding.h"
#include "platform/ui/selectable.h"

namespace ui {

class Button : public Selectable, public PointerHandler {
public:
    std::vector<Binding> onClick;   // pressed and released over the button
    std::vector<Binding> onPress;   // pointer went down on it (hold buttons)
    std::vector<Binding> onRelease; // that pointer came up, wherever it is

    void addClickListener(std::function<void()> f) { clickListeners_.push_back(std::move(f)); }
    void addPressListener(std::function<void()> f) { pressListeners_.push_back(std::move(f)); }
    void addReleaseListener(std::function<void()> f) { releaseListeners_.push_back(std::move(f)); }
    void removeAllListeners(); // code listeners only; content bindings stay
    void click();              // as if tapped: the click listeners run when interactable
    bool isPressed() const { return pressedBy_ >= 0; }

    void pointerDown(const PointerEvent& e) override;
    void pointerUp(const PointerEvent& e) override;
    void pointerClick(const PointerEvent& e) override;
    void onDisable() override;

private:
    void release();

    std::vector<std::function<void()>> clickListeners_, pressListeners_, releaseListeners_;
    int pressedBy_ = -1; // pointer holding it
};

} // namespace ui
