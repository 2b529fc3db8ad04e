// The bomb levels: the hold that arms the bomb in hands, its code, the countdown's fast beep, who the
// blast reaches, the obstacles it opens, the bomb-cleared ending and the bomb button's states.
#include "game_fixture.h"

#include <cctype>

#include "core/pref_keys.h"
#include "enemies/terrorist_controller.h"
#include "missions/bomb_props.h"
#include "missions/plant_bomb.h"
#include "missions/planted_bomb_behaviour.h"
#include "missions/player_trigger_controller.h"
#include "missions/timer_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/registry.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/ui/button.h"
#include "ui/camera_effects.h"

using namespace gametest;

namespace {

// Replaces the real damage handling with a counter, so a blast can reach this terrorist many times
// without killing it. Only the explosion flag of the latest call is kept, and it is not cleared
// between cases, so it means something only when hits is above zero.
struct HitTerrorist : TerroristController {
    int hits = 0;
    bool lastExplosion = false;
    void damageHit(float, engine::Vec3, engine::Vec3, engine::Ref<engine::SceneObject>, bool, bool isExplosion,
                   bool) override {
        ++hits;
        lastExplosion = isExplosion;
    }
};

// A level with a bomb task and a kill task still open, so a blast alone does not end the mission.
void bombAndKillLevel(LevelMeta& m, int) {
    // The one required bomb is complete after a single blast, while the five kills asked for below
    // stay open. That keeps the mission running, so the tests can look at the state after the
    // explosion without the outcome screen stepping in.
    m.levelConditions.isplantBomb = true;
    m.levelConditions.totalBombCount = 1;
    killLevel(m, 5);
}

class Bombs : public GameFixture {
protected:
    // Registers the physics types before a test adds a collider, and deliberately opens no level.
    // Each test calls build itself, because the level number and its conditions differ and stored
    // values must be written first.
    void SetUp() override { physics::registerTypes(); }

    // Creates a bomb as a child of the open level, so build must have run or level is null here.
    // The bomb stays hidden unless active is passed, which lets a test check that some later step
    // reveals it.
    PlantedBombBehaviour& bomb(const char* name, engine::Vec3 at, bool active = false) {
        auto& o = scene.createObject(name, &level->object());
        o.setActive(false); // wired before it wakes, as content is
        o.transform().setPosition(at);
        auto& b = o.addComponent<PlantedBombBehaviour>();
        b.audioSource = &o.addComponent<audio::AudioSource>();
        // The two beeps have different clip names so that a test can tell which one is loaded by
        // reading audioSource->clip.name.
        b.beepSound = {"audio", "beep"};
        b.fastBeepSound = {"audio", "beep_fast"};
        b.showDigit = &scene.createObject("Digits", &o).addComponent<ui::Text>();
        o.setActive(active);
        return b;
    }
    // Builds just the HUD parts the bomb flow switches on and off, and needs build to have set hud
    // and gc. The health panel starts visible and the others hidden, so every change a test
    // expects is a real change of state and not the starting value.
    void hudPanels() {
        auto& canvas = hud->object();
        hud->gc = gc;
        hud->hpParent = &panel("HPParent", canvas, true);
        hud->plantBombCompletedParent = &panel("BombCleared", canvas, false);
        auto& btn = panel("BombBtn", canvas, false);
        bombButton = &btn.addComponent<ui::Button>();
        hud->bombBtn = &btn;
        auto& timerObj = panel("Timer", canvas, false);
        timer = &timerObj.addComponent<TimerController>();
        timer->timerText = &timerObj.addComponent<ui::Text>();
        timer->gc = gc;
        hud->timerObj = &timerObj;
    }
    void placePlayer(engine::Vec3 at) { gc->fpsPlayer->transform().setPosition(at); }
    // Blows the registered bomb as the countdown does at zero.
    void blast() {
        gc->TimeUpBalstTheBomb();
        gc->detotanteBomb();
    }

