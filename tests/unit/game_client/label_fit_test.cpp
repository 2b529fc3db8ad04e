// Every label of every scene against its rectangle, at the reference screen and at 4:3 and 21:9: the
// renderer wraps and shrinks text to fit, and this test fails when even that is not enough, or when a
// label has to shrink so far that it stops being readable. The briefings of every level are measured
// in the briefing's label too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/driver/app_setup.h"
#include "apps/driver/modules.h"
#include "apps/game/text_fit.h"
#include "core/globals.h"
#include "core/level_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/render/screen.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "ui/ui_controller.h"

namespace game {
namespace {

// A 40-pixel label may therefore be drawn at 28 pixels or larger; at 27 the test reports it.
constexpr float kReadable = 0.7f; // a label may shrink to this share of its authored size, no further

struct Screen {
    const char* name;
    int width, height;
};
// The height stays at 1080 while the width varies, so the shapes differ only sideways: 1440/1080
// is 4:3 and 2520/1080 is 21:9.
constexpr Screen kScreens[] = {{"16:9", 1920, 1080}, {"4:3", 1440, 1080}, {"21:9", 2520, 1080}};

// Visits the object itself before its children, depth first, so f sees each parent ahead of
// everything below it.
void eachObject(engine::SceneObject& o, const std::function<void(engine::SceneObject&)>& f) {
    f(o);
    for (engine::SceneObject* c : o.children())
        eachObject(*c, f);
}

// Holds the font, a line buffer that each measurement reuses, and the list of problems. Checks add
// to the list instead of failing at once, so one run reports every bad label.
class LabelFit : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure here keeps the test body from running, so nothing is measured with a
        // font that did not load.
        ASSERT_TRUE(font.load(findFont("content", ""), error)) << error;
        driver::registerModuleTypes();
    }
    // Problems of one text in one label's rectangle, as "scene: path: ..." lines.
    void check(const std::string& where, const ui::Text& label, const std::string& text) {
        // A label with no text, or with no rectangle of its own, has nothing to be measured
        // against and is passed over.
        if (text.empty()) return;
        const auto* rect = label.object().getComponent<ui::Rect>();
        if (!rect) return;
        const ui::Placement p = rect->placement();
        const engine::Vec2 size = p.box().max - p.box().min;
        // The authored size is multiplied by the placement's vertical scale, so that text and box
        // are compared in the same units.
        const float px = static_cast<float>(label.fontSize) * p.scale.y;
        const TextFit fit = fitText(font, text, size, px, lines);
        // The report quotes at most the first 40 bytes, with line breaks turned into spaces, so
        // each problem stays on one line.
        std::string shown = text.substr(0, 40);
        for (char& c : shown)
            if (c == '\n') c = ' ';
        // Two outcomes are reported: text that fits at no permitted size, and text that fits only
        // below the readable share. A 40-pixel label that fits at 26 is reported as 65%, while one
        // that fits at 30 is 75% and passes.
        if (!fit.fits)
            problems.push_back(where + ": \"" + shown + "\" does not fit its " + std::to_string(int(size.x)) + "x" +
                               std::to_string(int(size.y)) + " rectangle even at half size");
        else if (fit.px < px * kReadable)
            problems.push_back(where + ": \"" + shown + "\" must shrink to " + std::to_string(int(100 * fit.px / px)) +
                               "% of its size to fit");
    }

    FontAtlas font;
    TextLines lines;
    std::vector<std::string> problems;
};

TEST_F(LabelFit, EveryLabelOfEverySceneStaysInsideItsRectangle) {
    // Declared outside the loop because the count is checked after it; each screen clears and
    // refills the list.
    std::vector<std::string> scenes;
    for (const Screen& screen : kScreens) {
        // Each screen shape gets a new engine, and the globals are reset with it, so no state from
        // the previous shape reaches the next one.
        engine::Engine engine;
        engine.log().setEcho(false);
        Globals::reset();
        driver::ServiceOptions services;
        services.content = "content";
        services.dataDir = ::testing::TempDir();
        services.fresh = true;
        driver::installServices(engine, std::move(services));
        // The size is set before any scene is loaded, so that start-up code which reads the screen
        // sees the shape under test.
        render::screen(engine).width = screen.width;
        render::screen(engine).height = screen.height;
        auto* manager = engine.service<engine::SceneManager>();
        ASSERT_NE(manager, nullptr);
        scenes.clear();
        for (const auto& entry : std::filesystem::directory_iterator("content/scenes"))
            if (entry.path().extension() == ".json") scenes.push_back(entry.path().stem().string());
        // Directory iteration has no defined order; sorting makes the loading order and the report
        // the same on every machine.
        std::sort(scenes.begin(), scenes.end());
        for (const std::string& name : scenes) {
            engine::Scene* scene = manager->loadScene(name);
            ASSERT_NE(scene, nullptr) << name;
            engine.frame(1.0 / 60); // the scene's own start-up places what it places
            const std::string at = std::string(screen.name) + " " + name + ": ";
            // These point into the current scene's components, so they start as null for each
            // scene and are not carried into the next.
            const ui::Text* briefing = nullptr;
            const ui::Text* hint = nullptr;
            for (engine::SceneObject* root : scene->roots())
                eachObject(*root, [&](engine::SceneObject& o) {
                    // Each label is measured with the text it holds after the first frame. The
                    // same walk remembers the two labels that level texts are shown in.
                    for (const auto& c : o.components())
                        if (const auto* t = dynamic_cast<const ui::Text*>(c.get())) check(at + o.path(), *t, t->text);
                    if (const auto* hud = o.getComponent<UIController>()) {
                        if (hud->missionDetailText) briefing = hud->missionDetailText.get();
                        if (hud->hintDetailText) hint = hud->hintDetailText.get();
                    }
                });
            // A second walk is needed because a level may come before the UI controller in the
            // tree, when its labels would not be known yet. A scene without those labels skips the
            // level texts.
            for (engine::SceneObject* root : scene->roots())
                eachObject(*root, [&](engine::SceneObject& o) {
                    const auto* level = o.getComponent<LevelController>();
                    if (!level) return;
                    if (briefing) check(at + o.path() + " briefing", *briefing, level->missionDetails);
                    if (hint) check(at + o.path() + " hint", *hint, level->hintText);
                });
        }
    }
    // Without this, a folder with no scene files would leave the problem list empty and the test
    // would pass having measured nothing.
    EXPECT_GE(scenes.size(), 2u);
    std::string all;
    for (const std::string& p : problems)
        all += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << problems.size() << " labels do not fit:" << all;
}

} // namespace
} // namespace game
