// Needs an OpenGL context: SDL's offscreen driver gives one with Mesa and no display. Skips when none.
#include <epoxy/gl.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "apps/game/font.h"
#include "apps/game/renderer.h"
#include "apps/game/screen_blur.h"
#include "apps/game/shaders.h"
#include "platform/content/sprites.h"
#include "platform/web/image.h"
#include "platform/ui/graphic.h"
#define SP_GL_LEAK_SUPPRESSIONS
#include "gl_driver_leaks.h"
#include "hud_fixture.h"
#include "platform/engine/transform.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/screen.h"

namespace game::test {
namespace {

// A hidden window with a context of the asked kind, or a skip reason.
class GlContext {
public:
    // Leaves skip empty on success; callers must check it before any GL call. The 0 passed to
    // setenv keeps a value already set in the environment, so a run can still choose other
    // versions.
    GlContext(bool es, int w = 64, int h = 64) {
        // Held to what WebGL 2 / GLES 3.0 and GL 3.3 offer, so nothing newer slips into the shaders.
        ::setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
        ::setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
        ::setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
        // SDL picks its video driver while the subsystem starts, so the hint has to come before
        // SDL_InitSubSystem.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        keepGlDriversLoaded();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            skip = std::string("no video: ") + SDL_GetError();
            return;
        }
        // SDL reads these attributes when the window and context are created, so they are set
        // first. Either GLES 3.0 or core 3.3 is requested.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) context = SDL_GL_CreateContext(window);
        if (!context) skip = std::string("no GL context: ") + SDL_GetError();
    }
    // The context is deleted before the window it was made for. The null checks cover a
    // constructor that stopped early.
    ~GlContext() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    std::string skip;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

TEST(ClientShaders, CompileUnderBothPrefixes) {
    for (bool es : {false, true}) {
        // A new context for each round, destroyed at the end of it, so the ES and the core shaders
        // are compiled under their own kind.
        GlContext gl(es);
        if (!gl.skip.empty()) GTEST_SKIP() << gl.skip;
        for (const ShaderPair* s : kAllShaders) {
            std::string error;
            const unsigned p = compileProgram(es, *s, error);
            // Program 0 means failure, and the message names the shader and the prefix, since one
            // run goes through the whole list twice.
            EXPECT_NE(p, 0u) << s->name << (es ? " as 300 es: " : " as 330 core: ") << error;
            if (p) glDeleteProgram(p);
        }
    }
}

TEST(ClientShaders, ABrokenShaderReportsItsLog) {
    GlContext gl(false);
    if (!gl.skip.empty()) GTEST_SKIP() << gl.skip;
    // The vertex stage uses a name that was never declared while the fragment stage is valid, so
    // the error must name the vertex stage.
    const ShaderPair broken{"broken", "void main() { gl_Position = vec4(undefinedThing); }", "void main() {}"};
    std::string error;
    EXPECT_EQ(compileProgram(false, broken, error), 0u);
    EXPECT_NE(error.find("vertex"), std::string::npos) << error;
}

// Under a GL 3.3 core context and under a GLES 3.0 one.
class ClientRender : public HudFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ClientRender, DrawsTheSceneTheWeaponAndTheUi) {
    const bool es = GetParam();
    GlContext gl(es, 160, 90);
    if (!gl.skip.empty()) GTEST_SKIP() << gl.skip;
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Confirms that the driver gave the kind of context asked for; otherwise one parameter could
    // quietly repeat the other's test.
    ASSERT_EQ(version.find("OpenGL ES") != std::string::npos, es) << version;
    FontAtlas font;
    std::string error;
    font.load(findFont("/nonexistent", ""), error);
    Renderer renderer;
    ASSERT_TRUE(renderer.init(es, font, error)) << error;
    const Size size{160, 90};
    render::screen(engine) = {160, 90};

    engine::SceneObject& cam = scene->createObject("Camera");
    cam.addComponent<render::Camera>().background = {0, 0, 1, 1};
    engine::SceneObject& box = scene->createObject("Box");
    box.transform().setPosition({0, 0, 5});
    box.addComponent<render::MeshRenderer>().color = {1, 0, 0, 1};
    // The weapon sits behind the box's depth but under the camera: it must still show.
    engine::SceneObject& gun = scene->createObject("Gun", &cam);
    // Parented to the camera, so this is an offset from the eye: 0.3 to the right and 0.5 ahead,
    // which puts it right of the middle, where pixel 127 is read.
    gun.transform().setLocalPosition({0.3f, 0, 0.5f});
    gun.transform().setLocalScale({0.1f, 0.1f, 0.1f});
    gun.addComponent<render::MeshRenderer>().color = {0, 1, 0, 1};
    engine::SceneObject& p = panel("Panel", {0, 0}, {1080, 1080});
    // Anchor and pivot at {0, 1} pin the panel's top-left corner to the screen's. Its 100 units
    // are about 8 pixels when 1080 units span the 90-pixel height, so pixel (2, 2) lies inside.
    p.getComponent<ui::Rect>()->setAnchor({0, 1});
    p.getComponent<ui::Rect>()->pivot = {0, 1};
    p.getComponent<ui::Panel>()->color = {1, 1, 0, 1};
    p.getComponent<ui::Rect>()->size = {100, 100};

