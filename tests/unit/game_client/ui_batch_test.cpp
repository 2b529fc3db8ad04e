/*
 * Builds UI vertex batches without a GL context and checks their positions, colours and texture
 * coordinates, along with the sprite and font atlases that feed them. Most tests place objects on
 * the fixture's canvas, which is laid out for a given screen size, collected into a draw list and
 * turned into vertices, six per quad. Helpers reduce the vertices to bounding boxes, so the
 * expected numbers can be worked out by hand from a screen 1080 high. Screen y grows upwards,
 * while v in the atlas grows downwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "apps/game/font.h"
#include "apps/game/renderer.h"
#include "apps/game/ui_batch.h"
#include "hud_fixture.h"
#include "apps/game/sprite_atlas.h"
#include "platform/content/content.h"
#include "platform/content/sprites.h"
#include "platform/render/camera.h"
#include "platform/render/overlays.h"
#include "platform/render/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/slider.h"

namespace game::test {
namespace {

// Starts inside out, with the minimum at the largest float and the maximum at its negative, so the
// first vertex replaces both. With no vertices it stays that way.
struct Bounds {
    float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
};

// Covers the half-open range from..to, cut to the list's length. With six vertices per quad, 6 to
// 12 selects the second quad.
Bounds bounds(const std::vector<UiVertex>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    Bounds b;
    for (std::size_t i = from; i < std::min(to, v.size()); ++i) {
        b.minX = std::min(b.minX, v[i].x);
        b.maxX = std::max(b.maxX, v[i].x);
        b.minY = std::min(b.minY, v[i].y);
        b.maxY = std::max(b.maxY, v[i].y);
    }
    return b;
}

// The content folder named here does not exist, so a font may not be found; tests that need glyphs
// check loaded() first and skip.
const FontAtlas& font() {
    static FontAtlas atlas = [] {
        FontAtlas a;
        std::string error;
        a.load(findFont("/nonexistent", ""), error);
        return a;
    }();
    return atlas;
}

// Adds the path from the fixture's canvas to vertices. Items and batch are reused between builds,
// which is why both are cleared each time.
class UiBatchTest : public HudFixture {
protected:
    // The batch of the whole canvas on a screen of that size.
    const std::vector<UiVertex>& build(int width, int height) {
        // The screen size must be set before the draw list is collected, because the layout is
        // computed from it. The returned reference is the batch's own storage, so the next build
        // overwrites what an earlier result showed.
        render::screen(engine) = {width, height};
        items.clear();
        ui::EventSystem::of(engine).collectDrawList(items);
        batch.clear();
        batch.addDrawList(items);
        return batch.vertices();
    }
    std::vector<ui::DrawItem> items;
    UiBatch batch{&font()};
};

TEST_F(UiBatchTest, LayoutScalesWithTheWindowHeight) {
    // A 200×100 panel anchored to the top-left corner, 40 reference pixels in from each edge.
    engine::SceneObject& p = panel("Corner", {40, -40}, {200, 100});
    auto* r = p.getComponent<ui::Rect>();
    // With anchor and pivot both at the top-left corner, the position is the distance from that
    // corner, and a negative y goes down.
    r->setAnchor({0, 1});
    r->pivot = {0, 1};
    struct Case {
        int w, h;
    };
    // At 1280x720 the scale is 2/3, so the panel spans x from 26.67 to 160 and y from 626.67 to
    // 693.33. The 2400x1080 case is wider than the reference yet keeps a scale of 1, which shows
    // that width plays no part.
    for (const Case c : {Case{1920, 1080}, Case{1280, 720}, Case{2560, 1440}, Case{2400, 1080}, Case{800, 600}}) {
        const auto& v = build(c.w, c.h);
        ASSERT_EQ(v.size(), 6u) << c.w << "x" << c.h;
        const float k = static_cast<float>(c.h) / 1080.0f;
        const Bounds b = bounds(v);
        EXPECT_NEAR(b.minX, 40 * k, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(b.maxX, 240 * k, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(b.maxY, c.h - 40 * k, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(b.minY, c.h - 140 * k, 0.01f) << c.w << "x" << c.h;
    }
}

TEST_F(UiBatchTest, ButtonsShowPressedAndSwitchedOffStates) {
    ui::Button& b = button("Btn", {0, 0});
    // White, so that the vertex colour is the tint itself.
    b.object().getComponent<ui::Panel>()->color = {1, 1, 1, 1};
    build(1920, 1080);
    EXPECT_FLOAT_EQ(batch.vertices()[0].r, 1.0f);
    // The same pointer id, 5, has to be used for the release below.
    ASSERT_TRUE(ui::EventSystem::of(engine).pressObject(b.object(), 5));
    build(1920, 1080);
    EXPECT_FLOAT_EQ(batch.vertices()[0].r, kPressedTint);
    EXPECT_FLOAT_EQ(batch.vertices()[0].a, 1.0f);
    // Released before being switched off, so the pressed tint does not mix with the disabled look:
    // pressing changes the colour and leaves alpha alone, switching off does the reverse.
    ui::EventSystem::of(engine).releaseObject(b.object(), 5);
    b.interactable = false;
    build(1920, 1080);
    EXPECT_FLOAT_EQ(batch.vertices()[0].r, 1.0f);
    EXPECT_FLOAT_EQ(batch.vertices()[0].a, kDisabledAlpha);
}

TEST_F(UiBatchTest, FilledImagesDrawTheirShare) {
    engine::SceneObject& o = scene->createObject("Bar", canvas);
    auto& r = o.addComponent<ui::Rect>();
    r.size = {400, 50};
    auto& img = o.addComponent<ui::Image>();
    // The type matters here: the cases below rely on the image being cut to its amount.
    img.type = ui::ImageType::Filled;
    struct Case {
        ui::FillMethod method;
        float amount;
        float width, height; // of what is drawn
    };
    // A quarter of 400 is 100 wide, and half of 50 is 25 high. Half a radial fill covers one side
    // of the image, so its bounding box is 200 by the full 50.
    const Case cases[] = {{ui::FillMethod::Horizontal, 0.25f, 100, 50}, {ui::FillMethod::Vertical, 0.5f, 400, 25},
                          {ui::FillMethod::Horizontal, 1.0f, 400, 50}, {ui::FillMethod::Radial360, 0.5f, 200, 50}};
    for (const Case& c : cases) {
        img.fillMethod = c.method;
        img.setFillAmount(c.amount);
        const Bounds b = bounds(build(1920, 1080));
        EXPECT_NEAR(b.maxX - b.minX, c.width, 0.5f) << static_cast<int>(c.method) << " " << c.amount;
        EXPECT_NEAR(b.maxY - b.minY, c.height, 0.5f) << static_cast<int>(c.method) << " " << c.amount;
    }
    // Nothing may be emitted at zero, not even a quad without area.
    img.setFillAmount(0);
    EXPECT_TRUE(build(1920, 1080).empty()) << "an empty fill draws nothing";
}

TEST_F(UiBatchTest, CanvasGroupAlphaMultipliesAndZeroHides) {
    engine::SceneObject& p = panel("P", {0, 0});
    p.getComponent<ui::Panel>()->color = {1, 0, 0, 0.8f};
    // The group sits on the canvas, above the panel, so its alpha has to pass down: 0.8 times 0.5
    // gives 0.4.
    auto& group = canvas->addComponent<ui::CanvasGroup>();
    group.alpha = 0.5f;
    ASSERT_FALSE(build(1920, 1080).empty());
    EXPECT_NEAR(batch.vertices()[0].a, 0.4f, 1e-5f);
    group.alpha = 0;
    EXPECT_TRUE(build(1920, 1080).empty());
}

TEST_F(UiBatchTest, TextScalesWithTheScreenAndStaysInItsBox) {
    if (!font().loaded()) GTEST_SKIP() << "no font";
    engine::SceneObject& o = scene->createObject("Label", canvas);
    o.addComponent<ui::Rect>().size = {800, 200};
    auto& t = o.addComponent<ui::Text>();
    t.text = "Hello";
    t.fontSize = 60;
    float heights[2] = {};
    // The second pass is a 960x540 screen, exactly half the reference in both directions.
    for (int i = 0; i < 2; ++i) {
        const int h = i == 0 ? 1080 : 540;
        const Bounds b = bounds(build(h * 16 / 9, h));
        ASSERT_EQ(batch.vertices().size(), 5u * 6u) << "one quad per letter";
        heights[i] = b.maxY - b.minY;
        const float k = static_cast<float>(h) / 1080.0f;
        // The box is 800 wide and centred, so it spans 560 to 1360 at full size and 280 to 680 at
        // half.
        EXPECT_GT(b.minX, (960 - 400) * k);
        EXPECT_LT(b.maxX, (960 + 400) * k);
        EXPECT_NEAR((b.minX + b.maxX) / 2, 960 * k * (h == 1080 ? 1.0f : 1.0f), 20 * k) << "centred";
    }
    // Half the screen height must halve the letters, give or take a pixel.
    EXPECT_NEAR(heights[1], heights[0] / 2, 1.0f);
    // Left and right alignment move the text to the box's edges.
    t.alignment = ui::TextAnchor::MiddleLeft;
    // The centred box runs from x 560 to 1360. The 8 pixels of slack allow for the blank space at
    // the sides of a glyph.
    EXPECT_NEAR(bounds(build(1920, 1080)).minX, 560, 8);
    t.alignment = ui::TextAnchor::MiddleRight;
    EXPECT_NEAR(bounds(build(1920, 1080)).maxX, 1360, 8);
}

// The slider is 600 wide and centred on 960, so it starts at 660. A value of 0.3 puts the handle's
// centre at 840 and makes the fill 180 wide.
TEST_F(UiBatchTest, SliderHandleSitsAtItsValue) {
    engine::SceneObject& o = scene->createObject("Slider", canvas);
    o.addComponent<ui::Rect>().size = {600, 60};
    auto& s = o.addComponent<ui::Slider>();
    for (float v : {0.0f, 0.3f, 1.0f}) {
        s.setValueWithoutNotify(v);
        const auto& verts = build(1920, 1080);
        // Track, fill (none at 0) and handle, in that order.
        ASSERT_EQ(verts.size(), v > 0 ? 18u : 12u) << v;
        // The handle is drawn last, so it is the final six vertices whether or not there is a
        // fill.
        const Bounds handle = bounds(verts, verts.size() - 6);
        EXPECT_NEAR((handle.minX + handle.maxX) / 2, 660 + 600 * v, 0.01f) << v;
        if (v > 0) {
            const Bounds fill = bounds(verts, 6, 12);
            EXPECT_NEAR(fill.maxX - fill.minX, 600 * v, 0.01f) << v;
        }
    }
}

TEST_F(UiBatchTest, HealthBarsSitOverTheirObjectsFilledToTheirFraction) {
    // A stand-alone bar source whose fraction, position and visibility the test sets directly.
    struct Source : render::HealthBarSource {
        float f = 0.25f;
        engine::Vec3 at{0, 0, 10};
        bool shown = true;
        float healthFraction() const override { return f; }
        engine::Vec3 healthBarPosition() const override { return at; }
        bool healthBarVisible() const override { return shown; }
    } enemy, behind;
    // The camera sits at the origin and looks along +z, so this one is behind it and must produce
    // nothing.
    behind.at = {0, 0, -10};
    engine::SceneObject& cam = scene->createObject("Camera");
    cam.addComponent<render::Camera>();
    render::Overlays& overlays = render::Overlays::of(engine);
    overlays.addHealthBar(&enemy);
    overlays.addHealthBar(&behind);
    Renderer renderer; // no GL needed for the overlays
    const Size size{1920, 1080};
    // The overlays are appended to whatever the batch holds, so it is emptied before each call.
    batch.clear();
    renderer.addSceneOverlays(engine, size, batch);
    ASSERT_EQ(batch.vertices().size(), 12u) << "a frame and a fill, only for the one in front";
    // The frame is the first quad and the fill the second.
    const Bounds fill = bounds(batch.vertices(), 6, 12);
    // The point straight ahead projects to the middle of the screen, (960, 540). The full bar is
    // centred on it sideways and rises from it, and the fill keeps the bar's left edge while
    // covering a quarter of its width.
    EXPECT_NEAR(fill.maxX - fill.minX, overlays.healthBarSize.x * 0.25f, 0.01f);
    EXPECT_NEAR(fill.minX, 960 - overlays.healthBarSize.x / 2, 0.01f);
    EXPECT_NEAR(fill.minY, 540, 0.01f);
    enemy.shown = false;
    batch.clear();
    renderer.addSceneOverlays(engine, size, batch);
    EXPECT_TRUE(batch.vertices().empty());
    // The overlays hold pointers to these locals and belong to the fixture's engine, which
    // outlives them, so both have to be taken out before the test returns.
    overlays.removeHealthBar(&enemy);
    overlays.removeHealthBar(&behind);
}

// The same inside-out start as the position bounds, for texture coordinates.
struct UvBounds {
    float minU = std::numeric_limits<float>::max(), minV = minU, maxU = -minU, maxV = -minU;
};

UvBounds uvBounds(const std::vector<UiVertex>& v) {
    UvBounds b;
    for (const UiVertex& x : v) {
        b.minU = std::min(b.minU, x.u);
        b.maxU = std::max(b.maxU, x.u);
        b.minV = std::min(b.minV, x.v);
        b.maxV = std::max(b.maxV, x.v);
    }
    return b;
}

TEST_F(UiBatchTest, ImagesWithASpriteDrawTexturedQuadsCutByTheirFill) {
    // "wide" at (0,0) 30×20 and "tall" one pixel of padding to its right, 64×32: the atlas is 95×32.
    SpriteAtlas atlas;
    std::vector<std::string> errors;
    // Lays out the atlas from sizes alone. The width is 30 + 1 + 64 = 95, and the height is that
    // of the taller sprite, 32.
    atlas.buildSizes({{"wide", {30, 20}}, {"tall", {64, 32}}}, errors);
    ASSERT_TRUE(errors.empty());
    ASSERT_EQ(atlas.width(), 95);
    ASSERT_EQ(atlas.height(), 32);
    batch.setSprites(&atlas);

    engine::SceneObject& o = scene->createObject("Bar", canvas);
    o.addComponent<ui::Rect>().size = {400, 50};
    auto& img = o.addComponent<ui::Image>();
    img.sprite = {"sprite", "tall"};
    img.color = {1, 0.5f, 0.25f, 0.8f};
    // The tall sprite begins after 30 pixels of its neighbour and one of padding, and ends at the
    // atlas's right edge.
    const float u0 = 31.0f / 95.0f, u1 = 95.0f / 95.0f;

    const auto& whole = build(1920, 1080);
    ASSERT_EQ(whole.size(), 6u);
    for (const UiVertex& v : whole) {
        EXPECT_EQ(v.sprite, 1.0f) << "sampled from the sprite atlas";
        EXPECT_FLOAT_EQ(v.g, 0.5f) << "the image colour tints the sprite";
        EXPECT_FLOAT_EQ(v.a, 0.8f);
    }
    // The sprite fills the atlas from top to bottom, so v runs over the whole range.
    UvBounds uv = uvBounds(whole);
    EXPECT_FLOAT_EQ(uv.minU, u0);
    EXPECT_FLOAT_EQ(uv.maxU, u1);
    EXPECT_FLOAT_EQ(uv.minV, 0);
    EXPECT_FLOAT_EQ(uv.maxV, 1);
    // The bottom-left corner shows the sprite's bottom-left texel (atlas v grows downward).
    const auto corner = std::min_element(whole.begin(), whole.end(),
                                         [](const UiVertex& a, const UiVertex& b) { return a.x + a.y < b.x + b.y; });
    EXPECT_FLOAT_EQ(corner->u, u0);
    EXPECT_FLOAT_EQ(corner->v, 1);

    img.type = ui::ImageType::Filled;
    img.fillMethod = ui::FillMethod::Horizontal;
    // The rectangle is cut to 100 of 400, and u must be cut with it: from 31/95 to 47/95, a
    // quarter of the sprite's 64 pixels.
    img.setFillAmount(0.25f);
    const auto& h = build(1920, 1080);
    ASSERT_EQ(h.size(), 6u);
    EXPECT_NEAR(bounds(h).maxX - bounds(h).minX, 100, 0.01f);
    uv = uvBounds(h);
    EXPECT_FLOAT_EQ(uv.minU, u0);
    EXPECT_NEAR(uv.maxU, u0 + (u1 - u0) * 0.25f, 1e-6f) << "a quarter of the sprite, not all of it squeezed";
    EXPECT_FLOAT_EQ(uv.minV, 0);
    EXPECT_FLOAT_EQ(uv.maxV, 1);

    img.fillMethod = ui::FillMethod::Vertical;
    // The image fills from the bottom. As v grows downwards, the lower half of the sprite is v
    // from 0.5 to 1.
    img.setFillAmount(0.5f);
    const auto& v = build(1920, 1080);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(bounds(v).maxY - bounds(v).minY, 25, 0.01f);
    uv = uvBounds(v);
    EXPECT_FLOAT_EQ(uv.minU, u0);
    EXPECT_FLOAT_EQ(uv.maxU, u1);
    EXPECT_FLOAT_EQ(uv.minV, 0.5f) << "the lower half of the sprite, filling from the bottom";
    EXPECT_FLOAT_EQ(uv.maxV, 1);

    img.fillMethod = ui::FillMethod::Radial360;
    // Halfway between 31/95 and 95/95 is 63/95, where the right half of the sprite begins.
    img.setFillAmount(0.5f);
    const auto& r = build(1920, 1080);
    ASSERT_FALSE(r.empty());
    uv = uvBounds(r);
    EXPECT_NEAR(uv.minU, (u0 + u1) * 0.5f, 1e-5f) << "the right half, clockwise from the top";
    EXPECT_NEAR(uv.maxU, u1, 1e-5f);
    for (const UiVertex& x : r)
        EXPECT_EQ(x.sprite, 1.0f);

    // The override sprite wins; a name the atlas lacks draws flat.
    img.type = ui::ImageType::Simple;
    // The wide sprite sits at the atlas's corner and is only 20 of its 32 rows high, so v ends at
    // 20/32 and not at 1.
    img.overrideSprite = {"sprite", "wide"};
    uv = uvBounds(build(1920, 1080));
    EXPECT_FLOAT_EQ(uv.minU, 0);
    EXPECT_FLOAT_EQ(uv.maxU, 30.0f / 95.0f);
    EXPECT_FLOAT_EQ(uv.maxV, 20.0f / 32.0f);
    img.overrideSprite = {"sprite", "missing"};
    const auto& flat = build(1920, 1080);
    ASSERT_EQ(flat.size(), 6u);
    EXPECT_EQ(flat[0].sprite, 0.0f);
    // Both references are cleared, as either one alone could still name a sprite.
    img.overrideSprite = {};
    img.sprite = {};
    EXPECT_EQ(build(1920, 1080)[0].sprite, 0.0f) << "no sprite: the flat rectangle as before";
}

TEST_F(UiBatchTest, SlicedImagesKeepTheirBordersAndStretchTheMiddle) {
    SpriteAtlas atlas;
    std::vector<std::string> errors;
    atlas.buildSizes({{"panel", {30, 20}}}, errors);
    ASSERT_TRUE(errors.empty());
    batch.setSprites(&atlas);
    // The atlas was given only a size, so the border comes from this definition. It is registered
    // under the same name and with the same size as the atlas entry.
    content::SpriteDef def;
    def.name = "panel";
    def.width = 30;
    def.height = 20;
    def.border = {6, 4, 6, 4}; // left, bottom, right, top
    content::spriteDefs().add(def);

    engine::SceneObject& o = scene->createObject("Panel", canvas);
    o.addComponent<ui::Rect>().size = {400, 50};
    auto& img = o.addComponent<ui::Image>();
    img.sprite = {"sprite", "panel"};
    img.type = ui::ImageType::Sliced;

    // Borders are in reference pixels: 6 by 4 at a height of 1080 becomes 3 by 2 at 540.
    struct Case {
        int height;     // window height: the reference 1080, then half of it
        float left;     // screen width of the left column
        float bottom;   // screen height of the bottom row
    } const cases[] = {{1080, 6, 4}, {540, 3, 2}};
    for (const Case& k : cases) {
        const auto& v = build(k.height * 16 / 9, k.height);
        // Three columns by three rows, six vertices each.
        ASSERT_EQ(v.size(), 54u) << "nine quads";
        const Bounds all = bounds(v);
        // Finds the second-smallest x and y, which are the inner edges of the left column and the
        // bottom row. Both start at the far side and shrink towards the nearest vertex that is not
        // on the outer edge.
        float leftEdge = all.maxX, bottomEdge = all.maxY;
        for (const UiVertex& x : v) {
            if (x.x > all.minX + 0.01f) leftEdge = std::min(leftEdge, x.x);
            if (x.y > all.minY + 0.01f) bottomEdge = std::min(bottomEdge, x.y);
            EXPECT_EQ(x.sprite, 1.0f);
        }
        EXPECT_NEAR(leftEdge - all.minX, k.left, 0.01f) << "the border keeps its pixels at every size";
        EXPECT_NEAR(bottomEdge - all.minY, k.bottom, 0.01f);
    }
    // The corner quads sample only the sprite's corners: u from 0 to 6 of 30 pixels.
    const auto& v = build(1920, 1080);
    // The first quad is the bottom-left corner. Its 4-pixel border is the last 4 of 20 rows, so v
    // runs from 16/20 to 1; the atlas holds just this sprite, so these are atlas coordinates too.
    const UvBounds first = uvBounds({v.begin(), v.begin() + 6});
    EXPECT_FLOAT_EQ(first.minU, 0);
    EXPECT_FLOAT_EQ(first.maxU, 6.0f / 30.0f);
    EXPECT_FLOAT_EQ(first.maxV, 1) << "the screen's bottom row is the sprite's last rows";
    EXPECT_FLOAT_EQ(first.minV, 16.0f / 20.0f);

    // The definition still has its border; the image type alone decides whether it is used.
    img.type = ui::ImageType::Simple;
    EXPECT_EQ(build(1920, 1080).size(), 6u) << "a simple image stretches the whole sprite";
    // The definition was added to a registry shared by the whole process, so it is cleared for the
    // tests that follow.
    content::clearAssets();
}

TEST(SpriteAtlas, ShelvesKeepPaddingAndLeaveOutWhatDoesNotFit) {
    SpriteAtlas atlas;
    std::vector<std::string> errors;
    // Two 1500-wide sprites cannot share a 2048 shelf; the third is taller than what is left.
    atlas.buildSizes({{"a", {1500, 1000}}, {"b", {1500, 1000}}, {"c", {10, 100}}, {"huge", {4000, 10}}}, errors);
    // Only the 4000-wide sprite is refused. It costs one error and does not stop the others from
    // being placed.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("huge"), std::string::npos) << errors[0];
    ASSERT_NE(atlas.find("a"), nullptr);
    ASSERT_NE(atlas.find("b"), nullptr);
    ASSERT_NE(atlas.find("c"), nullptr);
    EXPECT_EQ(atlas.find("huge"), nullptr);
    EXPECT_LE(atlas.width(), SpriteAtlas::kMaxSize);
    EXPECT_LE(atlas.height(), SpriteAtlas::kMaxSize);
    const float h = static_cast<float>(atlas.height());
    // The first shelf is 1000 high, so the second starts at 1000 + 1. The small sprite goes beside
    // a 1500-wide one, which puts it at x 1500 + 1.
    EXPECT_FLOAT_EQ(atlas.find("b")->min.y * h, 1001) << "the next shelf, one pixel below the first";
    EXPECT_FLOAT_EQ(atlas.find("c")->min.x * static_cast<float>(atlas.width()), 1501);

    // The first sprite takes the full width and 2000 rows. A new shelf would start at 2001 and
    // need 100 more, past 2048. Errors are added to the list without clearing it, so this second
    // one brings the count to two.
    atlas.buildSizes({{"x", {2048, 2000}}, {"y", {10, 100}}}, errors);
    EXPECT_EQ(atlas.find("y"), nullptr) << "no room below the first shelf";
    EXPECT_EQ(errors.size(), 2u);
}

TEST(SpriteAtlas, BakesTheSpritesPixels) {
    content::SpriteLibrary library;
    content::SpriteDef red;
    red.name = "atlas-test-red";
    red.width = 4;
    red.height = 3;
    // One rectangle covers the whole 4x3 sprite, so each of its texels should be opaque red.
    content::Shape fill;
    fill.w = 4;
    fill.h = 3;
    fill.color = {1, 0, 0, 1};
    red.shapes.push_back(fill);
    // The same size with no shapes, to show that an area nobody painted keeps zero alpha.
    content::SpriteDef clear = red;
    clear.name = "atlas-test-clear";
    clear.shapes.clear();
    library.add(red);
    library.add(clear);
    SpriteAtlas atlas;
    std::vector<std::string> errors;
    atlas.build(library, errors);
    // The library can go once the atlas is built, because the checks below read only the baked
    // pixels.
    library.clear();
    ASSERT_TRUE(errors.empty());
    const SpriteUv* r = atlas.find("atlas-test-red");
    const SpriteUv* c = atlas.find("atlas-test-clear");
    ASSERT_TRUE(r && c);
    // Turns a sprite's corner back into whole texels and steps dx, dy from there. Adding 0.5
    // rounds to the nearest texel, as a plain cast could land one short after the float division.
    // Each texel is four bytes, with alpha last.
    auto texel = [&](const SpriteUv* uv, int dx, int dy) {
        const int x = static_cast<int>(uv->min.x * static_cast<float>(atlas.width()) + 0.5f) + dx;
        const int y = static_cast<int>(uv->min.y * static_cast<float>(atlas.height()) + 0.5f) + dy;
        return atlas.pixels().data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(atlas.width()) +
                                        static_cast<std::size_t>(x)) * 4;
    };
    // (3, 2) is the far corner of a 4x3 sprite, so this catches a bake that stops one row or
    // column early.
    EXPECT_EQ(texel(r, 3, 2)[0], 255);
    EXPECT_EQ(texel(r, 3, 2)[3], 255);
    EXPECT_EQ(texel(r, 0, 0)[1], 0);
    EXPECT_EQ(texel(c, 1, 1)[3], 0) << "an empty recipe stays transparent";
}

TEST(FontAtlas, BakesPrintableGlyphsAndScalesThem) {
    if (!font().loaded()) GTEST_SKIP() << "no font";
    // Widths must add up letter by letter and grow in proportion to the size.
    EXPECT_NEAR(font().measure("WWWW", 40), 2 * font().measure("WW", 40), 1e-3f);
    EXPECT_NEAR(font().measure("Strike", 80), 2 * font().measure("Strike", 40), 1e-3f);
    EXPECT_FLOAT_EQ(font().measure("\x01", 40), font().measure("?", 40)) << "unknown characters show as ?";
    const engine::Vec2 w = font().whiteUv();
    // Scales the coordinate to a texel index; the font atlas has one byte of coverage per texel.
    const auto x = static_cast<std::size_t>(w.x * FontAtlas::kSize), y = static_cast<std::size_t>(w.y * FontAtlas::kSize);
    EXPECT_EQ(font().pixels()[y * FontAtlas::kSize + x], 255) << "solid shapes sample a covered texel";
    FontAtlas bad;
    std::string error;
    EXPECT_FALSE(bad.load("/nonexistent/font.ttf", error));
    EXPECT_FALSE(error.empty());
    // Garbage behind a TrueType signature once overran a heap buffer while baking.
    const std::filesystem::path garbage =
        std::filesystem::temp_directory_path() / ("sp-garbage-" + std::to_string(::getpid()) + ".ttf");
    // The length is given because the bytes contain zeros, and a plain literal would end at the
    // first of them.
    std::string bytes("\0\1\0\0\0\x40\0\0", 8);
    // The filler is computed from the index, so each run tests the same bytes.
    for (int i = 0; i < 4096; ++i)
        bytes += static_cast<char>((i * 2654435761u) >> 13);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded.
    std::ofstream(garbage, std::ios::binary) << bytes;
    // Cleared so that the message checked below comes from this load and not from the missing file
    // above.
    error.clear();
    EXPECT_FALSE(bad.load(garbage, error));
    EXPECT_FALSE(bad.loaded());
    EXPECT_NE(error.find(garbage.string()), std::string::npos) << error;
    std::filesystem::remove(garbage);
}

} // namespace
} // namespace game::test
