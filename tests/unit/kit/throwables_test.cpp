// Throwables: raising and throwing from the input, the flight, the fuse, the blast and its occlusion,
// and the flash-bang that plays no blast effect.
#include "kit_fixture.h"

#include "platform/audio/clip.h"
#include "platform/engine/templates.h"

using namespace kittest;

namespace {

// Checks throwables on two levels. The input tests go through the weapon holder: a flag is set, a
// frame is stepped, and the holder raises, throws or cycles. The flight and blast tests skip the
// holder and call throwFrom directly with a chosen start and direction, then step frames until the
// fuse ends. Projectiles are destroyed by the engine, so they are followed through engine::Ref or
// looked up again in the scene.
class KitThrowables : public KitTest {
protected:
    // A thrower at (0, 1, 0) looking down +Z with a grenade and a flash-bang.
    Rig thrower(float fuse = 1.0f) {
        auto& pistol = gun(1, 10, 0.1f, 12, 1, false);
        Rig r = rig({&pistol});
        auto& kits = make("Throwables", {0, 1, 0});
        // The order matters to the cycling test: index 0 is the grenade and index 1 the
        // flash-bang.
        r.holder->throwables = {&grenade(kits, false, fuse), &grenade(kits, true, fuse)};
        return r;
    }
};

TEST_F(KitThrowables, SelectingAThrowableRaisesItAndTheNextFirePressThrowsIt) {
    Rig r = thrower();
    frames(1);
    r.input->SelectGrenade(true);
    frames(1);
    EXPECT_TRUE(r.holder->throwableRaised());
    EXPECT_EQ(r.holder->currentSlot, 1) << "the gun waits in its slot";
    EXPECT_EQ(r.holder->lastThrown(), nullptr);
    r.input->fireHold = true;
    frames(1);
    ASSERT_NE(r.holder->lastThrown(), nullptr);
    EXPECT_FALSE(r.holder->throwableRaised());
    kit::Weapon* pistol = r.holder->currentWeapon();
    // Fire is still held here. The gun has to wait for a release and a new press, otherwise it
    // would shoot as soon as the grenade leaves the hand.
    frames(5);
    EXPECT_EQ(pistol->roundsLeft(), 12) << "the press that threw does not also fire the gun";
    r.input->fireHold = false;
    frames(1);
    r.input->fireHold = true;
    frames(1);
    EXPECT_EQ(pistol->roundsLeft(), 11) << "the next press fires the gun again";
}

// Its sounds are rendered when it wakes, not at the first throw or blast in play.
TEST_F(KitThrowables, SoundsAreReadyWhenItWakes) {
    std::vector<std::string> errors;
    ASSERT_EQ(audio::clips().loadText(R"({ "kit_test_throw": { "noise": true, "seconds": 0.1 },
                                          "kit_test_blast": { "noise": true, "seconds": 0.2 } })",
                                      "kit_test.json", errors),
              2);
    auto& kits = make("Throwables", {0, 1, 0});
    // An inactive parent keeps the throwable from waking when it is added, which leaves time to
    // set its sounds first.
    kits.setActive(false);
    auto& t = grenade(kits, false);
    t.throwSound = engine::AssetRef{"audio", "kit_test_throw"};
    t.explosionSound = engine::AssetRef{"audio", "kit_test_blast"};
    EXPECT_FALSE(audio::clips().rendered("kit_test_throw"));
    // Activating the parent wakes the throwable, and both clips must be rendered by then without a
    // frame being run.
    kits.setActive(true);
    EXPECT_TRUE(audio::clips().rendered("kit_test_throw"));
    EXPECT_TRUE(audio::clips().rendered("kit_test_blast"));
}

