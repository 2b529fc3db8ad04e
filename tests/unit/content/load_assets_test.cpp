// Loading a content folder's asset tables: every kind resolves, problems carry file:line, and the
// game's own content holds the names the HUD and the sounds rely on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/animation/controller.h"
#include "platform/audio/clip.h"
#include "platform/content/content.h"
#include "platform/content/sprites.h"
#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/ui/graphic.h"

namespace {

namespace fs = std::filesystem;

// Loads whole content folders with content::loadAssets and then asks the shared tables what they
// hold: engine::assets() for names by kind, content::fontFile for a font's path, ui::sprites() for
// sizes. Those tables outlive a test, so the fixture empties them before and after it, while
// engine_ and errors_ are new with the fixture object. The fixture folders "clean" and "broken"
// cover success and error reporting, and the last test runs the same load over the real content.
// Failures come back twice, as a false result and as messages in errors_.
class LoadAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        engine_.log().setEcho(false);
    }
    void TearDown() override { reset(); }
    // clearAssets leaves the kinds registered, as the clearing test below checks, so the registry
    // gets a clear of its own. Without it a test could pass on what an earlier one had loaded.
    static void reset() {
        content::clearAssets();
        engine::assets().clear();
    }
    engine::Engine engine_;
    // Compared as a whole or by count, so it has to be empty when a test starts. GoogleTest builds
    // a new fixture object per test, which sees to that.
    std::vector<std::string> errors_;
};

TEST_F(LoadAssetsTest, EveryKindOfACleanFolderResolves) {
    ASSERT_TRUE(content::loadAssets(engine_, fs::path(SP_CONTENT_FIXTURE) / "clean", errors_));
    EXPECT_TRUE(errors_.empty());
    const auto& a = engine::assets();
    EXPECT_TRUE(a.exists("audio", "beep"));
    EXPECT_TRUE(a.exists("sprite", "dot"));
    EXPECT_TRUE(a.exists("controller", "door"));
    EXPECT_TRUE(a.exists("font", "tiny"));
    EXPECT_TRUE(a.exists("font", "main")); // the other name from fonts.json
    // A resolver that said yes to any name would pass the checks above; an unknown name has to
    // fail for all four kinds.
    for (const char* kind : {"audio", "sprite", "controller", "font"})
        EXPECT_FALSE(a.exists(kind, "nope")) << kind;
    // Asserted, not expected, because the next line dereferences the pointer. "main" is a second
    // name, so it has to lead to the same tiny.ttf.
    ASSERT_NE(content::fontFile("main"), nullptr);
    EXPECT_EQ(content::fontFile("main")->filename(), "tiny.ttf");
    EXPECT_EQ(content::fontFile("nope"), nullptr);
    ASSERT_NE(ui::sprites().find("dot"), nullptr);
    EXPECT_EQ(ui::sprites().find("dot")->x, 16);
}

TEST_F(LoadAssetsTest, AFolderWithoutTablesStillKnowsTheKinds) {
    // So a ref to an absent asset reads "missing asset", not "unknown asset kind".
    const fs::path empty = fs::temp_directory_path() / "sp_content_empty_folder";
    fs::create_directories(empty);
    EXPECT_TRUE(content::loadAssets(engine_, empty, errors_));
    // The folder goes before the kinds are queried, so the answer cannot depend on it still being
    // there.
    fs::remove_all(empty);
    for (const char* kind : {"audio", "sprite", "controller", "font"})
        EXPECT_TRUE(engine::assets().hasKind(kind)) << kind;
}

TEST_F(LoadAssetsTest, MissingFolderIsOneError) {
    EXPECT_FALSE(content::loadAssets(engine_, "/no/such/content", errors_));
    EXPECT_EQ(errors_, std::vector<std::string>{"/no/such/content:0: no such content folder"});
}