    renderer.drawScene(engine, size);
    UiBatch batch(&font);
    std::vector<ui::DrawItem> items;
    ui::EventSystem::of(engine).collectDrawList(items);
    batch.addDrawList(items);
    // Drawn after the scene so that the panel covers it.
    renderer.drawBatch(batch, size);
    std::vector<uint8_t> px;
    renderer.readPixels(size, px);
    ASSERT_EQ(px.size(), 160u * 90u * 4u);
    // Four bytes a pixel and 160 pixels a row, with the top row first: (2, 2) starts at byte (2 *
    // 160 + 2) * 4 = 1288.
    auto at = [&](int x, int yFromTop) { return px.data() + (static_cast<std::size_t>(yFromTop) * 160 + x) * 4; };
    const uint8_t* centre = at(80, 45);
    // A loose bound because lighting scales the red; the background and the panel are compared
    // with exact values.
    EXPECT_GT(centre[0], 100) << "the lit red box in the middle";
    EXPECT_LT(centre[2], 60);
    const uint8_t* corner = at(150, 80);
    EXPECT_EQ(corner[2], 255) << "background colour in the bottom-right corner";
    EXPECT_EQ(corner[3], 255) << "alpha forced opaque";
    const uint8_t* gunPx = at(127, 45);
    EXPECT_GT(gunPx[1], 100) << "the weapon in view";
    EXPECT_LT(gunPx[0], 80);
    const uint8_t* ui = at(2, 2);
    EXPECT_EQ(ui[0], 255) << "the yellow panel in the top-left, rows read from the top";
    EXPECT_EQ(ui[1], 255);
    EXPECT_EQ(ui[2], 0);
    // GL keeps an error until it is asked for, so this one check covers the calls made since the
    // context was created.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(ClientRender, ImagesShowTheirSpriteTintedByTheirColour) {
    const bool es = GetParam();
    GlContext gl(es, 160, 90);
    if (!gl.skip.empty()) GTEST_SKIP() << gl.skip;
    // A sprite whose left half is white and right half clear, in the library the renderer bakes at init.
    content::SpriteDef def;
    // Sprite names are looked up in a library shared by the whole process, so the test uses a name
    // of its own and clears the library afterwards.
    def.name = "gl-test-half";
    def.width = 16;
    def.height = 16;
    content::Shape left;
    left.w = 8;
    left.h = 16;
    def.shapes.push_back(left);
    content::spriteDefs().add(def);
    FontAtlas font;
    std::string error;
    font.load(findFont("/nonexistent", ""), error);
    Renderer renderer;
    const bool ok = renderer.init(es, font, error);
    // Cleared before the assertion, which may leave the test, so that a failed init does not leave
    // the sprite behind for later tests.
    content::spriteDefs().clear();
    ASSERT_TRUE(ok) << error;
    ASSERT_NE(renderer.sprites().find("gl-test-half"), nullptr);
    const Size size{160, 90};
    render::screen(engine) = {160, 90};
    scene->createObject("Camera").addComponent<render::Camera>().background = {0, 0, 1, 1};
    engine::SceneObject& o = scene->createObject("Icon", canvas);
    // The image is 90 pixels square and centred on 160, so it spans x from 35 to 125 and changes
    // halves at 80. The samples at 50, 110 and 10 fall in the white half, the clear half and
    // outside.
    o.addComponent<ui::Rect>().size = {1080, 1080}; // the whole height of the 90-pixel screen, centred
    auto& img = o.addComponent<ui::Image>();
    img.sprite = {"sprite", "gl-test-half"};
    img.color = {0, 1, 0, 1};

