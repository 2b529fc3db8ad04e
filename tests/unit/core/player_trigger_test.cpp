// The level's trigger volumes: who counts, which case applies, and what a deactivated trigger does.
#include "game_fixture.h"

#include "missions/hostage_level_controller.h"
#include "missions/player_trigger_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

using namespace gametest;

namespace {

// Swaps the fire action for a counter, so a test can tell that a trigger took the hostage case,
// and how many times, without the real effect running.
struct CountingHostages : HostageLevelController {
    int fires = 0;
    void fireMolotove() override { ++fires; }
};

// Writes the two bomb button calls into the inherited call list. Tests then check single names
// with saw(), or the whole list when it matters that nothing else was called.
struct BombHud : RecordingHud {
    void showBombBtn() override { note("showBombBtn"); }
    void enableBombBtn() override { note("enableBombBtn"); }
};

// Puts one player and one enemy beside the level. Most tests hand their colliders straight to the
// trigger's enter and exit handlers, so no frame has to run.
class Triggers : public GameFixture {
protected:
    void SetUp() override {
        build(1, [](LevelMeta& m, int) { killLevel(m, 5); });
        player = &scene.createObject("Walker");
        // Player and enemy both get a sphere collider and differ in name and tag, so a different
        // outcome for the two does not come from the shape.
        player->setTag("Player");
        playerCollider = &player->addComponent<physics::SphereCollider>();
        enemy = &scene.createObject("Enemy");
        enemy->setTag("NPC");
        enemyCollider = &enemy->addComponent<physics::SphereCollider>();
    }
    // Hangs the new object under the level's own object and marks its box as a trigger before the
    // controller is added.
    PlayerTriggerController& trigger(const char* name) {
        auto& o = scene.createObject(name, &level->object());
        o.addComponent<physics::BoxCollider>().isTrigger = true;
        return o.addComponent<PlayerTriggerController>();
    }
    engine::SceneObject* player = nullptr;
    physics::Collider* playerCollider = nullptr;
    engine::SceneObject* enemy = nullptr;
    physics::Collider* enemyCollider = nullptr;
};

} // namespace

TEST_F(Triggers, OnlyThePlayerWakesTheLevel) {
    auto& t = trigger("Activation");
    level->activationTrigger = &t.object();
    // The enemy goes first: the player's entry switches the trigger off, and an enemy entering
    // after that would prove nothing.
    t.onTriggerEnter(*enemyCollider);
    EXPECT_FALSE(level->allEnemiesActive);
    EXPECT_TRUE(t.object().activeSelf());
    t.onTriggerEnter(*playerCollider);
    EXPECT_TRUE(level->allEnemiesActive);
    EXPECT_FALSE(t.object().activeSelf());
}

TEST_F(Triggers, ReenteringTheDeactivatedActivationTriggerDoesNothingButAnotherTriggerStillCalls) {
    auto& activation = trigger("Activation");
    auto& other = trigger("Corridor");
    level->activationTrigger = &activation.object();
    activation.onTriggerEnter(*playerCollider);
    ASSERT_FALSE(activation.object().activeSelf());
    // Still true from the first entry, so it is cleared by hand; otherwise a second wake could not
    // be seen.
    level->allEnemiesActive = false;
    // This call bypasses physics, so the controller itself has to ignore an entry while its object
    // is inactive.
    activation.onTriggerEnter(*playerCollider);
    EXPECT_FALSE(level->allEnemiesActive);
    // This trigger is not the level's activationTrigger, so it wakes the level and yet stays
    // active itself.
    other.onTriggerEnter(*playerCollider);
    EXPECT_TRUE(level->allEnemiesActive);
    EXPECT_TRUE(other.object().activeSelf());
}

