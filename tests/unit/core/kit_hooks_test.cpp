// The game's logic at the kit's hook points.
#include "game_fixture.h"

#include "core/game_kit_hooks.h"
#include "core/pref_keys.h"
#include "enemies/enemy_base.h"
#include "enemies/enemy_controller.h"
#include "enemies/terrorist_controller.h"
#include "enemies/zone_damage_manager.h"
#include "platform/render/overlays.h"
#include "platform/kit/hooks.h"
#include "platform/kit/look_controller.h"
#include "platform/physics/collider.h"

using namespace gametest;

namespace {

// Drives the points where the kit hands damage, weapon hits, explosions and input questions to the
// game, and checks the game's answers. Each test calls build(1) and then goes in through the
// player body's applyDamage or straight through kit::hooks(engine); the truncation table alone
// needs no level. Results are read from gc, body and hud, or from recording doubles that store
// their calls as strings, so arguments and order are compared together. Globals carries the armed
// kind and the shooting permission into the hooks, so it has to be set before the call it affects.
class KitHooks : public GameFixture {};

// Replaces the damage handling of a struck zone, so nothing is passed on and only the call is
// kept. Damage is cut to an int and a flag appears only when true: 100 with isPlayer and isHead
// reads "100 player head".
struct RecordingRelay : ZoneDamageManager {
    std::vector<std::string> calls;
    void ApplyDamage(float damage, engine::Vec3, engine::Vec3, engine::Ref<engine::SceneObject>,
                     bool isPlayer, bool isExplosion, bool isHead) override {
        calls.push_back(std::to_string(int(damage)) + (isPlayer ? " player" : "") +
                        (isExplosion ? " explosion" : "") + (isHead ? " head" : ""));
    }
};
// Sits on the enemy's root object, not on the struck zone, so a recorded call also proves that the
// hook found the enemy from one of its children.
struct RecordingEnemy : EnemyBase {
    std::vector<std::string> calls;
    void takeHit(int s, engine::Ref<engine::SceneObject>, engine::Vec3) override {
        calls.push_back("takeHit " + std::to_string(s));
    }
    void hitByGrenade(float, engine::Vec3) override { calls.push_back("grenade"); }
    void hitByFlash(engine::Vec3) override { calls.push_back("flash"); }
};

} // namespace

