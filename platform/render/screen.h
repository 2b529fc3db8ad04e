// The window's size in pixels, set by the app (the headless runner keeps the 1920×1080 default). Screen
// coordinates everywhere are pixels from the bottom-left corner, y up.
#pragma once

#include "platform/engine/math.h"

namespace engine {
class Engine;
}

namespace render {

struct Screen {
    int width = 1920;  // pixels
    int height = 1080; // pixels
    engine::Vec2 size() const { return {static_cast<float>(width), static_cast<float>(height)}; }
    float aspect() const {
        return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    }
};

Screen& screen(engine::Engine& e); // the engine's screen (installed on first use)

} // namespace render
