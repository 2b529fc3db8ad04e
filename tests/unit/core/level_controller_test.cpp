// Task derivation, counting and the outcome decision of the level controller.
#include "game_fixture.h"

#include "missions/player_trigger_controller.h"
#include "platform/engine/registry.h"
#include "ui/level_task_ui_handler.h"

using namespace gametest;

namespace {

// Checks how LevelController turns the conditions in LevelMeta into tasks, counts kills and bombs
// against them and decides the outcome. LevelAlone uses a bare level object with a recording task
// panel, while LevelOutcome puts a game controller behind the level to see a win or a loss. The
// conditions are read when the level object is enabled, so they are filled in while it is
// inactive. After that EnemyKilled and UpdateBombPlantedStatus move the counters, and the tests
// read those, the panel's calls or gc.
struct RecordingTasks : LevelTaskUIHandler {
    std::vector<std::string> calls;
    void SetLevelTaskUI(bool b, bool e, bool h, bool s, bool g) override {
        // Adding a bool to '0' gives the digit 0 or 1, so the five flags become one string in the
        // order bomb, enemies, head, gun, grenade: "10000" is a bomb task alone.
        calls.push_back(std::string("SetLevelTaskUI ") + char('0' + b) + char('0' + e) + char('0' + h) +
                        char('0' + s) + char('0' + g));
    }
    void UpdateTaskUI() override { calls.push_back("UpdateTaskUI"); }
    void ShowTaskCompletedAnim(std::string name) override { calls.push_back("done " + name); }
    // Matches the whole entry, so refreshes and other tasks are not counted.
    int completions(const std::string& name) const {
        return int(std::count(calls.begin(), calls.end(), "done " + name));
    }
};

// A level object alone: its LevelMeta and LevelController, enabled after the conditions are set.
class LevelAlone : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kit::registerTypes();
        registerGameTypes();
    }
    LevelAlone() : scene(engine.createScene("Gameplay")) {
        engine.log().setEcho(false);
        engine.setService(prefs::Store::openInMemory());
        // Globals outlives a single test, so values left by an earlier one are cleared here.
        Globals::reset();
        auto& panelObj = scene.createObject("Tasks");
        tasks = &panelObj.addComponent<RecordingTasks>();
        // The static pointer has to name this test's panel; the one from the previous test went
        // away with its engine.
        LevelTaskUIHandler::instance = tasks;
        levelObj = &scene.createObject("Level");
        // Switched off before the components are added, so their enable step waits for enable()
        // and sees the finished conditions.
        levelObj->setActive(false);
        meta = &levelObj->addComponent<LevelMeta>();
        lc = &levelObj->addComponent<LevelController>();
    }
    void enable() { levelObj->setActive(true); }
    // The defaults describe a plain body shot with the weapon in slot 1, so a test names only what
    // differs.
    void kill(const std::string& part = "Body", int gun = 1, bool grenade = false) {
        lc->EnemyKilled(nullptr, part, gun, grenade);
    }

    // Must stay above scene: members are initialised in declaration order, and the scene reference
    // comes from this engine.
    engine::Engine engine;
    engine::Scene& scene;
    engine::SceneObject* levelObj = nullptr;
    LevelMeta* meta = nullptr;
    LevelController* lc = nullptr;
    RecordingTasks* tasks = nullptr;
};

// One set of conditions and what should be derived from it: totaltask counts every task,
// totalScenerio only bombs and kills, and the flags say which tasks are on.
struct DerivationCase {
    const char* name;
    std::function<void(LevelWithConditions&)> set;
    int totaltask, totalScenerio;
    bool bomb, kills, head, gun, grenade, rescue;
};

} // namespace