    ui::Button* bombButton = nullptr;
    TimerController* timer = nullptr;
};

// The hands flow's pieces around a PlantBomb on the game controller.
class HandsFlow : public Bombs {
protected:
    // Sets up the chain the plant follows: the spot's TriggerObjectBehaviour names the obstacle,
    // and the obstacle names its bomb. The level is built first because the code after it uses gc,
    // hud and level. Tests of this class therefore start with level 1 already open and must not
    // expect to change its conditions.
    void SetUp() override {
        Bombs::SetUp();
        build(1, bombAndKillLevel);
        plant = &gc->object().addComponent<PlantBomb>();
        plant->gc = gc;
        plant->ui = hud;
        gc->plantBomb = plant;
        auto& hands = scene.createObject("Hands");
        hands.setActive(false);
        plant->animatedBombWitghHands = &hands;
        auto& inHands = scene.createObject("BombInHands", &hands);
        plant->BombwithInAnimatedHands = &inHands;
        receiver = &hands.addComponent<AnimationEventsReceiver>();
        receiver->showDigit = &scene.createObject("HandsDigits", &inHands).addComponent<ui::Text>();
        plant->eventsReceiver = receiver;
        auto& just = scene.createObject("JustBomb");
        // Starts hidden, so finding it active later shows that the placing sequence turned it on.
        just.setActive(false);
        plant->justBomb = &just;
        plant->justBombText = &scene.createObject("JustDigits", &just).addComponent<ui::Text>();
        plant->magicBomb = &scene.createObject("Magic");

        auto& wall = scene.createObject("Wall", &level->object());
        wall.setTag("Hurdle");
        hurdle = &wall.addComponent<HurdleBehaviour>();
        // Created active on purpose: the obstacle's hook two lines down then has something to
        // hide, and a test that later finds this bomb visible knows that planting revealed it.
        placed = &bomb("WallBomb", {0, 1, 20}, true);
        hurdle->bomb = &placed->object();
        // Called by hand because the component was added before it had a bomb. Moving this above
        // the assignment would leave the wall bomb showing from the start.
        hurdle->onEnable(); // the obstacle hides its bomb as it wakes
        spot = &scene.createObject("BombSpot", &level->object());
        spot->addComponent<TriggerObjectBehaviour>().hurdleBehaviour = hurdle;
    }
    PlantBomb* plant = nullptr;
    AnimationEventsReceiver* receiver = nullptr;
    HurdleBehaviour* hurdle = nullptr;
    PlantedBombBehaviour* placed = nullptr;
    engine::SceneObject* spot = nullptr;
};

} // namespace

// The spot object serves as the signal: it stays active while the hold runs and is switched off
// once the bomb is planted. The first hold stops after 4.9 s, the release puts currentTime back to
// zero, and half a second of idling must not finish the job.
TEST_F(HandsFlow, ReleasingJustBeforeTheEndNeedsAnotherFullHold) {
    plant->StartBombPlanting(true, spot);
    const int almost = static_cast<int>(4.9 / kFrame);
    frames(almost);
    ASSERT_TRUE(spot->activeSelf());
    plant->StartBombPlanting(false, spot);
    EXPECT_EQ(plant->currentTime, 0.0f);
    frames(30);
    ASSERT_TRUE(spot->activeSelf()) << "nothing is planted while the button is up";

    plant->StartBombPlanting(true, spot);
    const int full = static_cast<int>(plant->bombPlantTime / kFrame);
    // One frame short of a whole hold. Had the first hold's 4.9 s been kept, the spot would have
    // gone long before this point.
    frames(full - 1);
    EXPECT_TRUE(spot->activeSelf()) << "the second hold started again from zero";
    int extra = 0;
    // Steps a frame at a time to find when the plant ends, since adding up frame times in floating
    // point can land a frame or so off. The cap of 10 turns a plant that never ends into a failed
    // check instead of an endless loop.
    while (spot->activeSelf() && extra < 10) {
        frames(1);
        ++extra;
    }
    EXPECT_FALSE(spot->activeSelf());
    EXPECT_LE(extra, 3) << "the plant finishes once the full hold is over";
}