    renderer.drawScene(engine, size);
    UiBatch batch(&font);
    // Set before the draw list is added, so that the batch can look up the image's sprite while it
    // builds its geometry.
    batch.setSprites(&renderer.sprites());
    std::vector<ui::DrawItem> items;
    ui::EventSystem::of(engine).collectDrawList(items);
    batch.addDrawList(items);
    renderer.drawBatch(batch, size);
    std::vector<uint8_t> px;
    renderer.readPixels(size, px);
    auto at = [&](int x, int yFromTop) { return px.data() + (static_cast<std::size_t>(yFromTop) * 160 + x) * 4; };
    const uint8_t* l = at(50, 45);
    EXPECT_EQ(l[0], 0) << "the sprite's white times the green tint";
    EXPECT_EQ(l[1], 255);
    EXPECT_EQ(l[2], 0);
    const uint8_t* r = at(110, 45);
    // Green would be 255 here if the tint were painted without regard to the sprite's alpha.
    EXPECT_EQ(r[1], 0) << "the sprite's clear half shows the background";
    EXPECT_EQ(r[2], 255);
    const uint8_t* outside = at(10, 45);
    EXPECT_EQ(outside[2], 255) << "outside the image";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(ClientRender, APictureAddedInPlayJoinsTheAtlasBeforeTheNextFrame) {
    const bool es = GetParam();
    GlContext gl(es, 160, 90);
    if (!gl.skip.empty()) GTEST_SKIP() << gl.skip;
    FontAtlas font;
    std::string error;
    font.load(findFont("/nonexistent", ""), error);
    Renderer renderer;
    ASSERT_TRUE(renderer.init(es, font, error)) << error;
    // Shows that the sprite was not in the atlas after init, so finding it later is the work of
    // refreshSprites.
    EXPECT_EQ(renderer.sprites().find("gl-test-download"), nullptr);
    // What a downloaded catalogue picture does: a sprite with pixels of its own.
    auto picture = std::make_shared<web::Picture>();
    picture->width = 4;
    picture->height = 4;
    // Sixteen pixels of four bytes each, the amount that a width and height of 4 call for.
    picture->rgba.assign(4 * 4 * 4, 200);
    content::SpriteDef def;
    def.name = "gl-test-download";
    def.width = 4;
    def.height = 4;
    def.picture = picture;
    content::spriteDefs().add(def);
    renderer.refreshSprites();
    // Looked up before the library is cleared; the entry belongs to the renderer's atlas, not to
    // the definitions.
    const SpriteUv* uv = renderer.sprites().find("gl-test-download");
    content::spriteDefs().clear();
    ASSERT_NE(uv, nullptr) << "baked on the next refresh, not only at start";
    // An entry with no width would be found but would draw nothing.
    EXPECT_LT(uv->min.x, uv->max.x);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(ClientRender, TheBlurShowsTheCapturedFrameSoftenedInItsPanelOnly) {
    const bool es = GetParam();
    GlContext gl(es, 64, 32);
    if (!gl.skip.empty()) GTEST_SKIP() << gl.skip;
    std::string error;
    ScreenBlur blur;
    ASSERT_TRUE(blur.init(es, error)) << error;
    const Size size{64, 32};
    // A hard edge: red on the left half, blue on the right.
    glViewport(0, 0, 64, 32);
    // glClear obeys the scissor box, so two clears paint the two halves without any shader.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 32, 32);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(32, 0, 32, 32);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Left enabled, the box would confine the green clear below to the right half.
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(blur.hasCapture());
    blur.capture(size);
    ASSERT_TRUE(blur.hasCapture());
    // Paints over the whole frame, so any red or blue read inside the panel must come from the
    // capture and not from what is on screen.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    blur.draw({{0, 0}, {64, 24}}, size); // the panel leaves the top rows alone
    uint8_t px[4];
    // glReadPixels counts rows from the bottom, so row 28 is above the panel's 24. The values are
    // returned as a copy because the next call overwrites px.
    auto at = [&](int x, int y) {
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return std::array<int, 3>{px[0], px[1], px[2]};
    };
    // Column 32 is the first blue one beside the edge; unblurred it would hold no red at all.
    auto edge = at(32, 12);
    EXPECT_GT(edge[0], 40) << "the edge is a mix of both sides";
    EXPECT_GT(edge[2], 40);
    // Thirty pixels from the edge, beyond what the blur should mix in, so the red stays nearly
    // pure.
    auto farLeft = at(2, 12);
    EXPECT_GT(farLeft[0], 200);
    EXPECT_LT(farLeft[2], 30);
    auto above = at(32, 28);
    EXPECT_EQ(above[1], 255) << "outside the panel: what was drawn since";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The parameter is the es flag, and the name function puts GL33 or GLES30 into the test names in
// place of an index.
INSTANTIATE_TEST_SUITE_P(Contexts, ClientRender, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "GLES30" : "GL33"; });

} // namespace
} // namespace game::test
