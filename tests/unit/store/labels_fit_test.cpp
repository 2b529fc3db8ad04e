// Every label of the store screens fits its rectangle at the reference size in the client's font: no
// line runs wider than its rect and a block of lines is no taller than it. Checked on every object of
// the templates, the ones authored hidden included, with the longest texts the game writes into them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/game/font.h"
#include "core/register_types.h"
#include "platform/engine/engine.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/kit/kit.h"
#include "platform/render/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"

namespace {

constexpr float kSlack = 1.0f; // reference pixels of rounding

struct FitCase {
    const char* name;
    int width; // screen pixels; the canvas is 1080 tall whatever the width
};

class LabelsFitTest : public ::testing::TestWithParam<FitCase> {
protected:
    static void SetUpTestSuite() {
        ui::registerTypes();
        kit::registerTypes();
        registerGameTypes();
    }
};

void collectTexts(engine::SceneObject& o, std::vector<ui::Text*>& out) {
    if (auto* t = o.getComponent<ui::Text>()) out.push_back(t);
    for (engine::SceneObject* c : o.children())
        collectTexts(*c, out);
}

std::vector<std::string> linesOf(const std::string& s) {
    std::vector<std::string> lines(1);
    for (char c : s) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

} // namespace

TEST_P(LabelsFitTest, EveryLabelFitsItsRect) {
    game::FontAtlas font;
    std::string error;
    ASSERT_TRUE(font.load(game::findFont("content", ""), error)) << error;

    engine::Engine engine;
    engine.log().setEcho(false);
    render::screen(engine).width = GetParam().width;
    render::screen(engine).height = 1080;
    engine::templateLibrary(engine).setContentRoot("content");
    engine::Scene& scene = engine.createScene("MainMenu");
    constexpr const char* kScene = R"([
      { "name": "Canvas", "components": [ { "type": "Canvas", "referenceHeight": 1080 } ],
        "children": [ { "use": "template:ui/gun_selection", "name": "GunSelection" },
                      { "use": "template:ui/store", "name": "Store" } ] } ])";
    engine::LoadOptions options;
    options.holdInactive = true; // laid out, never woken
    options.checkAssets = false;
    const engine::LoadResult r = engine::loadSceneText(engine, scene, kScene, "MainMenu.json", options);
    for (const auto& e : r.errors)
        ADD_FAILURE() << e;

    std::vector<ui::Text*> texts;
    collectTexts(*scene.findByPath("Canvas"), texts);
    ASSERT_GT(texts.size(), 40u);
    for (ui::Text* t : texts) {
        const auto* rect = t->object().getComponent<ui::Rect>();
        ASSERT_NE(rect, nullptr) << t->object().path();
        const engine::Vec2 size = rect->rectSize();
        // Counts and balances are written at run time: try the widest the store will show.
        std::string text = t->text;
        const std::string path = t->object().path();
        const bool balance = path.size() >= 13 && path.compare(path.size() - 13, 13, "Balance/Value") == 0;
        if (text == "0") text = balance ? "1000000" : "9999";
        const auto lines = linesOf(text);
        const auto px = static_cast<float>(t->fontSize);
        for (const std::string& line : lines)
            EXPECT_LE(font.measure(line, px), size.x + kSlack)
                << t->object().path() << ": \"" << line << "\" is wider than its rect (" << size.x << ")";
        const float block =
            font.ascent(px) + font.descent(px) + font.lineHeight(px) * static_cast<float>(lines.size() - 1);
        EXPECT_LE(block, size.y + px * 0.2f + kSlack) << t->object().path() << ": " << lines.size()
                                                      << " lines are taller than its rect (" << size.y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Store, LabelsFitTest,
                         ::testing::Values(FitCase{"Wide16by9", 1920}, FitCase{"Phone20by9", 2400}),
                         [](const ::testing::TestParamInfo<FitCase>& i) {
                             return std::string(i.param.name);
                         });