// Follows one code through the whole sequence: typed during the hold, stored in plantedBombDigits
// when the hold ends, shown on justBomb shortly after, and finally shown on the wall bomb. Each
// wait below moves to the next stage, so changing one delay in the sequence shifts the later
// checks too.
TEST_F(HandsFlow, TheCodeOfThreeKeyPressesShowsOnTheBombInHandsThePlacedModelAndTheObstacle) {
    ASSERT_FALSE(placed->object().activeSelf());
    plant->StartBombPlanting(true, spot);
    std::string error;
    for (int i = 0; i < 3; ++i) // as the arming animation's key-press events call it
        ASSERT_TRUE(engine::call(*receiver, "BombButtonPress", {}, error)) << error;
    const std::string code = receiver->numberString;
    ASSERT_EQ(code.size(), 3u);
    // The cast is needed because isdigit has undefined behaviour for a negative char value.
    for (char c : code)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)));
    EXPECT_EQ(receiver->showDigit->text, code);

    // Three spare frames cover the same rounding that the release test allows for.
    frames(static_cast<int>(plant->bombPlantTime / kFrame) + 3);
    EXPECT_EQ(plant->plantedBombDigits, code);
    frames(static_cast<int>(0.2 / kFrame));
    EXPECT_TRUE(plant->justBomb->activeSelf());
    EXPECT_EQ(plant->justBombText->text, code);

    // Together with the 0.2 s before it, about 2.8 s have passed since the hold ended. By then the
    // loose bomb has gone and the wall bomb has taken over both the digits and the role of the
    // bomb to blow.
    frames(static_cast<int>(2.6 / kFrame));
    EXPECT_FALSE(plant->justBomb->activeSelf());
    EXPECT_TRUE(placed->object().activeSelf());
    EXPECT_EQ(placed->showDigit->text, code);
    EXPECT_EQ(gc->plantedBombBehaviour.get(), placed) << "the bomb on the obstacle is the one that blows";
    EXPECT_EQ(plant->plantedBomb.get(), placed);
}

// Between the end of the hold and the bomb's appearance on the wall, placing() is true and a press
// is refused: isPlant stays false although the button went down. After a further 2.7 s the placing
// is over and the same call is accepted again.
TEST_F(HandsFlow, PressingAgainWhileTheBombIsPlacedPlantsNothingMore) {
    plant->StartBombPlanting(true, spot);
    frames(static_cast<int>(plant->bombPlantTime / kFrame) + 3);
    ASSERT_TRUE(plant->placing());
    plant->StartBombPlanting(true, spot);
    EXPECT_FALSE(plant->isPlant);
    frames(static_cast<int>(2.7 / kFrame));
    EXPECT_FALSE(plant->placing());
    EXPECT_TRUE(placed->object().activeSelf());
    plant->StartBombPlanting(true, spot); // a new hold once placed starts as always
    EXPECT_TRUE(plant->isPlant);
}

// The order of the three calls is the point. The bare spot has no TriggerObjectBehaviour, so with
// no earlier obstacle to fall back on the first call only logs. The second call goes through the
// wired spot, and the third shows that its obstacle was remembered.
TEST_F(HandsFlow, ASpotWithoutAnObstacleUsesTheLastOneAndWithNoneLogsAndPlacesNothing) {
    auto& bare = scene.createObject("BareSpot", &level->object());
    plant->bombTriggerObj = &bare;
    plant->SetBombPositionAndText();
    EXPECT_FALSE(placed->object().activeSelf());
    EXPECT_TRUE(engine.log().contains("no script found on the parent of trigger", engine::LogLevel::Info));

    plant->bombTriggerObj = spot;
    plant->SetBombPositionAndText();
    ASSERT_TRUE(placed->object().activeSelf());
    // Hidden again so that only the third call can be what brings it back.
    placed->object().setActive(false);
    plant->bombTriggerObj = &bare;
    plant->SetBombPositionAndText();
    EXPECT_TRUE(placed->object().activeSelf());
}

