/*
 * Freezes the finished frame and later shows it softened behind a menu. Two entry points poll the
 * live CamBlurController: one copies the back buffer into a texture, the other picks a rectangle
 * and paints the copy there through the blur program. Both rest on init having succeeded with the
 * GL context current, and painting does nothing until a first copy exists.
 */
#include "apps/game/screen_blur.h"

#include <epoxy/gl.h>

#include "apps/game/renderer.h"
#include "platform/engine/scene_object.h"
#include "ui/camera_effects.h"

namespace game {

// The weights sum to 16 x 16 = 256, so the centre tap counts 16/256 and a corner tap 1/256. uBox
// is in pixels with y up: on a 1280-wide screen x = 320 gives u 0.25 and clip x -0.5.
const ShaderPair kBlurShader{"blur",
                             R"(
layout(location = 0) in vec2 aCorner;
uniform vec2 uScreen;
uniform vec4 uBox;
out vec2 vUv;
void main() {
    vec2 p = mix(uBox.xy, uBox.zw, aCorner);
    vUv = p / uScreen;
    gl_Position = vec4(vUv * 2.0 - 1.0, 0.0, 1.0);
}
)",
                             R"(
in vec2 vUv;
uniform sampler2D uImage;
uniform vec2 uTexel;
out vec4 fragColor;
void main() {
    // A 7x7 tent of linear taps three pixels apart: soft enough to read a menu over.
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int y = -3; y <= 3; ++y) {
        for (int x = -3; x <= 3; ++x) {
            float w = float(4 - abs(x)) * float(4 - abs(y));
            sum += texture(uImage, vUv + vec2(float(x), float(y)) * uTexel * 3.0).rgb * w;
            total += w;
        }
    }
    fragColor = vec4(sum / total, 1.0);
}
)"};

// init creates the program first, so a zero program_ means there is nothing else to free. The GL
// context must still be current here.
ScreenBlur::~ScreenBlur() {
    if (!program_) return;
    glDeleteProgram(program_);
    glDeleteTextures(1, &texture_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

bool ScreenBlur::init(bool es, std::string& error) {
    program_ = compileProgram(es, kBlurShader, error);
    if (!program_) return false;
    uScreen_ = glGetUniformLocation(program_, "uScreen");
    uTexel_ = glGetUniformLocation(program_, "uTexel");
    uImage_ = glGetUniformLocation(program_, "uImage");
    uBox_ = glGetUniformLocation(program_, "uBox");
    const float corners[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Only level 0 is ever filled; the default mipmapped minifying filter would leave the texture
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Taps reach nine pixels out, so at the border they must repeat the edge instead of wrapping
    // to the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

void ScreenBlur::capture(Size viewport) {
    if (!program_ || viewport.width <= 0 || viewport.height <= 0) return;
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The texture follows the window's size; it is reallocated only when that changes.
    if (viewport.width != size_.width || viewport.height != size_.height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, viewport.width, viewport.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        size_ = viewport;
    }
    // The back buffer holds the frame only until the swap, after which its contents are undefined.
    glReadBuffer(GL_BACK);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, viewport.width, viewport.height);
    captured_ = true;
}

// Texture coordinates come from the box's place on the screen, so each part of the copy lands
// where it was captured. Depth, cull and blend stay disabled afterwards.
void ScreenBlur::draw(const ui::Box& box, Size viewport) {
    if (!captured_) return;
    glViewport(0, 0, viewport.width, viewport.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(program_);
    glUniform2f(uScreen_, static_cast<float>(viewport.width), static_cast<float>(viewport.height));
    // Texel size follows the captured texture, which may differ from the viewport if the window
    // was resized since.
    glUniform2f(uTexel_, 1.0f / static_cast<float>(size_.width), 1.0f / static_cast<float>(size_.height));
    glUniform4f(uBox_, box.min.x, box.min.y, box.max.x, box.max.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glUniform1i(uImage_, 0);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}

void ScreenBlur::captureIfAsked(engine::Engine&, Size viewport) {
    CamBlurController* blur = CamBlurController::live.get();
    if (blur && blur->updateTexture) capture(viewport);
}

void ScreenBlur::drawIfShown(engine::Engine&, Size viewport) {
    CamBlurController* blur = CamBlurController::live.get();
    if (!blur || !blur->quadObj || !blur->quadObj->activeInHierarchy()) return;
    // Without a ui::Rect on the panel the blur covers the whole viewport.
    ui::Box box{{0, 0}, {static_cast<float>(viewport.width), static_cast<float>(viewport.height)}};
    if (auto* rect = blur->quadObj->getComponent<ui::Rect>()) box = rect->screenBox();
    draw(box, viewport);
}

} // namespace game