TEST_F(KitThrowables, ReleasingTheHeldThrowableOrSelectingTheGunCompletesTheThrow) {
    Rig r = thrower();
    frames(1);
    // The game's fire button: drop the grenade hold, then select the gun with no off-hand flags.
    r.input->SelectGrenade(true);
    frames(1);
    r.input->SelectGrenade(false);
    r.holder->selectWeapon(r.holder->currentSlot);
    // The throw is complete before any frame runs. The frame after it then sees the released hold
    // and must not throw again.
    ASSERT_NE(r.holder->lastThrown(), nullptr);
    frames(1);
    EXPECT_FALSE(r.holder->throwableRaised());
    std::vector<kit::ThrownProjectile*> flying;
    engine.findObjectsOfType(flying);
    EXPECT_EQ(flying.size(), 1u) << "one throw, not two";

    // Cancelling lowers a raised throwable without a throw.
    r.holder->selectWeapon(1, true, false);
    EXPECT_TRUE(r.holder->throwableRaised());
    // The two flags work as a pair: true, false raises the throwable, and false, true lowers it
    // again. The count below stays at 1, the grenade from the first throw, which is still in
    // flight.
    r.holder->selectWeapon(1, false, true);
    EXPECT_FALSE(r.holder->throwableRaised());
    flying.clear();
    engine.findObjectsOfType(flying);
    EXPECT_EQ(flying.size(), 1u);
}

TEST_F(KitThrowables, NextGrenadePressCyclesTheKinds) {
    Rig r = thrower();
    frames(1);
    EXPECT_EQ(r.holder->currentThrowable, 0);
    r.input->selectGrenadePress = true;
    // The press stays set for three frames but counts once, because only the change from released
    // to pressed steps the choice.
    frames(3);
    EXPECT_EQ(r.holder->currentThrowable, 1) << "one press, one step";
    r.input->selectGrenadePress = false;
    // The release has to be seen for a frame before a second press can count. With two kinds, that
    // press wraps from 1 back to 0.
    frames(1);
    r.input->selectGrenadePress = true;
    frames(1);
    EXPECT_EQ(r.holder->currentThrowable, 0);
    EXPECT_FALSE(r.holder->throwable()->flashBang);
}

// The blast radius is 5. Open and Hidden both stand 3 away on opposite sides, so only the wall
// between Hidden and the centre can make the difference. Far, at 12, is out of range.
TEST_F(KitThrowables, FuseAndBlastReachAnExposedColliderAndNotOneBehindAWall) {
    floor();
    auto& open = target("Open", {3, 0.5f, 0});
    auto& hidden = target("Hidden", {-3, 0.5f, 0});
    box("Wall", {-1.5f, 1, 0}, {0.4f, 3, 3});
    auto& far = target("Far", {0, 0.5f, 12});
    auto& kits = make("Kits", {0, 1, 0});
    kit::Throwable& g = grenade(kits, false, 1.5f, 5);
    g.damage = 60;
    // Dropped at the centre from a little height, so it lands and lies there.
    kit::ThrownProjectile* p = g.throwFrom({0, 0.3f, 0}, {0, -1, 0});
    ASSERT_NE(p, nullptr);
    double thrownAt = now();
    engine::Ref<kit::ThrownProjectile> ref(p);
    // Waits for the blast rather than for the Ref to go empty, because the projectile still exists
    // on the frame it explodes and is removed on the next.
    while (ref && !ref->exploded() && now() - thrownAt < 3)
        frames(1);
    EXPECT_NEAR(now() - thrownAt, 1.5, kFrame + 1e-9);
    EXPECT_EQ(rec->explosions, 1);
    EXPECT_EQ(open.hits(), 1);
    EXPECT_FLOAT_EQ(open.lastDamage(), 60);
    EXPECT_EQ(hidden.hits(), 0) << "shielded by the wall";
    EXPECT_EQ(far.hits(), 0) << "outside the radius";
    // Counts by name what the blast reported to the hooks. The wall appears there although it has
    // no damage receiver.
    auto seen = [&](const char* n) { return std::count(rec->blasted.begin(), rec->blasted.end(), n); };
    EXPECT_EQ(seen("Open"), 1);
    EXPECT_EQ(seen("Hidden"), 0);
    EXPECT_EQ(seen("Wall"), 1) << "the wall itself stands in the blast";
    frames(1);
    EXPECT_FALSE(ref) << "the projectile is gone after the blast";
}

