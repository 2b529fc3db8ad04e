// Hit-scan guns and the knife: fire rate, magazines, reloads, what a shot hits and reports, reach,
// automatic fire, zoom and switching by slot id.
#include "kit_fixture.h"

#include "platform/engine/registry.h"
#include "platform/render/camera.h"

using namespace kittest;

namespace {

class KitWeapons : public KitTest {};

// Each row gets a fresh engine with one gun in slot 1 and the trigger held for framesHeld frames.
// expectedShots is checked against both the number of frames in which the magazine shrank and the
// total rounds gone, so two shots in one frame would fail.
struct FireCase {
    const char* name;
    bool automatic;
    float fireRate;
    int framesHeld;
    int expectedShots;
};

TEST_F(KitWeapons, HeldFireShootsAtTheFireRateOnlyWhenAutomatic) {
    const FireCase cases[] = {
        {"automatic every 6 frames", true, 0.1f, 30, 5},
        {"automatic every frame", true, 0.0f, 10, 10},
        {"semi-automatic held", false, 0.1f, 30, 1},
    };
    for (const FireCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine e;
        e.log().setEcho(false);
        engine::Scene& s = e.createScene("s");
        auto& p = s.createObject("Player");
        auto& in = p.addComponent<kit::InputState>();
        auto& h = p.addComponent<kit::WeaponHolder>();
        auto& w = s.createObject("Gun").addComponent<kit::Weapon>();
        w.slot = 1;
        w.automatic = c.automatic;
        w.fireRate = c.fireRate;
        w.magazine = 100;
        // The list is indexed by slot id, so entry 0 is left null and the gun with slot 1 sits at
        // index 1.
        h.weapons = {nullptr, &w};
        h.input = &in;
        // An idle frame goes first, so the components' first frame stays out of the counted ones
        // and the trigger is seen to go down.
        e.frame(kFrame);
        in.fireHold = true;
        std::vector<int> shotFrames;
        for (int f = 0; f < c.framesHeld; ++f) {
            int before = w.roundsLeft();
            e.frame(kFrame);
            if (w.roundsLeft() < before) shotFrames.push_back(f);
        }
        EXPECT_EQ(int(shotFrames.size()), c.expectedShots);
        EXPECT_EQ(w.roundsLeft(), 100 - c.expectedShots);
        // The rate becomes a gap in frames of 1/60 s: 0.1 s gives 6, and 0 gives 0, which is
        // raised to 1 because shots are recorded once per frame. One extra frame is allowed, since
        // summed frame times may land just short of the due moment.
        int spacing = int(std::lround(c.fireRate * 60));
        for (std::size_t i = 1; i < shotFrames.size(); ++i) {
            EXPECT_GE(shotFrames[i] - shotFrames[i - 1], std::max(spacing, 1));
            EXPECT_LE(shotFrames[i] - shotFrames[i - 1], std::max(spacing, 1) + 1);
        }
    }
}

TEST_F(KitWeapons, EmptyMagazineStopsFireAndReloadsToFull) {
    // The arguments are slot 1, damage 10, 0.05 s between shots, 3 rounds, a 0.5 s reload and
    // automatic fire. Three shots spaced 3 frames apart take about 7 frames, far below the limit
    // of 60 that ends the loop if the gun never empties.
    auto& w = gun(1, 10, 0.05f, 3, 0.5f, true);
    Rig r = rig({&w});
    frames(1);
    r.input->fireHold = true;
    r.input->canShoot = true;
    int framesToEmpty = 0;
    while (w.roundsLeft() > 0 && framesToEmpty < 60) {
        frames(1);
        ++framesToEmpty;
    }
    EXPECT_EQ(w.roundsLeft(), 0);
    // Firing the last round does not itself stop fire. The stop comes with the next shot that
    // falls due, 3 frames later at this rate, and that same attempt starts the reload.
    EXPECT_EQ(rec->stopFires, 0);
    frames(3); // the next pull finds the magazine empty
    ASSERT_TRUE(w.isReloading());
    EXPECT_EQ(rec->stopFires, 1);
    // The trigger is released before the wait, because an automatic gun still held could shoot as
    // soon as it is refilled and spoil the count of 3.
    r.input->fireHold = false;
    EXPECT_FALSE(r.input->canShoot) << "the neutral stop-fire drops the shoot button's permission";
    double start = now();
    // The 2 s cap turns a reload that does not finish into a failed expectation instead of an
    // endless loop.
    while (w.isReloading() && now() - start < 2)
        frames(1);
    EXPECT_NEAR(now() - start, 0.5, kFrame + 1e-9);
    EXPECT_EQ(w.roundsLeft(), 3);
    EXPECT_EQ(rec->reloadEnds, 1);
}

TEST_F(KitWeapons, ReloadTakesItsTimeBlocksFireAndRefills) {
    auto& w = gun(1, 10, 0.0f, 10, 1.0f, false);
    Rig r = rig({&w});
    frames(1);
    // A semi-automatic gun needs the trigger released between shots, so press and release take a
    // frame each. With a fire rate of 0 no press is refused for coming too early, and four presses
    // leave 6 of 10.
    for (int i = 0; i < 4; ++i) {
        r.input->fireHold = true;
        frames(1);
        r.input->fireHold = false;
        frames(1);
    }
    ASSERT_EQ(w.roundsLeft(), 6);
    r.input->Reload(true);
    frames(1);
    r.input->Reload(false);
    double start = now(); // the press acted in that frame
    ASSERT_TRUE(w.isReloading());
    r.input->fireHold = true;
    frames(1);
    EXPECT_EQ(w.roundsLeft(), 6) << "no shots while reloading";
    r.input->fireHold = false;
    // 52 frames here plus the one spent holding fire make 53 of the 60 in a second, so the 1 s
    // reload must still be running.
    frames(int(0.9 * 60) - 2);
    EXPECT_TRUE(w.isReloading()) << "still reloading before its time";
    EXPECT_EQ(w.roundsLeft(), 6);
    while (w.isReloading() && now() - start < 3)
        frames(1);
    EXPECT_NEAR(now() - start, 1.0, kFrame + 1e-9);
    EXPECT_EQ(w.roundsLeft(), 10);
    EXPECT_EQ(w.reloadAmount(), 10);
    EXPECT_EQ(rec->reloadEnds, 1);

    r.input->Reload(true); // full: nothing to do
    frames(2);
    EXPECT_FALSE(w.isReloading());
    EXPECT_EQ(rec->reloadEnds, 1);
}

TEST_F(KitWeapons, ShotHitsFirstColliderAlongTheRayAndReportsTheIntegerDamage) {
    floor();
    // Both targets stand on the line straight ahead of the muzzle, at 5 and 10 units. A ray that
    // took any hit instead of the nearest, or went on through the first, would show up in
    // far.hits().
    auto& near = target("Near", {0, 1, 5});
    auto& far = target("Far", {0, 1, 10});
    auto& w = gun(1, 12.9f, 0.1f, 10, 1, false);
    Rig r = rig({&w});
    // The player's own capsule surrounds the ray's start; shots pass out of it.
    auto& capsule = r.root->addComponent<physics::CapsuleCollider>();
    r.holder->body = &capsule;
    frames(1);
    r.input->fireHold = true;
    frames(1);
    ASSERT_EQ(rec->weaponHits.size(), 1u);
    EXPECT_EQ(rec->weaponHits[0].object, "Near");
    // The hook gets the damage cut to a whole number, 12 and not a rounded 13, while the target
    // itself loses the full 12.9.
    EXPECT_EQ(rec->weaponHits[0].damage, 12);
    EXPECT_NEAR(rec->weaponHits[0].direction.z, 1.0f, 1e-5f);
    EXPECT_EQ(near.hits(), 1);
    EXPECT_FLOAT_EQ(near.lastDamage(), 12.9f);
    EXPECT_EQ(far.hits(), 0);
}

struct ReachCase {
    const char* name;
    kit::WeaponKind kind;
    float range;
    float distance; // from the muzzle to the target's near face
    bool hit;
};

TEST_F(KitWeapons, ShotsAndTheKnifeReachOnlyTheirRange) {
    const ReachCase cases[] = {
        {"knife inside its reach", kit::WeaponKind::Knife, 1.5f, 1.0f, true},
        {"knife just past its reach", kit::WeaponKind::Knife, 1.5f, 1.7f, false},
        {"gun inside range", kit::WeaponKind::Gun, 8, 7.5f, true},
        {"gun past range", kit::WeaponKind::Gun, 8, 8.5f, false},
    };
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine e;
        e.log().setEcho(false);
        auto hooks = std::make_unique<RecordingHooks>();
        // The raw pointer is taken before the move because the engine owns the hooks afterwards.
        // It stays usable for as long as this case's engine lives.
        RecordingHooks* seen = hooks.get();
        kit::setHooks(e, std::move(hooks));
        engine::Scene& s = e.createScene("s");
        auto& t = s.createObject("Target");
        // The default box is one unit wide, so its centre goes half a unit beyond the wanted near
        // face: a distance of 1.7 puts the centre at 2.2 and the face just past the knife's 1.5.
        t.transform().setPosition({0, 1, c.distance + 0.5f});
        t.addComponent<physics::BoxCollider>();
        auto& p = s.createObject("Player");
        p.transform().setPosition({0, 1, 0});
        auto& in = p.addComponent<kit::InputState>();
        auto& h = p.addComponent<kit::WeaponHolder>();
        auto& w = s.createObject("W").addComponent<kit::Weapon>();
        w.slot = 1;
        w.kind = c.kind;
        w.range = c.range;
        w.damage = 50;
        h.weapons = {nullptr, &w};
        h.input = &in;
        e.frame(kFrame);
        in.fireHold = true;
        e.frame(kFrame);
        EXPECT_EQ(seen->weaponHits.size(), c.hit ? 1u : 0u);
    }
}

