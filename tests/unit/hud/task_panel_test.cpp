// The level's task list in the briefing and the in-play task panel: sentences, rows, counters, the gun
// picture and the completion flourish with its sounds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/globals.h"
#include "core/level_controller.h"
#include "core/level_meta.h"
#include "core/register_types.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/backend.h"
#include "platform/audio/clip.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/kit/kit.h"
#include "platform/prefs/store.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "ui/level_task_ui_handler.h"
#include "ui/show_level_tasks_in_ui.h"
#include "platform/tween/easing.h"
#include "ui/ui_element_animation_controller.h"

namespace {

// Every test steps the engine by this amount, so 60 frames make one second and a delay is checked
// by running a frame or so short of it and then just past it.
constexpr double kFrame = 1.0 / 60.0;
// Height given to every row's rect, and the base of the expected offsets: a second row sits at
// -(56 + 8) = -64.
constexpr int kRowHeight = 56;

engine::AssetRef sprite(const char* name) {
    return engine::AssetRef{"sprite", name};
}

// The static local runs its initializer on the first call and is skipped afterwards, so building
// many scenes in one process registers the types and the clip once. The clip is 100 silent
// samples, and its name is what sounds() looks for.
void registerOnce() {
    static const bool done = [] {
        kit::registerTypes();
        registerGameTypes();
        auto clip = std::make_shared<audio::Clip>();
        clip->name = "task_done";
        clip->samples.assign(100, 0.0f);
        audio::clips().add(clip);
        return true;
    }();
    (void)done;
}

// A level whose conditions `configure` sets, the briefing list and the task panel, each line and row
// authored hidden with "authored" text.
struct TaskScene {
    // Builds the scene in a fixed order: global state is reset first, then the level gets its
    // conditions, and the list and panel are wired last. Nothing is shown yet when it returns, so
    // a test has to run frames or call the panel itself.
    explicit TaskScene(const std::function<void(LevelWithConditions&)>& configure)
        : scene(engine.createScene("Gameplay")) {
        registerOnce();
        engine.log().setEcho(false);
        // A fresh in-memory store and reset globals keep one scene's state from leaking into the
        // next, which matters where a single test builds several scenes in a loop.
        engine.setService(prefs::Store::openInMemory());
        Globals::reset();
        // The batch stays open until finish(), after the last reference has been wired, so the
        // whole scene is loaded as one unit.
        engine::Engine::LoadBatch batch(engine);
        auto& levelObj = scene.createObject("Level");
        auto& meta = levelObj.addComponent<LevelMeta>();
        // The conditions are filled in before the LevelController is added to the same object.
        configure(meta.levelConditions);
        level = &levelObj.addComponent<LevelController>();

        auto& listObj = scene.createObject("Briefing");
        list = &listObj.addComponent<ShowLevelTasksInUI>();
        // line() fills the text reference passed to it and returns the object, so one call sets
        // both fields of a pair.
        list->plantbombObj = &line("Bombs", listObj, list->plantBombText);
        list->totalEnemiesObj = &line("Enemies", listObj, list->totalEnemiesText);
        list->headShotObj = &line("Head", listObj, list->headShotText);
        list->gunPropertiesObj = &line("Gun", listObj, list->gunPropertiesText);
        list->grenadePropertiesObj = &line("Grenade", listObj, list->grenadePropertiesText);
        list->hostagesPropertiesObj = &line("Rescue", listObj, list->rescueHostagesText);
        // This line has a fixed sentence without a number. The briefing test expects it unchanged
        // whether the line is shown or hidden.
        list->rescueHostagesText->text = "save the hostages.";

        auto& panelObj = scene.createObject("Tasks");
        panel = &panelObj.addComponent<LevelTaskUIHandler>();
        panel->audioSource = &panelObj.addComponent<audio::AudioSource>();
        panel->achievementSound = {engine::AssetRef{"audio", "task_done"}};
        panel->animController = &panelObj.addComponent<UIElementAnimationController>();
        // Starts disabled so that enabled() can later prove that ShowTaskPanelAnim() switched it
        // on.
        panel->animController->setEnabled(false);
        LevelTaskUIHandler& p = *panel;
        p.bombPlantUiObj = &row("BombRow", panelObj, p.bombPlantText, p.bombTaskAnim);
        p.totalEnemiesUiObj = &row("EnemyRow", panelObj, p.totalEnemiesText, p.totalEnemiesTaskAnim);
        p.headShotsUiObj = &row("HeadRow", panelObj, p.headShotText, p.headShotTaskAnim);
        p.specialGunObj = &row("GunRow", panelObj, p.specialGunKillCountText, p.specialGunTaskAnim);
        p.grenadeUiOBj = &row("GrenadeRow", panelObj, p.grenadeText, p.grenadeTaskAnim);
        // The handler's rescue row has no animation field to fill, but row() needs a reference to
        // write to. This local takes the controller and is then dropped.
        engine::Ref<UIElementAnimationController> noAnim;
        p.saveHostagesObj = &row("RescueRow", panelObj, p.hostagesTarget, noAnim);
        p.specialGunNameText = &scene.createObject("Name", p.specialGunObj.get()).addComponent<ui::Text>();
        p.gunImage = &scene.createObject("Picture", p.specialGunObj.get()).addComponent<ui::Image>();
        // A placeholder picture that matches none of the gun sprites below, so a test can tell
        // "left alone" from "set".
        p.gunImage->sprite = sprite("authored");
        p.knifeSprite = sprite("knife");
        p.m1911Sprite = sprite("pistol");
        p.ak47Sprite = sprite("ak47");
        p.mp4Sprite = sprite("m4");
        p.mp5Sprite = sprite("mp5");
        p.sniperSprite = sprite("sniper");
        p.shotGunSprite = sprite("shotgun");
        batch.finish();
        backend = audio::Audio::of(engine).nullBackend();
        // Remembers where the backend's record stands after loading, so that sounds() leaves out
        // whatever came before.
        soundsBefore = backend->lastSeq();
    }