TEST_F(KitThrowables, FlashBangPlaysNoBlastEffectButAGrenadeDoes) {
    floor();
    templateLibrary(engine).define("fx/blast", engine::json::parse(R"({ "name": "Blast" })").value.value());
    auto& kits = make("Kits", {0, 1, 0});
    // The flash-bang goes first on purpose: a Blast object left by the grenade could otherwise be
    // counted against it.
    for (bool flash : {true, false}) {
        SCOPED_TRACE(flash ? "flash-bang" : "grenade");
        kit::Throwable& t = grenade(kits, flash, 0.2f, 3);
        t.explosionEffect = engine::TemplateRef{"fx/blast"};
        engine::Ref<kit::ThrownProjectile> p(t.throwFrom({0, 0.2f, 0}, {0, -1, 0}));
        // The 0.2 second fuse is 12 frames, so after 20 the projectile must be gone.
        frames(20);
        ASSERT_FALSE(p);
        int blasts = 0;
        for (auto* o : scene.roots())
            blasts += o->name() == "Blast";
        EXPECT_EQ(blasts, flash ? 0 : 1);
    }
}

TEST_F(KitThrowables, FastProjectileDoesNotPassThroughAThinWall) {
    box("Thin", {0, 1, 5}, {4, 4, 0.05f});
    auto& kits = make("Kits", {0, 1, 0});
    kit::Throwable& g = grenade(kits, false, 5, 1);
    // At 200 units a second a frame covers about 3.3, so plain steps would land at 3.3 and 6.7 and
    // skip the 0.05 thick wall at z = 5. Only a check along the path can stop it.
    g.throwSpeed = 200; // over 3 units a frame
    g.throwLift = 0;
    // Without gravity and lift the flight is a straight line into the wall.
    g.gravity = 0;
    engine::Ref<kit::ThrownProjectile> p(g.throwFrom({0, 1, 0}, {0, 0, 1}));
    frames(10);
    ASSERT_TRUE(p);
    EXPECT_LT(p->transform().position().z, 5.0f);
}

// In each row the first frame's step is longer than the gap: at speed 2 it is about 0.03 against a
// gap of at most 0.01, and at 15 it is 0.25 against at most 0.05. The surface must therefore be
// noticed on the very first step, from a start almost touching it.
TEST_F(KitThrowables, GrenadeStartingAgainstAFloorOrWallBouncesOffItAndNeverPassesIt) {
    floor();
    box("Wall", {0, 1.5f, 5.25f}, {10, 3, 0.5f}); // its near face is z = 5
    struct Case {
        const char* surface;
        float gap;   // metres from the face at the throw
        float speed; // into the face
    };
    const Case cases[] = {{"floor", 0.005f, 2}, {"floor", 0.01f, 2},  {"floor", 0.015f, 6}, {"floor", 0.05f, 15},
                          {"wall", 0.005f, 2},  {"wall", 0.01f, 6},   {"wall", 0.015f, 15}, {"wall", 0.05f, 15}};
    auto& kits = make("Kits", {0, 1, 0});
    // The fuse of 100 seconds outlasts the two seconds each grenade is watched.
    kit::Throwable& g = grenade(kits, false, 100);
    g.throwLift = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.surface) + " gap " + std::to_string(c.gap) + " speed " + std::to_string(c.speed));
        const bool floorCase = std::string(c.surface) == "floor";
        const engine::Vec3 from = floorCase ? engine::Vec3(-3, c.gap, 0) : engine::Vec3(3, 1, 5 - c.gap);
        g.throwSpeed = c.speed;
        engine::Ref<kit::ThrownProjectile> p(g.throwFrom(from, floorCase ? engine::Vec3(0.3f, -1, 0) : engine::kForward));
        // Starting values beyond any real position, so the first frame replaces both.
        float lowest = 1e9f, furthest = -1e9f;
        for (int f = 0; f < 120; ++f) {
            frames(1);
            ASSERT_TRUE(p);
            lowest = std::min(lowest, p->transform().position().y);
            furthest = std::max(furthest, p->transform().position().z);
        }
        // Checked for the wall throws too, since those grenades also drop to the floor.
        EXPECT_GE(lowest, -1e-3f) << "under the floor";
        if (!floorCase) {
            EXPECT_LE(furthest, 5.0f + 1e-3f) << "inside the wall";
        }
        // Removes the grenade and lets a frame pass, so it cannot get in the way of the next
        // throw.
        engine.destroy(p->object());
        frames(1);
    }
}

} // namespace