TEST_F(KitWeapons, KnifeHasNoMagazineAndNeverRunsDry) {
    floor();
    auto& dummy = target("Dummy", {0, 1, 1.2f});
    // Six swings of 35 take 210 points, so 1000 keeps the dummy standing for the whole test.
    dummy.hitPoints = 1000;
    // A magazine of 12 is given on purpose: the knife must still report 0 rounds and a reload
    // amount of 0, because its kind decides that and not the field.
    auto& knife = gun(7, 35, 0.2f, 12, 1, true, 1.5f);
    knife.kind = kit::WeaponKind::Knife;
    Rig r = rig({&knife});
    // The only weapon is in slot 7, so the holder has to be told to begin there.
    r.holder->firstSlot = 7;
    frames(1);
    EXPECT_EQ(knife.roundsLeft(), 0);
    EXPECT_EQ(knife.reloadAmount(), 0);
    r.input->fireHold = true;
    // The first swing lands on frame 1 and the next ones every 12 frames, on 13, 25, 37, 49 and
    // 61, hence 61 frames for six hits.
    frames(61);
    EXPECT_EQ(dummy.hits(), 6) << "one swing each 0.2 s over a second, no reloads";
    EXPECT_FALSE(knife.isReloading());
    r.input->Reload(true);
    frames(1);
    EXPECT_FALSE(knife.isReloading());
}