// The countdown starts at 20 and the display drops fractions, so "5" first appears when less than
// 6 s remain: 20 - 6 = 14 s in, or about frame 840 at 60 frames a second. The clip must change in
// that very frame, so the sound and the display have to agree on how they round.
TEST_F(Bombs, TheFastBeepStartsWhenTheDisplayChangesToFive) {
    build(1, bombAndKillLevel);
    hudPanels();
    auto& b = bomb("Bomb", {0, 0, 50}, true);
    level->plantedBomb = {&b.object()};
    gc->ShowBombPlantedUi();
    ASSERT_TRUE(timer->object().activeSelf());
    EXPECT_EQ(timer->totalTime, 20);
    EXPECT_EQ(b.audioSource->clip.name, "beep");
    int frame = 0;
    // Both start at -1 for "not seen yet", and each is written only once, so they hold the first
    // frame on which the event was noticed.
    int fiveShownAt = -1, fastAt = -1;
    // The timer object switches itself off at zero, which ends the loop. The limit of 1800 frames,
    // about 30 s, stops a countdown that never finishes.
    while (timer->object().activeSelf() && frame < 30 * 60) {
        frames(1);
        ++frame;
        // rfind with position 0 matches only at the start of the text, so "15 sec " does not count
        // as "5 sec ".
        if (fiveShownAt < 0 && timer->timerText->text.rfind("5 sec ", 0) == 0) fiveShownAt = frame;
        if (fastAt < 0 && b.audioSource->clip.name == "beep_fast") fastAt = frame;
    }
    ASSERT_GT(fiveShownAt, 0);
    EXPECT_EQ(fastAt, fiveShownAt);
    // Whole seconds are truncated: 5 shows once less than 6 s are left.
    EXPECT_NEAR(fiveShownAt * kFrame, 14.0, 2 * kFrame);
    EXPECT_FALSE(b.object().activeSelf()) << "the countdown blew the bomb at zero";
}

// Each row is one distance band. At 6 the player dies at once and the terrorist is not hit; at 15
// the terrorist is hit first and the player dies a quarter of a second later; at 25 the terrorist
// is hit and the player lives. The terrorist never moves, so the player's distance alone causes
// the difference.
TEST_F(Bombs, WhoTheBlastReachesDependsOnThePlayersDistance) {
    struct Case {
        float distance;
        bool deadAtOnce, terroristsHit, deadLater;
    };
    const Case cases[] = {
        {6.0f, true, false, true},
        {15.0f, false, true, true},
        {25.0f, false, true, false},
    };
    build(1, bombAndKillLevel);
    hudPanels();
    auto& t = scene.createObject("Terrorist").addComponent<HitTerrorist>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // All cases share one level, one player and one terrorist. Without these resets the death
        // in the first row would carry over and spoil the next two.
        gc->isGameover = false;
        gc->playerHP = 100;
        gc->shieldActivated = false;
        body->hitPoints = 100;
        t.hits = 0;
        auto& b = bomb("Bomb", {0, 0, 0}, true);
        level->plantedBomb = {&b.object()};
        // The bomb sits at the origin, so the z value is the distance itself.
        placePlayer({0, 0, c.distance});
        blast();
        EXPECT_EQ(gc->playerHP == 0, c.deadAtOnce);
        EXPECT_EQ(t.hits > 0, c.terroristsHit);
        if (c.terroristsHit) {
            EXPECT_TRUE(t.lastExplosion);
        }
        // A quarter of a second is 15 frames at 60 a second, so this stops just before it and the
        // two frames below step just past it.
        frames(static_cast<int>(0.25 / kFrame) - 1);
        EXPECT_EQ(gc->playerHP == 0, c.deadAtOnce) << "nothing more before 0.25 s";
        frames(2);
        EXPECT_EQ(gc->playerHP == 0, c.deadLater);
        // Drops whatever the blast has left pending, such as the delayed game-over screen after a
        // death, so that it cannot go off during the next case.
        gc->cancelScheduled();
    }
}