TEST_F(LoadAssetsTest, BrokenTablesReportEachProblemAndKeepTheGoodEntries) {
    const fs::path root = fs::path(SP_CONTENT_FIXTURE) / "broken";
    EXPECT_FALSE(content::loadAssets(engine_, root, errors_));
    const std::vector<std::string> expected = {
        (root / "animators/door.json").string() + ":1:", (root / "audio/clips.json").string() + ":3:",
        (root / "sprites/hud.json").string() + ":3:",    (root / "sprites/hud.json").string() + ":5:",
        (root / "sprites/more.json").string() + ":2:",   (root / "fonts/fake.ttf").string() + ":0:",
    };
    // Has to stop the test on a mismatch, since the loop indexes errors_ by the length of
    // expected.
    ASSERT_EQ(errors_.size(), expected.size());
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // "starts with".
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(errors_[i].rfind(expected[i], 0), 0u) << errors_[i];
    EXPECT_TRUE(engine::assets().exists("audio", "beep"));
    EXPECT_FALSE(engine::assets().exists("audio", "buzz"));
    EXPECT_TRUE(engine::assets().exists("sprite", "good"));
    EXPECT_FALSE(engine::assets().exists("font", "fake"));
}

TEST_F(LoadAssetsTest, ClearingForgetsEveryTableButKeepsTheKinds) {
    ASSERT_TRUE(content::loadAssets(engine_, fs::path(SP_CONTENT_FIXTURE) / "clean", errors_));
    // Called without engine::assets().clear(), unlike in reset(), to show what this call does by
    // itself.
    content::clearAssets();
    for (const auto& [kind, name] :
         {std::pair{"audio", "beep"}, {"sprite", "dot"}, {"controller", "door"}, {"font", "main"}}) {
        EXPECT_TRUE(engine::assets().hasKind(kind)) << kind;
        EXPECT_FALSE(engine::assets().exists(kind, name)) << kind;
    }
    // The UI keeps its sprite sizes in a table apart from the registry, so it is checked
    // separately.
    EXPECT_EQ(ui::sprites().find("dot"), nullptr);
}

TEST_F(LoadAssetsTest, GameContentHasTheNamesTheHudAndSoundsUse) {
    ASSERT_TRUE(content::loadAssets(engine_, SP_CONTENT_ROOT, errors_)) << ::testing::PrintToString(errors_);
    // Written out by hand, not read from the folder, so a sprite renamed or dropped in the content
    // fails here.
    const char* sprites[] = {
        "pistol",          "mp5",           "ak47",          "m4",       "sniper",     "knife",
        "shotgun",         "grenade",       "flashbang",     "shield",   "medkit",     "health_bar_back",
        "health_bar_fill", "joystick_base", "joystick_knob", "btn_fire", "btn_reload", "btn_zoom",
        "btn_run",         "btn_pause",     "btn_switch",    "panel",    "star",       "coin",
        "sound_on",        "sound_off"};
    for (const char* s : sprites)
        EXPECT_TRUE(engine::assets().exists("sprite", s)) << s;
    const char* sounds[] = {"shot_pistol",  "shot_mp5",     "shot_ak47",    "shot_m4",     "shot_sniper",
                            "shot_shotgun", "knife_swing",  "reload",       "empty_click", "grenade_blast",
                            "flashbang",    "footstep",     "hit",          "death_1",     "beep",
                            "beep_fast",    "button_click", "tally_tick",   "reward",      "fire_crackle",
                            "water_spray",  "music_menu",   "music_mission"};
    for (const char* s : sounds)
        EXPECT_TRUE(engine::assets().exists("audio", s)) << s;
    EXPECT_TRUE(engine::assets().exists("font", "main"));
    EXPECT_TRUE(engine::assets().exists("font", "DejaVuSans"));
    // Every sprite draws to its own size with something visible in it.
    for (const content::SpriteDef& def : content::spriteDefs().all()) {
        const web::Picture p = content::renderSprite(def);
        // Four bytes per pixel: a 64 by 32 sprite needs 8192. The cast comes first so that the
        // product is computed in std::size_t.
        ASSERT_EQ(p.rgba.size(), static_cast<std::size_t>(def.width) * def.height * 4) << def.name;
        bool visible = false;
        // Alpha is the fourth byte of a pixel, so the scan starts at 3 and steps by 4, ending at
        // the first pixel that is not fully transparent.
        for (std::size_t i = 3; i < p.rgba.size() && !visible; i += 4)
            visible = p.rgba[i] > 0;
        EXPECT_TRUE(visible) << def.name;
    }
    // Music loops last a few seconds; one-shots stay short.
    EXPECT_GT(audio::clips().find("music_menu")->length(), 3.0);
    EXPECT_LT(audio::clips().find("button_click")->length(), 0.2);
}

} // namespace