    // Makes one hidden briefing line with a rect and a text on the same object. The placeholder
    // text shows later whether the list wrote to the line.
    engine::SceneObject& line(const std::string& name, engine::SceneObject& parent, engine::Ref<ui::Text>& text) {
        auto& o = scene.createObject(name, &parent);
        o.addComponent<ui::Rect>().size = {900, 50};
        text = &o.addComponent<ui::Text>();
        text->text = "authored";
        o.setActive(false);
        return o;
    }

    // Makes one hidden panel row. The animation controller sits on the child "Body", not on the
    // row, so the flourish moves the body's rect while the row's own rect keeps the stacking
    // position that the tests read. The count text is left empty.
    engine::SceneObject& row(const std::string& name, engine::SceneObject& parent, engine::Ref<ui::Text>& count,
                             engine::Ref<UIElementAnimationController>& anim) {
        auto& o = scene.createObject(name, &parent);
        o.addComponent<ui::Rect>().size = {440, kRowHeight};
        auto& body = scene.createObject("Body", &o);
        body.addComponent<ui::Rect>();
        auto& a = body.addComponent<UIElementAnimationController>();
        a.setEnabled(false);
        anim = &a;
        count = &scene.createObject("Count", &body).addComponent<ui::Text>();
        o.setActive(false);
        return o;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kFrame);
    }
    // Counts the completion clips played since the scene was built. The total is never reset, so a
    // test that hears one sound and then another expects 1 and then 2.
    int sounds() const {
        int n = 0;
        for (const auto& r : backend->since(soundsBefore))
            n += r.clip == "task_done" ? 1 : 0;
        return n;
    }
    // Reports one kill straight to the level, with no frame needed before the counters change.
    // Passing "Head" lets the same kill advance the head shot count as well as the kill count.
    void kill(const std::string& part = "Body") { level->EnemyKilled(nullptr, part, 1, false); }

    // Must stay declared before scene: members are initialised in declaration order, and scene is
    // created from this engine.
    engine::Engine engine;
    engine::Scene& scene;
    LevelController* level = nullptr;
    ShowLevelTasksInUI* list = nullptr;
    LevelTaskUIHandler* panel = nullptr;
    audio::NullBackend* backend = nullptr;
    uint64_t soundsBefore = 0;
};

// Holds nothing itself, because the level's conditions go in through TaskScene's constructor and
// differ from test to test.
class TaskPanelTest : public ::testing::Test {};