TEST_F(KitHooks, FloatDamageReachesTheGameTruncated) {
    // Truncation goes towards zero: -3.7 gives -3, where rounding down would give -4. NaN has no
    // int value, so it needs a defined result of its own, which is 0.
    const std::pair<float, int> table[] = {
        {12.9f, 12}, {0.99f, 0}, {-3.7f, -3}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (auto [in, out] : table) {
        SCOPED_TRACE(in);
        EXPECT_EQ(GameKitHooks::truncatedDamage(in), out);
    }
    // 1e30 does not fit an int, and a plain cast would be undefined. The test asks for a large
    // positive number and leaves the exact limit open.
    EXPECT_GT(GameKitHooks::truncatedDamage(1e30f), 1000000);
    build(1);
    // The 12.9 counts as 12, so both sides must show 100 - 12 = 88. A kit that subtracted the
    // float itself would show 87.1.
    body->applyDamage(12.9f);
    EXPECT_EQ(gc->playerHP, 88);
    EXPECT_FLOAT_EQ(body->hitPoints, 88) << "the kit's figure follows the game's";
}

struct HealthCase {
    const char* name;
    int shield;              // shield left at the start; 0 = none
    std::vector<float> hits; // through the kit's damage entry
    int health;              // the game's health after them, and the kit's
};

class KitHealth : public GameFixture, public ::testing::WithParamInterface<HealthCase> {};

TEST_P(KitHealth, KitHitPointsFollowTheGamesHealthAfterEveryHit) {
    const HealthCase& c = GetParam();
    build(1);
    if (c.shield > 0) {
        hud->shieldVal = 1;
        gc->GetShield();
        // Overwrites the amount GetShield gave, so that a case can begin with a partly used
        // shield.
        gc->shield_Value = c.shield;
    }
    for (float hit : c.hits) {
        body->applyDamage(hit);
        // Compared after each hit, because a gap between the two figures could close again by the
        // last one.
        EXPECT_FLOAT_EQ(body->hitPoints, static_cast<float>(gc->playerHP)) << c.name << ", after " << hit;
    }
    EXPECT_EQ(gc->playerHP, c.health) << c.name;
    EXPECT_LE(body->hitPoints, body->maxHitPoints) << c.name;
}

// A hit that breaks the shield does not spill over: with 100 shield, 70 leaves 30 and the 40
// breaks it, yet health stays 100. With 30 shield the first 40 is absorbed and only the second
// counts, giving 60. Fractions are dropped per hit: 100 - 30 - 25 = 45. Negative damage never
// lifts health above 100.
INSTANTIATE_TEST_SUITE_P(
    Hits, KitHealth,
    ::testing::Values(HealthCase{"full shield broken by the second hit", 100, {70, 40}, 100},
                      HealthCase{"shield breaks, the next hit hurts", 30, {40, 40}, 60},
                      HealthCase{"no shield", 0, {30, 25.5f}, 45},
                      HealthCase{"negative damage at full health", 0, {-50}, 100},
                      HealthCase{"negative damage after a hit", 0, {40, -500}, 100}));

TEST_F(KitHooks, ActiveShieldKeepsTheKitsHitPointsAndNoLowHealthOffer) {
    auto& ads = scene.createObject("Ads").addComponent<RecordingAds>();
    AdsManager::Instance = &ads;
    build(1);
    hud->shieldVal = 1;
    gc->GetShield();
    // The shield takes the whole 80 and keeps 20. Had the kit's own figure dropped to 20 instead,
    // it would be below the 25 at which the next test sees the offer.
    body->applyDamage(80);
    EXPECT_FLOAT_EQ(body->hitPoints, 100);
    EXPECT_EQ(gc->playerHP, 100);
    EXPECT_EQ(gc->shield_Value, 20);
    EXPECT_TRUE(ads.calls.empty());
}

TEST_F(KitHooks, LowHealthOfferIsMadeOnceAndStopsTimeASecondLater) {
    auto& ads = scene.createObject("Ads").addComponent<RecordingAds>();
    AdsManager::Instance = &ads;
    build(1);
    body->applyDamage(60);
    EXPECT_TRUE(ads.calls.empty()); // 40 left is not low yet
    // This leaves 25, which is low enough for the offer. The offer also clears lowHealthPopUp, the
    // flag that keeps it from being made again.
    body->applyDamage(15);
    EXPECT_EQ(ads.calls, std::vector<std::string>{"ShowPopUp LowHealthPopUp"});
    EXPECT_FALSE(body->lowHealthPopUp);
    // 59 frames end just short of one second and the next two pass it, so the stop is pinned
    // without resting on one exact frame.
    frames(59);
    EXPECT_EQ(engine.time().timeScale, 1.0);
    frames(2);
    EXPECT_EQ(engine.time().timeScale, 0.0);
    body->applyDamage(1);
    EXPECT_EQ(std::count(ads.calls.begin(), ads.calls.end(), "ShowPopUp LowHealthPopUp"), 1);
}

TEST_F(KitHooks, DamageAfterGameOverIsDroppedBeforeTheKit) {
    build(1);
    gc->setGameOver();
    // Both figures are checked, since a hit dropped only on the game's side would still lower the
    // kit's hit points.
    body->applyDamage(40);
    EXPECT_EQ(gc->playerHP, 100);
    EXPECT_FLOAT_EQ(body->hitPoints, 100);
}

TEST_F(KitHooks, WeaponHitsAreRoutedByTheTagOfWhatWasStruck) {
    build(1);
    auto& enemy = scene.createObject("Scripted");
    auto& scripted = enemy.addComponent<RecordingEnemy>();
    // The hook receives a collider and decides by the tag of its object, so each target needs
    // both.
    auto zone = [&](const char* name, const char* tag, engine::SceneObject* parent) -> engine::SceneObject& {
        auto& o = scene.createObject(name, parent);
        o.setTag(tag);
        o.addComponent<physics::BoxCollider>();
        return o;
    };
    auto& head = zone("Head", "EnemyHead", &enemy);
    auto& patrolBody = zone("Body", "Body", nullptr);
    auto& relay = patrolBody.addComponent<RecordingRelay>();
    auto& patrolHead = zone("PHead", "Head", nullptr);
    auto& headRelay = patrolHead.addComponent<RecordingRelay>();
    auto& pipe = zone("Pipe", "Pipe", nullptr);
    frames(1);
    kit::Weapon* pistol = holder->weapon(1);
    // integerDamage turns the 20.5 into 20, the figure the recorded calls show.
    pistol->damage = 20.5f;
    // Builds the hit by hand, so the routing is tested without aiming or a ray.
    auto hit = [&](engine::SceneObject& o) {
        kit::WeaponHit h;
        h.weapon = pistol;
        h.collider = o.getComponent<physics::Collider>();
        h.damage = pistol->integerDamage();
        kit::hooks(engine).weaponHit(h);
    };
    hit(head);
    EXPECT_EQ(scripted.calls, std::vector<std::string>{"takeHit 20"});
    EXPECT_EQ(gc->headShots, 1);
    hit(patrolBody);
    EXPECT_EQ(relay.calls, std::vector<std::string>{"20 player"});
    hit(patrolHead);
    // The same shot of 20 arrives as 100 at a zone tagged Head, while the EnemyHead zone above
    // passed on the plain 20.
    EXPECT_EQ(headRelay.calls, std::vector<std::string>{"100 player head"});
    render::Overlays& fx = render::Overlays::of(engine);
    EXPECT_EQ(fx.hitMarkerAt, engine.time().unscaledTime) << "a hit on an enemy shows the hit marker";
    // No clock reading equals -1, so a marker set by the pipe would show.
    fx.hitMarkerAt = -1;
    hit(pipe);
    EXPECT_TRUE(engine.log().contains("hit tag : Pipe", engine::LogLevel::Info));
    // Still 1: the hook itself counted the EnemyHead hit but not the one on the Head relay.
    EXPECT_EQ(gc->headShots, 1);
    EXPECT_EQ(fx.hitMarkerAt, -1) << "the pipe is no enemy";
}

TEST_F(KitHooks, ExplosionsFlashOrHurtByTheArmedKind) {
    build(1);
    auto& enemy = scene.createObject("Scripted");
    auto& scripted = enemy.addComponent<RecordingEnemy>();
    // The struck zone is a grandchild of the scripted enemy, so the lookup has to climb more than
    // one parent.
    auto& rig = scene.createObject("Rig", &enemy);
    auto& bodyZone = scene.createObject("Body", &rig);
    bodyZone.setTag("Body");
    auto& collider = bodyZone.addComponent<physics::BoxCollider>();
    auto& relay = bodyZone.addComponent<RecordingRelay>();
    kit::Explosion blast;
    blast.damage = 60;
    for (bool flash : {true, false}) {
        Globals::isFlashSelected = flash;
        // The hook returns false for a flash and true for a grenade.
        EXPECT_EQ(kit::hooks(engine).explosionEffect(blast), !flash);
        kit::hooks(engine).explosionHit(blast, collider);
    }
    EXPECT_EQ(scripted.calls, (std::vector<std::string>{"flash", "grenade"}));
    // The relay gets the same explosion damage both times; the armed kind changes only what the
    // scripted enemy is told.
    EXPECT_EQ(relay.calls, (std::vector<std::string>{"60 explosion", "60 explosion"}));
}

TEST_F(KitHooks, TheOlderScriptedEnemyTakesShotsGrenadesAndFlashesToo) {
    build(1);
    auto& enemy = scene.createObject("Older");
    auto& older = enemy.addComponent<EnemyController>();
    // Enough health to outlast the shot and the blast: 1000 - 30 - 120 = 850.
    older.HP = 1000;
    auto& rig = scene.createObject("Rig", &enemy);
    auto& bodyZone = scene.createObject("Body", &rig);
    bodyZone.setTag("EnemyBody");
    auto& collider = bodyZone.addComponent<physics::BoxCollider>();
    frames(1);
    kit::WeaponHit h;
    h.weapon = holder->weapon(1);
    h.collider = &collider;
    h.damage = 30;
    kit::hooks(engine).weaponHit(h);
    EXPECT_EQ(older.HP, 970);
    kit::Explosion blast;
    // The blast's own damage is left unset, and at five units this enemy loses 120.
    blast.centre = enemy.transform().position() + engine::Vec3(5, 0, 0);
    Globals::isFlashSelected = false;
    kit::hooks(engine).explosionHit(blast, collider);
    EXPECT_EQ(older.HP, 970 - 120);
    Globals::isFlashSelected = true;
    kit::hooks(engine).explosionHit(blast, collider);
    EXPECT_TRUE(older.isFlashed);
}

TEST_F(KitHooks, KnifeStopFireFallsAndLookSensitivity) {
    build(1);
    kit::Hooks& h = kit::hooks(engine);
    // The answer follows the current slot: 7 is the knife, 1 is not.
    holder->currentSlot = 7;
    EXPECT_TRUE(h.knifeCheck(*holder));
    holder->currentSlot = 1;
    EXPECT_FALSE(h.knifeCheck(*holder));

    Globals::canShoot = true;
    kitInput->canShoot = true;
    // With autoShoot on, stopFire clears only the global permission and leaves the input's own
    // flag; with it off, the input's flag is cleared as well.
    kitInput->autoShoot = true;
    h.stopFire(*kitInput);
    EXPECT_FALSE(Globals::canShoot);
    EXPECT_TRUE(kitInput->canShoot);
    kitInput->autoShoot = false;
    h.stopFire(*kitInput);
    EXPECT_FALSE(kitInput->canShoot);

    EXPECT_TRUE(h.fallingDamage(*body, 5));
    // Once the game is being continued the same fall is refused.
    hud->isContinueGame = true;
    EXPECT_FALSE(h.fallingDamage(*body, 5));

    auto& look = scene.createObject("Look").addComponent<kit::LookController>();
    store->setFloat(keys::Sensitivity, 0.2f);
    EXPECT_FLOAT_EQ(h.lookSensitivity(look), 1.0f);
    // A missing key takes a different path from a stored number, so the key is deleted rather than
    // set to zero.
    store->deleteKey(keys::Sensitivity);
    EXPECT_FLOAT_EQ(h.lookSensitivity(look), 1.75f);
}
