/*
 * Holds one reference to the field being edited and forwards typed text and editing keys to it,
 * checking at each use that it is still active.
 */
#include "platform/ui/text_focus.h"

#include "platform/engine/engine.h"
#include "platform/input/raw_input.h"

namespace ui {

TextFocus& TextFocus::of(engine::Engine& e) {
    if (auto* s = e.service<TextFocus>()) return *s;
    return e.setService(std::make_unique<TextFocus>());
}

void TextFocus::take(engine::Component& field) {
    // A component that is not a TextTarget is ignored, and the previous holder keeps the focus.
    if (dynamic_cast<TextTarget*>(&field)) field_ = &field;
}

void TextFocus::release(const engine::Component& field) {
    // A late release from a field that has already lost the focus must not clear the new holder.
    if (field_.get() == &field) field_.reset();
}

TextTarget* TextFocus::focused() const {
    engine::Component* c = field_.get();
    if (!c || !c->isActiveAndEnabled()) return nullptr;
    return dynamic_cast<TextTarget*>(c);
}

bool TextFocus::type(std::string_view text) {
    TextTarget* t = focused();
    if (!t) return false;
    t->textTyped(text);
    return true;
}

bool TextFocus::key(input::Key k) {
    TextTarget* t = focused();
    if (!t) return false;
    switch (k) {
    case input::Key::Backspace: t->textErased(); return true;
    case input::Key::Return: t->textSubmitted(); return true;
    case input::Key::Escape: t->textCancelled(); return true;
    default: return false;
    }
}

} // namespace ui