// One level set-up with the briefing it should give. A null sentence means two things at once: the
// line stays hidden and its text stays "authored". The rescue line needs just a flag, since its
// sentence is fixed.
struct SentenceCase {
    const char* name;
    std::function<void(LevelWithConditions&)> set;
    const char* bombs; // expected sentence, or null for a hidden line
    const char* enemies;
    const char* head;
    const char* gun;
    const char* grenade;
    bool rescue;
};

} // namespace

TEST_F(TaskPanelTest, BriefingListsOneSentencePerTaskOfTheLevel) {
    const SentenceCase cases[] = {
        {"two bombs and six kills with the AK47",
         [](LevelWithConditions& c) {
             c.isplantBomb = true;
             c.totalBombCount = 2;
             c.isKillEnemies = true;
             c.totalEnemies = 8;
             c.isKillWithSpecificGun = true;
             c.specificGunKillCount = 6;
             c.specificGunName = "AK47";
         },
         "plant 2 bombs.", "kill 8 enemies.", nullptr, "shoot 6 with AK47 gun.", nullptr, false},
        {"head shots, grenades and a rescue",
         [](LevelWithConditions& c) {
             c.isKillEnemies = true;
             c.totalEnemies = 4;
             c.isKillWithHeadShot = true;
             c.headShotCount = 3;
             c.isKillWithGrenade = true;
             c.grenadeKillEnemyCount = 1;
             c.isRescueHostages = true;
             c.saveHostagesCount = 3;
         },
         nullptr, "kill 4 enemies.", "kill 3 with headShot.", nullptr, "kill 1 with grenade.", true},
        {"nothing asked", [](LevelWithConditions&) {}, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so lines switched on by one case cannot show in the next.
        TaskScene t(c.set);
        t.frames(1); // the list fills itself at start
        // The order of this table is the order expected from top to bottom, because y is carried
        // from one entry to the next.
        const std::pair<engine::Ref<engine::SceneObject>, const char*> lines[] = {
            {t.list->plantbombObj, c.bombs},  {t.list->totalEnemiesObj, c.enemies},
            {t.list->headShotObj, c.head},    {t.list->gunPropertiesObj, c.gun},
            {t.list->grenadePropertiesObj, c.grenade}};
        float y = 0; // shown lines follow one another without gaps
        for (const auto& [obj, sentence] : lines) {
            SCOPED_TRACE(obj->name());
            EXPECT_EQ(obj->activeSelf(), sentence != nullptr);
            EXPECT_EQ(obj->getComponent<ui::Text>()->text, sentence ? sentence : "authored");
            // A hidden line takes no space: it is skipped before y moves on. In the first case the
            // lines for bombs, enemies and gun land at 0, -54 and -108, although the hidden head
            // shot line lies between the last two.
            if (!sentence) continue;
            EXPECT_FLOAT_EQ(obj->getComponent<ui::Rect>()->anchoredPosition.y, y);
            // A line is 50 high and the next one starts 54 lower.
            y -= 54;
        }
        EXPECT_EQ(t.list->hostagesPropertiesObj->activeSelf(), c.rescue);
        EXPECT_EQ(t.list->rescueHostagesText->text, "save the hostages.");
    }
}

TEST_F(TaskPanelTest, SingleKillTaskCountsFromZeroAndItsRowLeavesTwoSecondsAfterTheLastKill) {
    TaskScene t([](LevelWithConditions& c) {
        c.isKillEnemies = true;
        c.totalEnemies = 3;
    });
    LevelTaskUIHandler& p = *t.panel;
    t.frames(59); // the level fills the panel 1 s after it is enabled
    EXPECT_FALSE(p.totalEnemiesUiObj->activeSelf());
    // This makes 61 frames, just past the one second mark.
    t.frames(2);
    for (const auto& other : {p.bombPlantUiObj, p.headShotsUiObj, p.specialGunObj, p.grenadeUiOBj,
                              p.saveHostagesObj})
        EXPECT_FALSE(other->activeSelf()) << other->name();
    ASSERT_TRUE(p.totalEnemiesUiObj->activeSelf());
    EXPECT_EQ(p.totalEnemiesText->text, "0/3");
    EXPECT_FLOAT_EQ(p.totalEnemiesUiObj->getComponent<ui::Rect>()->anchoredPosition.y, 0.0f);

    p.ShowTaskPanelAnim(); // play starts: the panel slides in
    EXPECT_TRUE(p.animController->enabled());

    // The counter text is read straight after the kills, without a frame in between, so it has to
    // be updated within the kill call.
    t.kill();
    t.kill();
    EXPECT_EQ(p.totalEnemiesText->text, "2/3");
    t.kill();
    EXPECT_EQ(p.totalEnemiesText->text, "3/3");
    EXPECT_EQ(t.sounds(), 1); // the first sound at once
    // 29 frames are 0.483 s, just short of the half second. The two frames that follow bring it to
    // 31, or 0.517 s.
    t.frames(29);
    EXPECT_FALSE(p.totalEnemiesTaskAnim->enabled());
    t.frames(2);
    EXPECT_TRUE(p.totalEnemiesTaskAnim->enabled()); // the flourish, with the second sound, at 0.5 s
    EXPECT_EQ(t.sounds(), 2);
    // Runs 88 frames, which makes 119 since the last kill, or 1.983 s: the finished row must still
    // be there with its full count.
    t.frames(120 - 31 - 1);
    EXPECT_TRUE(p.totalEnemiesUiObj->activeSelf());
    EXPECT_EQ(p.totalEnemiesText->text, "3/3");
    // Now 121 frames, or 2.017 s, and the row has gone without a further sound.
    t.frames(2);
    EXPECT_FALSE(p.totalEnemiesUiObj->activeSelf());
    EXPECT_EQ(t.sounds(), 2);
}

// The level has no conditions here. The gun task is written straight into the LevelController and
// the panel is updated by hand, so no frame is run.
TEST_F(TaskPanelTest, GunRowShowsTheGunsNameCountAndPictureBySlot) {
    TaskScene t([](LevelWithConditions&) {});
    const std::pair<int, const char*> cases[] = {{1, "pistol"}, {2, "mp5"},    {3, "ak47"},
                                                 {4, "m4"},     {5, "sniper"}, {6, "authored"},
                                                 {7, "knife"},  {8, "shotgun"}, {0, "authored"}};
    LevelController& lc = *t.level;
    lc.isSpecialGunKill = true;
    lc.specialGunName = "AK47";
    lc.specialGunCount = 6;
    lc.specialGunKilled = 2;
    // Before the panel's start it has no level controller: the first update only takes it.
    t.panel->UpdateSpecialGunUI();
    EXPECT_EQ(t.panel->specialGunKillCountText->text, "");
    for (const auto& [slot, picture] : cases) {
        SCOPED_TRACE(slot);
        // The picture is put back before each slot, so that slots 6 and 0 prove they leave it
        // alone. Without this, slot 6 would still show "sniper" from slot 5.
        t.panel->gunImage->sprite = sprite("authored");
        lc.SpecialGunId = slot;
        t.panel->UpdateSpecialGunUI();
        EXPECT_EQ(t.panel->specialGunNameText->text, "AK47");
        EXPECT_EQ(t.panel->specialGunKillCountText->text, "2/6");
        EXPECT_EQ(t.panel->gunImage->sprite.name, picture);
    }
}

TEST_F(TaskPanelTest, TwoTasksDoneByOneKillFlourishAndLeaveEachWithTwoSounds) {
    TaskScene t([](LevelWithConditions& c) {
        c.isKillEnemies = true;
        c.totalEnemies = 2;
        c.isKillWithHeadShot = true;
        c.headShotCount = 2;
    });
    LevelTaskUIHandler& p = *t.panel;
    t.frames(61);
    ASSERT_TRUE(p.totalEnemiesUiObj->activeSelf());
    ASSERT_TRUE(p.headShotsUiObj->activeSelf());
    // The second row sits under the first.
    EXPECT_FLOAT_EQ(p.headShotsUiObj->getComponent<ui::Rect>()->anchoredPosition.y, -(kRowHeight + 8.0f));
    // A head kill counts for both tasks, so both stand at 1/2 after this one.
    t.kill("Head");
    t.kill("Head"); // completes both tasks
    EXPECT_EQ(p.totalEnemiesText->text, "2/2");
    EXPECT_EQ(p.headShotText->text, "2/2");
    // Each finished task plays its own immediate sound, and half a second later its own second
    // one, which gives 2 and then 4.
    EXPECT_EQ(t.sounds(), 2);
    t.frames(31);
    EXPECT_TRUE(p.totalEnemiesTaskAnim->enabled());
    EXPECT_TRUE(p.headShotTaskAnim->enabled());
    EXPECT_EQ(t.sounds(), 4);
    // 90 more frames make 121 since the last kill, just past the two seconds after which both rows
    // leave.
    t.frames(120 - 31 + 1);
    EXPECT_FALSE(p.totalEnemiesUiObj->activeSelf());
    EXPECT_FALSE(p.headShotsUiObj->activeSelf());
    EXPECT_EQ(t.sounds(), 4);
}

TEST_F(TaskPanelTest, AnUnknownTaskNamePlaysTheImmediateSoundOnly) {
    TaskScene t([](LevelWithConditions& c) { c.isKillEnemies = true; });
    t.frames(61);
    t.panel->ShowTaskCompletedAnim("Rescue");
    // 150 frames are 2.5 s, beyond both the half second of the flourish and the two seconds of the
    // row's leaving, so a late effect would have shown by now.
    t.frames(150);
    EXPECT_EQ(t.sounds(), 1);
    EXPECT_TRUE(t.panel->totalEnemiesUiObj->activeSelf());
    EXPECT_FALSE(t.panel->totalEnemiesTaskAnim->enabled());
}

TEST_F(TaskPanelTest, RescueRowAppearsWithTheTasksAndStays) {
    TaskScene t([](LevelWithConditions& c) {
        c.isKillEnemies = true;
        c.totalEnemies = 1;
        c.isRescueHostages = true;
        c.saveHostagesCount = 3;
    });
    LevelTaskUIHandler& p = *t.panel;
    t.frames(61);
    ASSERT_TRUE(p.saveHostagesObj->activeSelf());
    EXPECT_FLOAT_EQ(p.saveHostagesObj->getComponent<ui::Rect>()->anchoredPosition.y, -(kRowHeight + 8.0f));
    t.kill();
    // 130 frames are about 2.17 s, enough for the finished kill row to leave.
    t.frames(130);
    EXPECT_FALSE(p.totalEnemiesUiObj->activeSelf());
    EXPECT_TRUE(p.saveHostagesObj->activeSelf());
    // The kill row has gone, so the rescue row moves up to the top.
    EXPECT_FLOAT_EQ(p.saveHostagesObj->getComponent<ui::Rect>()->anchoredPosition.y, 0.0f);
}

TEST_F(TaskPanelTest, SlideStartsFromItsStartEachTimeItIsEnabledAndEndsOnItsTarget) {
    TaskScene t([](LevelWithConditions&) {});
    auto& o = t.scene.createObject("Sliding");
    auto& rect = o.addComponent<ui::Rect>();
    // Neither the start nor the target, so finding 400 right after enabling proves that the
    // controller itself put the rect there.
    rect.anchoredPosition = {5, 5};
    auto& slide = o.addComponent<UIElementAnimationController>();
    slide.setEnabled(false);
    slide.startPos = {0, 400, 0};
    slide.moveToPos = {0, -30, 0};
    slide.speed = 0.5f;
    slide.startWait = 0.25f;
    slide.type = tween::Ease::Linear;
    // The second pass begins with the rect on the target at -30, so it checks that enabling again
    // returns it to the start and repeats the wait.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        slide.setEnabled(true);
        EXPECT_FLOAT_EQ(rect.anchoredPosition.y, 400.0f);
        // The wait of 0.25 s is 15 frames, so after 14 the rect must not have moved.
        t.frames(14); // still waiting
        EXPECT_FLOAT_EQ(rect.anchoredPosition.y, 400.0f);
        // The pass has now run 61 frames, which covers the 15 of the wait and another 30 for half
        // a second of movement, with 16 to spare.
        t.frames(16 + 30 + 1);
        EXPECT_FLOAT_EQ(rect.anchoredPosition.y, -30.0f);
        // Switched off so that the next pass enables it afresh.
        slide.setEnabled(false);
    }
}
