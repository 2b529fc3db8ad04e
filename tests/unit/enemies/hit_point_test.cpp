// Hit zones and the damage relay in front of them, and the detector sphere's alerting.
#include "enemy_fixture.h"

#include "platform/physics/rigidbody.h"

using namespace enemytest;
using engine::Vec3;

namespace {

// Checks how damage passes from a hit zone's relay to the soldier's health, and how a soldier's
// detector sphere raises the alarm. Damage tests call the relay directly, as a shot or as a blast.
// Alert tests place soldiers and the player at chosen distances, run a few frames so that sphere
// contacts are noticed, and read the alert flags. The floor is built before each test, so soldiers
// have a navmesh when they wake.
class HitZones : public EnemyWorld {
protected:
    void SetUp() override { buildFloor(); }
};

// What the kit's weapon routine and its explosions hand the relay.
void weaponHit(engine::SceneObject& zoneObj, float damage, bool head) {
    // The last three flags separate the two helpers: a shot passes true, false and whether it hit
    // the head, a blast passes false, true, false.
    zoneObj.getComponent<ZoneDamageManager>()->ApplyDamage(damage, {0, 0, 1}, {0, 1, -5}, nullptr, true,
                                                           false, head);
}
void blast(engine::SceneObject& zoneObj, float damage) {
    zoneObj.getComponent<ZoneDamageManager>()->ApplyDamage(damage, {0, 0, 1}, {0, 1, -5}, nullptr, false,
                                                           true, false);
}

} // namespace

TEST_F(HitZones, HeadTakesItsOwnDamageOtherZonesTheWeaponsTimesTheMultiplier) {
    struct Case {
        const char* zone;
        float weaponDamage;
        float multiplier;
        float dealt;
    };
    const Case cases[] = {
        {"Head", 100, 1.0f, 25}, // the weapon routine's 100 is not what a head shot is worth
        {"Head", 100, 3.0f, 25}, {"Body", 30, 1.0f, 30}, {"Body", 30, 2.0f, 60}, {"Legs", 30, 0.5f, 15},
    };
    // Soldiers stand 8 apart from x = -12 to 20, inside the floor's 30 either way. A fresh one per
    // case means that health starts at 100.
    float x = -20;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " x" + std::to_string(c.multiplier));
        auto& s = soldier({x += 8, 0, 0});
        frames(1);
        auto& z = zone(s, c.zone);
        // The multiplier scales the weapon's damage for the body and legs: 30 × 2 leaves 40 health
        // and 30 × 0.5 leaves 85. For the head even a factor of 3 still leaves 75.
        z.getComponent<ZoneDamageManager>()->damageMultiplier = c.multiplier;
        weaponHit(z, c.weaponDamage, std::string(c.zone) == "Head");
        EXPECT_FLOAT_EQ(s.TotalHelath, 100.0f - c.dealt);
    }
    EXPECT_TRUE(engine.log().contains("Head: Head", engine::LogLevel::Info));
}

TEST_F(HitZones, BombDeafenedZoneIgnoresDamage) {
    auto& s = soldier({0, 0, 0});
    frames(1);
    auto& legs = zone(s, "Legs");
    legs.getComponent<HitPoint>()->isBombDie = true;
    // 5000 is fifty times full health, so if the blast got through even slightly it would show in
    // the exact check below.
    blast(legs, 5000);
    weaponHit(legs, 30, false);
    EXPECT_EQ(s.TotalHelath, 100.0f);
    EXPECT_FALSE(s.Dead);
}

TEST_F(HitZones, GrenadeDamageThroughTheRelayReachesTheSoldierAsAnExplosion) {
    auto& s = soldier({0, 0, 0}, [](ShipEnemy& e) { e.deadReplacement = {}; });
    frames(1);
    // 150 is more than the full health of 100, so this one blast is enough to kill.
    blast(zone(s, "Body"), 150);
    EXPECT_TRUE(s.Dead);
}