TEST_F(Triggers, DeactivatedTriggerIsNotReachedThroughPhysicsEither) {
    physics::registerTypes();
    auto& activation = trigger("Activation");
    level->activationTrigger = &activation.object();
    activation.transform().setPosition({0, 0, 10});
    // The player starts 10 units away along z and two frames pass, so the later move counts as an
    // entry and not as an overlap from the start.
    player->transform().setPosition({0, 0, 0});
    frames(2);
    player->transform().setPosition({0, 0, 10});
    frames(3);
    ASSERT_TRUE(level->allEnemiesActive);
    ASSERT_FALSE(activation.object().activeSelf());
    level->allEnemiesActive = false;
    // A new entry needs the player to have been outside, so the player leaves, frames run, and the
    // same move is made again. A trigger that still worked would set the cleared flag.
    player->transform().setPosition({0, 0, 0});
    frames(3);
    player->transform().setPosition({0, 0, 10});
    frames(3);
    EXPECT_FALSE(level->allEnemiesActive);
}

TEST_F(Triggers, FirstMatchingKindApplies) {
    struct Case {
        const char* name;
        bool hostage, bomb, special, rescueLevel;
        int fires;
        bool bombEnabled, enemiesWoken, levelWoken;
    };
    // The rows go down the order of precedence. The first sets every flag, and each of the next
    // three drops the one that decided the row above: hostage, then bomb, then rescueLevel. The
    // last has a rescue level but no special flag, and wakes the level.
    const Case cases[] = {
        {"hostage before everything", true, true, true, true, 1, false, false, false},
        {"bomb zone", false, true, true, true, 0, true, false, false},
        {"special on a rescue level", false, false, true, true, 0, false, true, false},
        {"special without the rescue task acts as ordinary", false, false, true, false, 0, false, false,
         true},
        {"ordinary", false, false, false, true, 0, false, false, true},
    };
    auto& hostages = level->object().addComponent<CountingHostages>();
    auto& bombHudObj = scene.createObject("BombHud");
    auto& bombHud = bombHudObj.addComponent<BombHud>();
    gc->ui = &bombHud;
    int n = 0;
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The counter, the call list and the level flag are shared by all rows, so they are reset
        // for each row to be judged alone.
        hostages.fires = 0;
        bombHud.calls.clear();
        level->allEnemiesActive = false;
        level->isRescueHostagesFromFire = tc.rescueLevel;
        auto& t = trigger(("T" + std::to_string(n++)).c_str());
        t.isHostageLevel = tc.hostage;
        t.isPlantBombLevel = tc.bomb;
        t.isSpecialTrigger = tc.special;
        auto& sleeper = scene.createObject("Sleeper");
        // The sleeper starts inactive, so finding it active afterwards shows that this row's
        // trigger woke it.
        sleeper.setActive(false);
        t.enemiesToActivate = {&sleeper};
        t.onTriggerEnter(*playerCollider);
        EXPECT_EQ(hostages.fires, tc.fires);
        EXPECT_EQ(bombHud.saw("enableBombBtn"), tc.bombEnabled);
        EXPECT_EQ(sleeper.activeSelf(), tc.enemiesWoken);
        EXPECT_EQ(level->allEnemiesActive, tc.levelWoken);
        if (tc.enemiesWoken) {
            EXPECT_EQ(level->totalEnemiesCount, 1);
        }
    }
}

TEST_F(Triggers, LeavingABombZoneShowsTheButtonNotPressableWhoeverLeaves) {
    auto& bombHudObj = scene.createObject("BombHud");
    auto& bombHud = bombHudObj.addComponent<BombHud>();
    gc->ui = &bombHud;
    auto& zone = trigger("BombZone");
    zone.isPlantBombLevel = true;
    // An enemy is used on purpose: leaving has no player check, unlike entering.
    zone.onTriggerExit(*enemyCollider);
    // Comparing the whole list also shows that enableBombBtn was not called.
    EXPECT_EQ(bombHud.calls, std::vector<std::string>{"showBombBtn"});
    auto& plain = trigger("Plain");
    plain.onTriggerExit(*playerCollider);
    // The count stays at 1, so a trigger without the bomb flag adds no call even when the player
    // leaves.
    EXPECT_EQ(bombHud.calls.size(), 1u);
}