TEST_F(KitWeapons, SwitchingBySlotIdTakesOnlyCarriedWeaponsAndTracksTheKnife) {
    auto& pistol = gun(1, 10, 0.1f, 12, 1, false);
    auto& mp5 = gun(2, 10, 0.1f, 30, 2, true);
    auto& knife = gun(7, 30, 0.3f, 0, 0, true, 1.5f);
    knife.kind = kit::WeaponKind::Knife;
    mp5.owned = false;
    Rig r = rig({&pistol, &mp5, &knife});
    frames(1);
    EXPECT_EQ(r.holder->currentSlot, 1);
    // A refused selection returns false and leaves currentSlot alone, whether the weapon is listed
    // but not owned, the slot is empty, or the id lies beyond the list.
    EXPECT_FALSE(r.holder->selectWeapon(2)) << "not carried";
    EXPECT_EQ(r.holder->currentSlot, 1);
    EXPECT_FALSE(r.holder->selectWeapon(6)) << "an empty slot";
    EXPECT_FALSE(r.holder->selectWeapon(40)) << "past the list";
    EXPECT_EQ(r.holder->currentSlot, 1);

    r.holder->setOwned(2, true);
    std::string error;
    // This goes through the engine's call by name with a JSON argument, so it checks that the
    // registered method reaches the same switch as the direct call.
    ASSERT_TRUE(engine::call(*r.holder, "SelectWeapon", std::vector{engine::json::Value::integer(2)}, error))
        << error;
    EXPECT_EQ(r.holder->currentSlot, 2);

    // Switching away drops a reload in progress.
    mp5.rounds = 5;
    ASSERT_TRUE(mp5.startReload());
    // The button is pressed for one frame and then released, so one press moves one step. From
    // slot 2 the search passes the empty slots 3 to 6 and stops at 7.
    r.input->SwitchWeapon(true);
    frames(1);
    r.input->SwitchWeapon(false);
    EXPECT_EQ(r.holder->currentSlot, 7) << "the next carried slot after 2";
    EXPECT_FALSE(mp5.isReloading());
    frames(1);
    EXPECT_TRUE(r.holder->isKnife);
    r.input->SwitchWeapon(true);
    frames(1);
    r.input->SwitchWeapon(false);
    frames(1);
    EXPECT_EQ(r.holder->currentSlot, 1) << "wraps round to the first slot";
    EXPECT_FALSE(r.holder->isKnife);
    // The holder answers for a weapon that is not in hand. The dropped reload added nothing, so
    // slot 2 still has its 5 rounds, and an empty slot reads as 0.
    EXPECT_EQ(r.holder->roundsLeft(2), 5);
    EXPECT_EQ(r.holder->reloadAmount(2), 30);
    EXPECT_EQ(r.holder->roundsLeft(6), 0);
}

struct AutoCase {
    const char* name;
    int layer;
    float distance;
    bool wall;
    bool fires;
};

