// The screen-capture blur behind a menu: the finished frame is copied into a texture when the game asks
// (CamBlurController), and while the game shows the capture's panel the copy is drawn blurred over the
// 3D view, under the UI. Self-contained: its own texture, program and quad.
#pragma once

#include <string>

#include "apps/game/backend.h"
#include "apps/game/shaders.h"
#include "platform/ui/rect.h"

namespace engine {
class Engine;
}

namespace game {

extern const ShaderPair kBlurShader;

class ScreenBlur {
public:
    ScreenBlur() = default;
    ~ScreenBlur();
    ScreenBlur(const ScreenBlur&) = delete;
    ScreenBlur& operator=(const ScreenBlur&) = delete;

    bool init(bool es, std::string& error); // needs the GL context current

    // After the frame is drawn, before the swap: copies it when the game's blur asked for a capture.
    void captureIfAsked(engine::Engine& e, Size viewport);
    // Between the 3D view and the UI: the blurred capture in its panel's place while the panel shows.
    void drawIfShown(engine::Engine& e, Size viewport);

    bool hasCapture() const { return captured_; }
    void capture(Size viewport);
    void draw(const ui::Box& box, Size viewport);

private:
    unsigned program_ = 0, texture_ = 0, vao_ = 0, vbo_ = 0;
    int uScreen_ = -1, uTexel_ = -1, uImage_ = -1, uBox_ = -1;
    Size size_{0, 0};
    bool captured_ = false;
};

} // namespace game
