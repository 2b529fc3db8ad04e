// The keyboard focus of the UI model: at most one text field takes typed text at a time. The app (the
// desktop client's text input, the driver) types into whatever holds the focus; a field takes it when
// it is shown and gives it back when it goes, so the app knows when to open the system's text input.
#pragma once

#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class Engine;
}
namespace input {
enum class Key;
}

namespace ui {

// A component that edits text while it holds the focus.
class TextTarget {
public:
    virtual ~TextTarget() = default;
    virtual void textTyped(std::string_view text) = 0; // characters, UTF-8, as the keyboard produced them
    virtual void textErased() = 0;                     // Backspace
    virtual void textSubmitted() = 0;                  // Enter
    virtual void textCancelled() = 0;                  // Escape
};

class TextFocus {
public:
    static TextFocus& of(engine::Engine& e); // installed on first use

    // field must also be a TextTarget; the last one to take the focus has it.
    void take(engine::Component& field);
    void release(const engine::Component& field); // only when it holds the focus
    // The field with the focus; null when none, or when it was destroyed or disabled.
    TextTarget* focused() const;

    bool type(std::string_view text); // false when no field has the focus
    // Backspace, Return and Escape edit the focused field (true); any other key, or no field, false.
    bool key(input::Key k);

private:
    engine::Ref<engine::Component> field_;
};

} // namespace ui
