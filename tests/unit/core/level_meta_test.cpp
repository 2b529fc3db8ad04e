// The level definition: its diagnostic line and its fields as content sets them.
#include "game_fixture.h"

#include "platform/engine/json.h"
#include "platform/engine/registry.h"

using namespace gametest;

namespace {
// Checks LevelMeta as a data record: the text line it builds from its fields, and the way content
// fills those fields by name. Nothing is played; a component is created, changed directly or
// through engine::setField, and read back.
class LevelMetaTest : public GameFixture {};
} // namespace

TEST_F(LevelMetaTest, DiagnosticLineRunsValuesIntoTheLiterals) {
    auto& m = scene.createObject("Level").addComponent<LevelMeta>();
    // The expected text keeps the missing spaces and the odd spelling, as the comparison is exact.
    EXPECT_EQ(
        m.levelDataLine(),
        "Is Initial GunFalse Gun is : noneisPlantBomb : FalseLevel data is : 2 : 5 :headShot Kill : False "
        "HeadShot Count : 0 : SpecificGun : False Gun Name : none Gun Kill Count 0 With Grenade : "
        "FalseGranade Count : 0");
    m.initialGun = InitialGun::ShotGun;
    m.gunType = GunType::AK47;
    m.levelConditions.isKillWithHeadShot = true;
    m.levelConditions.grenadeKillEnemyCount = 12;
    m.PrintLevelData();
    EXPECT_TRUE(engine.log().contains(" Gun is : ShotGunisPlantBomb", engine::LogLevel::Info));
    EXPECT_TRUE(engine.log().contains(" Gun Name : AK47 Gun Kill", engine::LogLevel::Info));
    EXPECT_TRUE(engine.log().contains("Granade Count : 12", engine::LogLevel::Info));
}

TEST_F(LevelMetaTest, ContentSetsTheConditionsRecordByItsFieldNames) {
    auto& m = scene.createObject("Level").addComponent<LevelMeta>();
    auto parsed =
        engine::json::parse(R"({"isKillEnemies": true, "totalEnemies": 8, "specificGunName": "AK47"})");
    // The parsed value is dereferenced below, so a parse failure has to stop the test.
    ASSERT_TRUE(parsed);
    std::string error;
    ASSERT_TRUE(engine::setField(m, "levelConditions", *parsed.value, error)) << error;
    // An enum field is given by its member name as a string, not by its number.
    ASSERT_TRUE(engine::setField(m, "gunType", engine::json::Value::string("Sniper"), error)) << error;
    EXPECT_TRUE(m.levelConditions.isKillEnemies);
    EXPECT_EQ(m.levelConditions.totalEnemies, 8);
    EXPECT_EQ(m.levelConditions.totalBombCount, 2); // untouched fields keep their defaults
    EXPECT_EQ(m.levelConditions.specificGunName, "AK47");
    EXPECT_EQ(m.gunType, GunType::Sniper);
}