TEST_F(HitZones, AlertedSoldierWakesTheNeighboursItsDetectorTouches) {
    struct Case {
        const char* name;
        bool canAlertOther;
    };
    // With canAlertOther off the first thing entering the sphere arms the alerting anyway.
    const Case cases[] = {{"canAlertOther on", true}, {"canAlertOther off", false}};
    float x = -15;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing the loop's case by reference is fine here because soldier() runs the callback
        // before it returns.
        auto withDetection = [&](ShipEnemy& e) {
            e.canDetectPlayer = true;
            e.canAlertOther = c.canAlertOther;
            e.DetectorRange = 2.0f;
        };
        auto& a = soldier({x, 0, 0}, withDetection);
        auto& near = soldier({x + 3, 0, 0}, withDetection); // spheres of radius 2 overlap
        // 12 away, while two spheres of radius 2 meet at 4 or less, so this soldier shows that the
        // alarm stays local.
        auto& far = soldier({x, 0, 12}, withDetection);
        x += 15;
        frames(3);
        // The spheres have been touching for three frames by now, so this proves that contact
        // alone, with nobody alerted, does not raise the alarm.
        ASSERT_FALSE(near.Alerted);
        EXPECT_EQ(a.Detector->getComponent<physics::SphereCollider>()->radius, 2.0f);
        EXPECT_EQ(a.Detector->getComponent<HitPoint>()->canAllowAlert, c.canAlertOther);
        a.CanAlert(true);
        frames(3);
        EXPECT_TRUE(near.Alerted);
        EXPECT_FALSE(far.Alerted);
        EXPECT_TRUE(a.object().getComponent<anim::Animator>()->getBool("Alerted"));
    }
}

namespace {
// Counts what enters a hit zone's object, by the entering object's name.
struct EntryLog : engine::Component {
    // Keeps repeats, so an object that entered twice would be counted twice.
    std::vector<std::string> entered;
    void onTriggerEnter(physics::Collider& other) override { entered.push_back(other.object().name()); }
};
} // namespace

// The sphere never pairs with its own soldier's zones, a neighbour's sphere still reaches them, and a
// soldier without canAlertOther is armed as soon as its sphere is on, with nothing entering it.
TEST_F(HitZones, DetectorLeavesItsOwnZonesAloneAndArmsWithoutThem) {
    auto detecting = [](ShipEnemy& e) {
        e.canDetectPlayer = true;
        e.canAlertOther = false;
        e.DetectorRange = 2.0f;
    };
    auto& a = soldier({0, 0, 0}, detecting);
    auto& quiet = soldier({0, 0, 20}, [](ShipEnemy& e) {
        e.canDetectPlayer = false;
        e.canAlertOther = false;
    });
    // Attached before the first frame, so an entry by the soldier's own sphere could not be
    // missed.
    auto& head = zone(a, "Head").addComponent<EntryLog>();
    frames(3);
    EXPECT_TRUE(head.entered.empty());
    EXPECT_TRUE(a.Detector->getComponent<HitPoint>()->canAlertOthers);
    EXPECT_FALSE(quiet.Detector->getComponent<HitPoint>()->canAlertOthers); // its sphere is off
    // Passing false does not disarm it: the flag is expected to stay true.
    a.Detector->getComponent<HitPoint>()->alertOthers(false);
    EXPECT_TRUE(a.Detector->getComponent<HitPoint>()->canAlertOthers);
    // 1.5 away with a sphere of radius 2, so the new sphere reaches the first soldier's head. Its
    // name must be logged once, not once per frame of contact.
    auto& b = soldier({1.5f, 0, 0}, detecting);
    frames(3);
    EXPECT_EQ(std::count(head.entered.begin(), head.entered.end(), "Detector"), 1);
    (void)b;
}

