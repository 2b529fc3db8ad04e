// The base of the components a hit test reads (Rect, Canvas, CanvasGroup, Graphic, Selectable): each
// enable, disable or destruction of one counts as a UI change, so the event system knows its flat list
// of hit targets may be stale. Overrides of onEnable/onDisable must call the base.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"

namespace ui {

namespace detail {
inline uint64_t uiChangeClock = 0; // process-wide: engines in one process only rebuild more often
} // namespace detail

inline uint64_t uiChanges() {
    return detail::uiChangeClock;
}
inline void noteUiChange() {
    ++detail::uiChangeClock;
}

class UiComponent : public engine::Component {
public:
    ~UiComponent() override { noteUiChange(); }
    void onEnable() override { noteUiChange(); }
    void onDisable() override { noteUiChange(); }
};

} // namespace ui