// The boxes are small, so their distance from the bomb is close to their x value: the one at 4
// opens and the one at 6 stays, which puts the limit between them. The crate at 3 is the nearest
// of all and still stays, so the tag decides as well as the distance.
TEST_F(Bombs, ObstaclesWithinTheBlastRadiusDisappearAndFartherOnesStay) {
    build(1, bombAndKillLevel);
    auto& b = bomb("Bomb", {0, 0, 0}, true);
    auto obstacle = [&](const char* name, float x, const char* tag) {
        auto& o = scene.createObject(name, &level->object());
        o.setTag(tag);
        o.transform().setPosition({x, 0, 0});
        o.addComponent<physics::BoxCollider>().size = {0.2f, 0.2f, 0.2f};
        return &o;
    };
    auto* near = obstacle("Near", 4.0f, "Hurdle");
    auto* far = obstacle("Far", 6.0f, "Hurdle");
    auto* crate = obstacle("Crate", 3.0f, "Untagged");
    frames(1);
    b.OpenPath();
    EXPECT_FALSE(near->activeSelf());
    EXPECT_TRUE(far->activeSelf());
    EXPECT_TRUE(crate->activeSelf()) << "only obstacles tagged Hurdle open";
}

// The level has only a kill task, yet the blast clears it through the bomb's own panel and not the
// usual mission-complete screen. At 30 the player is outside the deadly range. The panel is still
// hidden after 119 frames and showing after 121, on either side of 2 s, and time then stands
// still.
TEST_F(Bombs, ALevelWithoutABombTaskIsClearedTwoSecondsAfterTheBlastWithoutDollars) {
    build(3, [](LevelMeta& m, int) { killLevel(m, 3); });
    hudPanels();
    store->setInt(keys::LevelsCleared, 1);
    store->setInt(keys::Dollars, 70);
    auto& b = bomb("Bomb", {0, 0, 0}, true);
    level->plantedBomb = {&b.object()};
    placePlayer({0, 0, 30});
    blast();
    frames(static_cast<int>(2.0 / kFrame) - 1);
    EXPECT_FALSE(hud->plantBombCompletedParent->activeSelf());
    frames(2);
    EXPECT_TRUE(hud->plantBombCompletedParent->activeSelf());
    // The stored value jumps from 1 to 3, the number of the level just cleared; it is not simply
    // raised by one.
    EXPECT_EQ(store->getInt(keys::LevelsCleared), 3);
    EXPECT_EQ(store->getInt(keys::Dollars), 70);
    EXPECT_EQ(hud->count("showMissionCompleteUI"), 0);
    EXPECT_EQ(engine.time().timeScale, 0.0);
    EXPECT_EQ(level->plantedBombCount, 1);
}

// At 12 the blast kills the player before the two-second clearance is due. The wait of 2.5 s runs
// past that moment, so an ending that ignored the death would show its panel and store a cleared
// level.
TEST_F(Bombs, APlayerKilledByTheBlastIsNotCleared) {
    build(3, [](LevelMeta& m, int) { killLevel(m, 3); });
    hudPanels();
    auto& b = bomb("Bomb", {0, 0, 0}, true);
    level->plantedBomb = {&b.object()};
    placePlayer({0, 0, 12});
    blast();
    frames(static_cast<int>(2.5 / kFrame));
    EXPECT_TRUE(gc->isGameover);
    EXPECT_FALSE(hud->plantBombCompletedParent->activeSelf());
    EXPECT_EQ(store->getInt(keys::LevelsCleared), 0);
}