TEST_F(HitZones, PlayerInsideTheSphereAlertsOnlyADetectingSoldier) {
    struct Case {
        const char* name;
        bool canDetectPlayer;
    };
    const Case cases[] = {{"detecting", true}, {"not detecting", false}};
    std::vector<ShipEnemy*> made;
    float x = -10;
    for (const Case& c : cases) {
        made.push_back(&soldier({x, 0, 0}, [&](ShipEnemy& e) {
            e.canDetectPlayer = c.canDetectPlayer;
            e.DetectorRange = 3.0f;
        }));
        x += 20;
    }
    frames(2);
    addPlayer({-10, 1, 10});
    frames(2);
    EXPECT_FALSE(made[0]->Alerted);
    // Walks the capsule into the first soldier's sphere, then into the second's.
    for (float x : {-10.0f, 10.0f}) {
        // Set down 6 from the soldier, outside the radius of 3, and given two frames there. The
        // move of 4 then leaves the capsule 2 away, so it enters by moving and not by being placed
        // inside.
        player->getComponent<physics::CharacterController>()->teleport({x, 1, 6});
        frames(2);
        player->getComponent<physics::CharacterController>()->move({0, 0, -4});
        frames(3);
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(made[i]->Alerted, cases[i].canDetectPlayer);
        // A soldier that does not detect has its sphere switched off, which is why the same walk
        // leaves it calm.
        EXPECT_EQ(made[i]->Detector->getComponent<physics::SphereCollider>()->enabled(),
                  cases[i].canDetectPlayer);
    }
}

TEST_F(HitZones, PlayerStayingInTheSphereAlertsOnceAndTheNeighbourStillHearsIt) {
    auto withDetection = [](ShipEnemy& e) {
        e.canDetectPlayer = true;
        e.canAlertOther = true;
        e.DetectorRange = 3.0f;
    };
    auto& a = soldier({0, 0, 0}, withDetection);
    // The centres are 5 apart and the radii add up to 6. The player will stand at x = -2, which is
    // 7 from this soldier, so its alarm can come only from the neighbour.
    auto& near = soldier({5, 0, 0}, withDetection); // out of the player's reach; the spheres overlap
    frames(2);
    addPlayer({0, 1, 12});
    frames(2);
    ASSERT_FALSE(a.Alerted);
    // Plays before this point are left out, so the counts below cover the player's visits alone.
    mark();
    player->getComponent<physics::CharacterController>()->teleport({-2, 1, 0});
    frames(120); // two seconds inside the sphere
    EXPECT_TRUE(a.Alerted);
    EXPECT_TRUE(near.Alerted);
    EXPECT_EQ(played("alert"), 2) << "one shout each, not one a frame";
    // The player leaving and coming back does not alert it again either.
    player->getComponent<physics::CharacterController>()->teleport({0, 1, 12});
    frames(5);
    player->getComponent<physics::CharacterController>()->teleport({-2, 1, 0});
    frames(5);
    EXPECT_EQ(played("alert"), 2);
}

TEST_F(HitZones, NormalStateStopsDetectionAndAlerting) {
    auto& s = soldier({0, 0, 0}, [](ShipEnemy& e) {
        e.canDetectPlayer = true;
        // Starts from a value other than the one expected at the end, so the last check proves
        // that setNormalState changes it.
        e.AlertMotions = ShipEnemy::AlertBehaviour::FOLLOWER;
    });
    frames(1);
    // Alerted first and then reset with no frame between, so the flags below are cleared by the
    // call itself.
    s.CanAlert(true);
    s.setNormalState();
    auto* hp = s.Detector->getComponent<HitPoint>();
    EXPECT_FALSE(s.Alerted);
    EXPECT_FALSE(hp->canDetectPlayer);
    EXPECT_FALSE(hp->canAlertOthers);
    EXPECT_FALSE(s.Detector->getComponent<physics::SphereCollider>()->enabled());
    EXPECT_EQ(s.AlertMotions, ShipEnemy::AlertBehaviour::CHANGE_POSITIONS);
}

TEST_F(HitZones, DelayedAlertComesAlertDelayedTimeAfterWaking) {
    auto& s = soldier({0, 0, 0}, [](ShipEnemy& e) {
        e.AlertDelayed = true;
        e.alertDelayedTime = 1.0f;
    });
    // The delay of 1 s is 60 frames: 58 frames are 0.97 s, still too early, and 61 frames are 1.02
    // s, just past it.
    frames(58);
    EXPECT_FALSE(s.Alerted);
    frames(3);
    EXPECT_TRUE(s.Alerted);
}