TEST_F(KitWeapons, AutomaticFireShootsOnlyAtTargetsUnderTheCrosshairWithinRange) {
    const AutoCase cases[] = {
        {"target in range", 8, 10, false, true},
        {"not a target layer", 0, 10, false, false},
        {"target past range", 8, 30, false, false},
        {"target behind a wall", 8, 10, true, false},
    };
    for (const AutoCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine e;
        e.log().setEcho(false);
        engine::Scene& s = e.createScene("s");
        auto& t = s.createObject("Enemy");
        t.setLayer(c.layer);
        t.transform().setPosition({0, 1, c.distance});
        t.addComponent<physics::BoxCollider>();
        if (c.wall) {
            auto& wall = s.createObject("Wall");
            wall.transform().setPosition({0, 1, 5});
            // The wall keeps its default layer and stands at z 5, between the player and the
            // target at 10. The ray meets it first, and a hit outside targetLayers must not fire.
            wall.addComponent<physics::BoxCollider>().size = {4, 4, 0.5f};
        }
        auto& p = s.createObject("Player");
        p.transform().setPosition({0, 1, 0});
        auto& in = p.addComponent<kit::InputState>();
        auto& h = p.addComponent<kit::WeaponHolder>();
        auto& w = s.createObject("W").addComponent<kit::Weapon>();
        w.slot = 1;
        w.range = 20;
        w.automatic = true;
        w.magazine = 30;
        h.weapons = {nullptr, &w};
        h.input = &in;
        h.targetLayers = {8};
        // fireHold stays false throughout, so any round spent comes from the automatic mode that
        // this call switches on.
        in.WeaponOperateState(true);
        for (int i = 0; i < 10; ++i)
            e.frame(kFrame);
        EXPECT_EQ(w.roundsLeft() < 30, c.fires);
    }
}

TEST_F(KitWeapons, AutomaticFireStopsOnceTheTargetLeavesTheCrosshair) {
    engine::SceneObject& enemy = box("Enemy", {0, 1, 8}, {1, 1, 1}, 8);
    auto& w = gun(1, 10, 0.1f, 30, 1, true);
    Rig r = rig({&w});
    r.holder->targetLayers = {8};
    r.input->WeaponOperateState(true);
    // Twelve frames at 6 frames a shot have room for two shots, even if the first comes a few
    // frames late.
    frames(12);
    int fired = 30 - w.roundsLeft();
    EXPECT_GE(fired, 2);
    EXPECT_EQ(rec->stopFires, 0);
    // The unit box now spans x 4.5 to 5.5, well clear of the line of fire at x 0. The 12 frames
    // that follow cover two more firing intervals, and the stop must be reported once, not on each
    // frame without a target.
    enemy.transform().setPosition({5, 1, 8});
    frames(12);
    EXPECT_EQ(rec->stopFires, 1);
    EXPECT_EQ(30 - w.roundsLeft(), fired) << "no shots with nothing in sight";
}

TEST_F(KitWeapons, ZoomNarrowsTheCameraOnlyForWeaponsThatZoom) {
    auto& sniper = gun(5, 80, 1, 5, 2, false);
    sniper.zoomFov = 20;
    auto& pistol = gun(1, 10, 0.1f, 12, 1, false);
    Rig r = rig({&pistol, &sniper});
    auto& cam = make("Camera", {0, 1, 0}).addComponent<render::Camera>();
    cam.fieldOfView = 60;
    r.holder->camera = &cam;
    r.holder->normalFov = 60;
    frames(1);
    r.input->Zoom(true);
    frames(1);
    EXPECT_FLOAT_EQ(cam.fieldOfView, 60) << "the pistol has no zoom";
    // The zoom button is still down from the pistol's turn, so the sniper zooms on the next frame
    // without a new press.
    r.holder->selectWeapon(5);
    frames(1);
    EXPECT_FLOAT_EQ(cam.fieldOfView, 20);
    EXPECT_TRUE(r.holder->zoomed());
    r.input->Zoom(false);
    frames(1);
    EXPECT_FLOAT_EQ(cam.fieldOfView, 60);
}

TEST_F(KitWeapons, NothingFiresWhileTimeIsStopped) {
    auto& w = gun(1, 10, 0.1f, 12, 1, true);
    Rig r = rig({&w});
    frames(1);
    engine.time().timeScale = 0;
    r.input->fireHold = true;
    frames(20);
    EXPECT_EQ(w.roundsLeft(), 12);
    // The trigger has been held all along, so play resumes with a single shot, 12 to 11. The
    // stopped frames must not build up shots to be paid back.
    engine.time().timeScale = 1;
    frames(1);
    EXPECT_EQ(w.roundsLeft(), 11);
}

} // namespace