// Walks through the whole button sequence. The pickup makes the button visible but not pressable,
// the zone makes it pressable, and the click reveals the bombs and starts the countdown. The
// trigger handlers are called directly with a collider, so no movement or collision is simulated.
TEST_F(Bombs, ButtonFlowFromPickUpToBlastAndTheButtonAfterLeavingTheZone) {
    build(1, bombAndKillLevel);
    hudPanels();
    auto& pickup = scene.createObject("BombPickup", &level->object());
    auto& pick = pickup.addComponent<BombCollisionController>();
    auto& zoneObj = scene.createObject("BombZone", &level->object());
    auto& zone = zoneObj.addComponent<PlayerTriggerController>();
    zone.isPlantBombLevel = true;
    auto& first = bomb("Bomb1", {0, 0, 40});
    auto& second = bomb("Bomb2", {5, 0, 40});
    level->plantedBomb = {&first.object(), &second.object()};
    auto& enemy = scene.createObject("Enemy");
    enemy.setTag("NPC");
    auto& enemyCollider = enemy.addComponent<physics::SphereCollider>();
    auto& playerCollider = gc->fpsPlayer->addComponent<physics::SphereCollider>();
    auto& shake = scene.createObject("CameraRig").addComponent<ShakeCamera>();

    pick.onTriggerEnter(enemyCollider);
    EXPECT_TRUE(pickup.activeSelf()) << "only the player picks the bomb up";
    EXPECT_FALSE(hud->bombBtn->activeSelf());
    pick.onTriggerEnter(playerCollider);
    EXPECT_FALSE(pickup.activeSelf());
    EXPECT_TRUE(hud->bombBtn->activeSelf());
    EXPECT_FALSE(bombButton->interactable);

    zone.onTriggerEnter(playerCollider);
    EXPECT_TRUE(bombButton->interactable);
    std::string error;
    // Goes through the method's text name, as content would bind the button, so the name is
    // checked along with the behaviour.
    ASSERT_TRUE(engine::call(*gc, "plantBombOnClick", {}, error)) << error;
    EXPECT_FALSE(hud->bombBtn->activeSelf());
    EXPECT_FALSE(hud->hpParent->activeSelf());
    EXPECT_TRUE(first.object().activeSelf());
    EXPECT_TRUE(second.object().activeSelf());
    EXPECT_EQ(gc->plantedBombBehaviour.get(), &second) << "the last bomb shown is the one that blows";
    EXPECT_TRUE(timer->object().activeSelf());
    EXPECT_EQ(timer->addtionalText, " to move away from the dead circle");

    zone.onTriggerExit(playerCollider);
    EXPECT_TRUE(hud->bombBtn->activeSelf());
    EXPECT_FALSE(bombButton->interactable) << "shown again after planting, not pressable";

    // One second more than the 20 s countdown, which leaves time for the blast and the HUD changes
    // that follow it.
    frames(static_cast<int>(21.0 / kFrame));
    EXPECT_FALSE(second.object().activeSelf());
    EXPECT_TRUE(first.object().activeSelf()) << "only the registered bomb blows";
    // Two bombs were shown but one blast counts once, and that already meets the level's
    // totalBombCount of 1.
    EXPECT_EQ(level->plantedBombCount, 1);
    EXPECT_TRUE(level->isBombTaskCompleted);
    EXPECT_FALSE(gc->isGameover) << "40 m away the player is safe";
    EXPECT_FLOAT_EQ(shake.startAmount, second.shakeCameraAmount) << "the blast shook the camera";
    EXPECT_FLOAT_EQ(shake.startDuration, second.shakeCameraTime);
    EXPECT_TRUE(hud->hpParent->activeSelf());
}

// No bomb exists here, so the countdown reaches zero with nothing to blow. It must still hide its
// timer and leave the planted count at 0 instead of stopping on the empty reference.
TEST_F(Bombs, ACountdownWithoutARegisteredBombStillFinishes) {
    build(1, bombAndKillLevel);
    hudPanels();
    gc->ShowBombPlantedUi();
    frames(static_cast<int>(21.0 / kFrame));
    EXPECT_TRUE(timer->isCalculateTime);
    EXPECT_FALSE(timer->object().activeSelf());
    EXPECT_EQ(level->plantedBombCount, 0);
}
