// A gameplay scene written the way content writes it: the game's names are what the loader looks up.
#include "game_fixture.h"

#include "platform/engine/loader.h"

using namespace gametest;

namespace {

// The type and field names are looked up as text, so odd spellings such as MobleInputController
// must stay exactly as they are. References come in three forms: a path from the root, "./" for a
// child of the same object, and "#" to pick a component. Rig is listed after the controller that
// names it, so a forward reference is covered as well.
constexpr const char* kScene = R"([
  { "name": "Canvas", "components": [ { "type": "UIController", "shieldVal": 0 } ] },
  { "name": "Input", "components": [ { "type": "MobleInputController", "sensitivity": 0.7 } ] },
  { "name": "Levels", "children": [
    { "name": "Level1", "active": false,
      "components": [
        { "type": "LevelMeta", "levelType": "levelWithConditions", "gunType": "AK47", "initialGun": "MP5",
          "levelConditions": { "isKillEnemies": true, "totalEnemies": 2, "isKillWithSpecificGun": true,
                               "specificGunKillCount": 1, "specificGunName": "AK47",
                               "isGiveInitialSpecialGun": true } },
        { "type": "LevelController", "missionDetails": "clear the yard", "isSaperatelyTriggered": false,
          "activationTrigger": "./Trigger", "playerStartingPosition": "./Start" } ],
      "children": [
        { "name": "Start", "position": [4, 0, 2] },
        { "name": "Trigger", "components": [ { "type": "PlayerTriggerController", "isSpecialTrigger": false } ] } ] }
  ] },
  { "name": "GameController", "components": [
    { "type": "GameController", "levels": ["Levels/Level1"], "ui": "Canvas#UIController",
      "input": "Input#MobleInputController", "mainPlayer": "Rig", "bombExplodeTime": 15 } ] },
  { "name": "Rig" }
])";

class ContentScene : public GameFixture {};

} // namespace

// Does not call build: the level comes entirely from the text above.
TEST_F(ContentScene, LoadsAndOpensTheChosenLevelByTheGamesNames) {
    const engine::LoadResult r = engine::loadSceneText(engine, scene, kScene, "gameplay.json");
    for (const auto& e : r.errors)
        ADD_FAILURE() << e;
    auto* gcObj = scene.findByPath("GameController");
    ASSERT_NE(gcObj, nullptr);
    auto* g = gcObj->getComponent<GameController>();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->level);
    EXPECT_EQ(g->bombExplodeTime, 15);
    EXPECT_EQ(g->level->missionDetails, "clear the yard");
    EXPECT_EQ(g->level->GetGunId(), 2);   // MP5
    EXPECT_EQ(g->level->SpecialGunId, 3); // AK47
    // Killing two enemies is one task and killing one with the AK47 is the other.
    EXPECT_EQ(g->level->totaltask, 2);
    EXPECT_EQ(scene.findByPath("Rig")->transform().position(), engine::Vec3(4, 0, 2));
    // The first kill uses gun 3, the AK47, and counts toward both tasks. The second uses gun 1 and
    // only brings the total to 2, which completes the mission.
    g->level->EnemyKilled(nullptr, "Body", 3, false);
    g->level->EnemyKilled(nullptr, "Body", 1, false);
    EXPECT_TRUE(g->missionCompleted());
}