TEST_F(LevelAlone, TasksComeFromTheConditionsRecordOnly) {
    const DerivationCase cases[] = {
        {"nothing", [](LevelWithConditions&) {}, 0, 0, false, false, false, false, false, false},
        {"bombs", [](LevelWithConditions& c) { c.isplantBomb = true; }, 1, 1, true, false, false, false,
         false, false},
        {"kills", [](LevelWithConditions& c) { c.isKillEnemies = true; }, 1, 1, false, true, false, false,
         false, false},
        {"head shots without kills count for nothing",
         [](LevelWithConditions& c) {
             // These conditions refine a kill task. With isKillEnemies off they add no task and
             // leave their own flags false.
             c.isKillWithHeadShot = true;
             c.isKillWithGrenade = true;
             c.isRescueHostages = true;
         },
         0, 0, false, false, false, false, false, false},
        {"every condition",
         [](LevelWithConditions& c) {
             // All six conditions count as tasks, but only bombs and kills are scenarios, hence 6
             // and 2.
             c.isplantBomb = c.isKillEnemies = c.isKillWithHeadShot = c.isKillWithSpecificGun = true;
             c.isKillWithGrenade = c.isRescueHostages = true;
         },
         6, 2, true, true, true, true, true, true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A fresh engine per case keeps one case's level out of the next.
        engine::Engine e;
        e.log().setEcho(false);
        auto& s = e.createScene("Gameplay");
        auto& o = s.createObject("Level");
        o.setActive(false);
        auto& m = o.addComponent<LevelMeta>();
        auto& c = o.addComponent<LevelController>();
        // Has to come before setActive(true), because activation is when the conditions are turned
        // into tasks.
        tc.set(m.levelConditions);
        o.setActive(true);
        EXPECT_EQ(c.totaltask, tc.totaltask);
        EXPECT_EQ(c.totalScenerio, tc.totalScenerio);
        EXPECT_EQ(c.isBombPlant, tc.bomb);
        EXPECT_EQ(c.isShootEnemies, tc.kills);
        EXPECT_EQ(c.isHeadShotKill, tc.head);
        EXPECT_EQ(c.isSpecialGunKill, tc.gun);
        EXPECT_EQ(c.isKillWithGrenade, tc.grenade);
        EXPECT_EQ(c.isRescueHostagesFromFire, tc.rescue);
    }
}

TEST_F(LevelAlone, GunsMapToWeaponSlots) {
    // The slot is not the enum's order: the knife is 7, the shotgun 8, and no gun at all falls
    // back to 1 like the pistol. Sniper has to stay last, since the check after the loop expects
    // its slot 5 to remain.
    const std::pair<InitialGun, int> table[] = {
        {InitialGun::none, 1}, {InitialGun::knife, 7}, {InitialGun::M1911, 1}, {InitialGun::ShotGun, 8},
        {InitialGun::MP5, 2},  {InitialGun::AK47, 3},  {InitialGun::M4, 4},    {InitialGun::Sniper, 5},
    };
    enable();
    for (auto [gun, slot] : table) {
        SCOPED_TRACE(std::string(memberName(gun)));
        meta->initialGun = gun;
        // The cast works only while both enums give these guns the same numbers; reordering one of
        // them breaks this test.
        meta->gunType = static_cast<GunType>(gun);
        // No row expects -5, so a slot that was not written fails instead of passing on the
        // previous row's value.
        lc->initialtGunId = -5;
        lc->SpecialGunId = -5;
        lc->SetInitialGun();
        lc->SetSpecialGunIndex();
        EXPECT_EQ(lc->GetGunId(), slot);
        EXPECT_EQ(lc->SpecialGunId, slot);
    }
    // A value outside the table leaves the slot as it was.
    meta->initialGun = static_cast<InitialGun>(42);
    lc->SetInitialGun();
    EXPECT_EQ(lc->initialtGunId, 5);
}

TEST_F(LevelAlone, InitialGunIsTakenOnlyWhenTheConditionsGiveIt) {
    meta->initialGun = InitialGun::AK47;
    enable();
    // The AK47 is named, but without the condition flag the level keeps slot 1.
    EXPECT_EQ(lc->GetGunId(), 1);
    EXPECT_FALSE(lc->isGiveInitialGun);
    levelObj->setActive(false);
    meta->levelConditions.isGiveInitialSpecialGun = true;
    // Called directly while the level is off, so the new flag is read without another enable.
    lc->SetLevelData();
    EXPECT_EQ(lc->GetGunId(), 3);
    EXPECT_EQ(lc->initialGunName, "AK47");
}

TEST_F(LevelAlone, ZeroHeadShotsNeededCompletesAtTheFirstKillWhateverThePart) {
    // Five enemies and no head shots needed.
    killLevel(*meta, 5, 0);
    enable();
    // The head shot task is tested on any kill: 0 counted against 0 needed is already enough, even
    // for a shot to the legs.
    kill("Legs");
    EXPECT_TRUE(lc->isHeadShotTaskCompleted);
    EXPECT_EQ(lc->KilledByHeadShots, 0);
    EXPECT_EQ(tasks->completions("Head"), 1);
    kill("Head");
    EXPECT_EQ(tasks->completions("Head"), 1); // each task completes once
}

TEST_F(LevelAlone, KnifeHeadShotIsAKillButNotAHeadShot) {
    killLevel(*meta, 5, 2);
    auto& weapons = scene.createObject("Weapons");
    auto& holder = weapons.addComponent<kit::WeaponHolder>();
    // The flag and the reported slot 7 change together here, and both go back for the second kill,
    // so the test does not tell which of them rules the head shot out.
    holder.isKnife = true;
    enable();
    kill("Head", 7);
    EXPECT_EQ(lc->killedEnemies, 1);
    EXPECT_EQ(lc->KilledByHeadShots, 0);
    holder.isKnife = false;
    kill("Head", 1);
    EXPECT_EQ(lc->KilledByHeadShots, 1);
    EXPECT_TRUE(engine.log().contains("Killed bt head shot", engine::LogLevel::Info));
}

TEST_F(LevelAlone, CountsFollowEachKindOfKill) {
    struct Kill {
        const char* part;
        int gun;
        bool grenade;
    };
    struct Case {
        const char* name;
        std::vector<Kill> kills;
        int killed, head, gun, grenade;
    };
    // One kill can raise several counters. In the mixed case the first adds a head shot, the
    // second a gun and a grenade kill, the third a head shot and a gun kill: 3 killed, 2, 2 and 1.
    // A grenade kill reported with slot 3 still counts for the AK47.
    const Case cases[] = {
        {"body shots with the pistol", {{"Body", 1, false}, {"Legs", 1, false}}, 2, 0, 0, 0},
        {"head shots with the AK47", {{"Head", 3, false}, {"Head", 3, false}}, 2, 2, 2, 0},
        {"a grenade and a blast", {{"Body", 1, true}, {"Legs", 3, true}}, 2, 0, 1, 2},
        {"mixed", {{"Head", 1, false}, {"Body", 3, true}, {"Head", 3, false}}, 3, 2, 2, 1},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        engine::Engine e;
        e.log().setEcho(false);
        auto& s = e.createScene("Gameplay");
        auto& o = s.createObject("Level");
        o.setActive(false);
        auto& m = o.addComponent<LevelMeta>();
        // Targets of 10 lie far above the three kills of the longest case, so no task completes
        // while counting.
        killLevel(m, 10, 10);
        m.levelConditions.isKillWithSpecificGun = true;
        m.levelConditions.specificGunKillCount = 10;
        m.gunType = GunType::AK47;
        m.levelConditions.isKillWithGrenade = true;
        m.levelConditions.grenadeKillEnemyCount = 10;
        auto& c = o.addComponent<LevelController>();
        o.setActive(true);
        for (const auto& k : tc.kills)
            c.EnemyKilled(nullptr, k.part, k.gun, k.grenade);
        EXPECT_EQ(c.killedEnemies, tc.killed);
        EXPECT_EQ(c.KilledByHeadShots, tc.head);
        EXPECT_EQ(c.specialGunKilled, tc.gun);
        EXPECT_EQ(c.killedWithGrenade, tc.grenade);
    }
}

TEST_F(LevelAlone, OneArgumentKillReportChangesNothing) {
    killLevel(*meta, 1);
    enable();
    // The overload with one argument is accepted but moves no counter; a kill counts only through
    // the four-argument call.
    lc->EnemyKilled(engine::Ref<engine::SceneObject>(levelObj));
    EXPECT_EQ(lc->killedEnemies, 0);
    EXPECT_EQ(lc->taskCompleted, 0);
    EXPECT_EQ(lc->currentScenerioCount, 0);
    EXPECT_TRUE(tasks->calls.empty());
    // Also by name, as the enemies call it.
    std::string error;
    // The object argument is given by its name, and one argument has to select the short overload.
    engine::json::Value args[] = {engine::json::Value::string("Level")};
    EXPECT_TRUE(engine::call(*lc, "EnemyKilled", args, error)) << error;
    EXPECT_EQ(lc->killedEnemies, 0);
}

TEST_F(LevelAlone, ActivateCertainEnemiesSetsTheTargetToTheListLength) {
    killLevel(*meta, 9);
    enable();
    std::vector<engine::Ref<engine::SceneObject>> enemies;
    for (int i = 0; i < 4; ++i) {
        auto& e = scene.createObject("Enemy" + std::to_string(i));
        e.setActive(false);
        enemies.push_back(&e);
    }
    auto& player = scene.createObject("P");
    player.setTag("Player");
    // The list length replaces the target of 9; it is not added to it.
    lc->activateCertainEnemies(&player, enemies);
    EXPECT_TRUE(lc->isShootEnemies);
    EXPECT_EQ(lc->totalEnemiesCount, 4);
    for (const auto& e : enemies)
        EXPECT_TRUE(e->activeSelf());
    EXPECT_TRUE(engine.log().contains("enemies to activate: 4 player :Player", engine::LogLevel::Info));
}

TEST_F(LevelAlone, TaskPanelIsFilledOneSecondAfterEnableAndToldOfEachCompletion) {
    meta->levelConditions.isplantBomb = true;
    meta->levelConditions.totalBombCount = 1;
    enable();
    // 59 frames stay just short of one second; the two after the check pass it.
    for (int i = 0; i < 59; ++i)
        engine.frame(kFrame);
    EXPECT_TRUE(tasks->calls.empty());
    engine.frame(kFrame);
    engine.frame(kFrame);
    // Stops the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(tasks->calls.empty());
    EXPECT_EQ(tasks->calls.front(), "SetLevelTaskUI 10000");
    tasks->calls.clear();
    lc->UpdateBombPlantedStatus();
    // Refresh before the completion animation, then the refresh that follows every counted bomb.
    EXPECT_EQ(tasks->calls, (std::vector<std::string>{"UpdateTaskUI", "done Bomb", "UpdateTaskUI"}));
}

// ---- The outcome, with a game controller behind the level ----

class LevelOutcome : public GameFixture {};

TEST_F(LevelOutcome, ThreeKillsWithOneOfTwoHeadShotsFails) {
    // Three enemies, of which two must be head shots. The callback sets the conditions during
    // build, before the level derives its tasks.
    build(1, [](LevelMeta& m, int) { killLevel(m, 3, 2); });
    level->EnemyKilled(nullptr, "Head", 1, false);
    level->EnemyKilled(nullptr, "Body", 1, false);
    EXPECT_FALSE(gc->isGameover);
    // The last enemy is dead with one head shot of two, so the missing one can no longer be made.
    // The kill task is complete, 1 task of 2, and the level ends as lost.
    level->EnemyKilled(nullptr, "Body", 1, false);
    EXPECT_TRUE(level->isEnemyTaskComplete);
    EXPECT_EQ(level->taskCompleted, 1);
    EXPECT_EQ(level->totaltask, 2);
    EXPECT_TRUE(gc->isGameover);
    EXPECT_FALSE(gc->missionCompleted());
    EXPECT_TRUE(engine.log().contains("check the game status", engine::LogLevel::Info));
}

TEST_F(LevelOutcome, TwoBombsCompleteTheMissionOnTheSecondBlast) {
    build(1, [](LevelMeta& m, int) {
        m.levelConditions.isplantBomb = true;
        m.levelConditions.totalBombCount = 2;
    });
    // One of two bombs: the task stays open and nothing is decided.
    level->UpdateBombPlantedStatus();
    EXPECT_FALSE(gc->missionCompleted());
    level->UpdateBombPlantedStatus();
    EXPECT_TRUE(gc->missionCompleted());
    EXPECT_FALSE(gc->isGameover);
    EXPECT_EQ(hud->count("showMissionCompleteUI"), 1);
}

TEST_F(LevelOutcome, NoScenarioTaskDecidesAtTheFirstCountedEvent) {
    build(1);
    // With no condition set there are no scenarios to wait for, so 0 of 0 holds as soon as one
    // event is counted.
    level->EnemyKilled(nullptr, "Body", 1, false);
    EXPECT_TRUE(gc->missionCompleted());
}

TEST_F(LevelOutcome, LevelWhoseActivationTriggerIsSpecialEndsByItsOwnFlow) {
    build(1, [this](LevelMeta& m, int n) {
        killLevel(m, 1);
        auto& trig = scene.createObject("Trigger", &m.object());
        trig.addComponent<PlayerTriggerController>().isSpecialTrigger = true;
        // The trigger has to be linked before the level runs. With its special flag set, the
        // single kill that fulfils killLevel(m, 1) leads to neither a win nor a loss.
        m.object().getComponent<LevelController>()->activationTrigger = &trig;
    });
    level->EnemyKilled(nullptr, "Body", 1, false);
    EXPECT_FALSE(gc->missionCompleted());
    EXPECT_FALSE(gc->isGameover);
}

TEST_F(LevelOutcome, KillsAfterCompletionDoNotPayAgain) {
    build(1, [](LevelMeta& m, int) { killLevel(m, 2); });
    for (int i = 0; i < 2; ++i)
        level->EnemyKilled(nullptr, "Body", 1, false);
    ASSERT_TRUE(gc->missionCompleted());
    // The pauses here and after the late events give any delayed call time to show up in the
    // counts below.
    frames(30);
    for (int i = 0; i < 3; ++i)
        level->EnemyKilled(nullptr, "Body", 1, false);
    level->UpdateBombPlantedStatus();
    // A game over after the win must be ignored: neither the flag nor the screen may appear.
    gc->setGameOver();
    frames(90);
    EXPECT_EQ(hud->count("showMissionCompleteUI"), 1);
    EXPECT_EQ(hud->last("showMissionCompleteUI"), "showMissionCompleteUI 2 100 0 0 100 50");
    EXPECT_FALSE(gc->isGameover);
    EXPECT_EQ(hud->count("showGameOver"), 0);
}

TEST_F(LevelAlone, EnablingTheLevelAgainDoesNotCountItsTasksTwice) {
    // Kills, head shots and the bomb make 3 tasks in 2 scenarios; counting again on the second
    // enable would give 6 and 4.
    killLevel(*meta, 3, 1);
    meta->levelConditions.isplantBomb = true;
    enable();
    levelObj->setActive(false);
    enable();
    EXPECT_EQ(lc->totaltask, 3);
    EXPECT_EQ(lc->totalScenerio, 2);
}
