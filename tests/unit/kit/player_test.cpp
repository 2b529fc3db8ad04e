// The player's side of the kit: the damage entry and its hooks, falls, health colours, look, the input
// setters the HUD calls, pick-ups, body removal, the ragdoll switch and arrows.
#include "kit_fixture.h"

#include <cmath>

#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip.h"
#include "platform/engine/registry.h"
#include "platform/kit/arrow.h"
#include "platform/kit/body_remover.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/player_movement.h"
#include "platform/kit/positional_sound.h"
#include "platform/kit/ragdoll_switch.h"
#include "platform/kit/weapon_pickup.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/overlays.h"
#include "platform/ui/graphic.h"

using namespace kittest;

namespace {

// Builds small scenes in code and drives the player components either by writing input fields and
// stepping frames or by calling their operations by name through engine::call. Results are read
// from the components themselves, from the recording hooks that stand in for the game, and from
// the overlay and audio back ends. The damage table and the harmless falls create a fresh engine
// with its own hooks for each row, so one row's recorded hits cannot leak into the next. The other
// tests use the fixture's engine and scene.
class KitPlayer : public KitTest {
protected:
    // A walking player: capsule, movement, body, input; standing on `feetY`.
    struct Walker {
        // These pointers are borrowed: the components live on the object, so none may be used
        // after it is destroyed.
        engine::SceneObject* object;
        kit::InputState* input;
        kit::PlayerBody* body;
        physics::CharacterController* capsule;
    };
    Walker walker(engine::Vec3 at) {
        engine::SceneObject& o = make("FPSPlayer", at);
        o.setTag("Player");
        auto& cc = o.addComponent<physics::CharacterController>();
        auto& body = o.addComponent<kit::PlayerBody>();
        auto& in = o.addComponent<kit::InputState>();
        // Movement reads its input through this pointer, so the InputState has to exist before it
        // is wired here.
        o.addComponent<kit::PlayerMovement>().input = &in;
        return {&o, &in, &body, &cc};
    }
};

// One row of the damage table: the state before the hit, what the game's hooks answer, and the
// expected result. `shielded` and `gameOver` are answers given by the hooks, while `invulnerable`
// and `showNegative` are set on the body itself. `afterHook` is how often the after-damage hook
// must have run.
struct DamageCase {
    const char* name;
    float hpBefore;
    float amount;
    bool invulnerable, shielded, gameOver, showNegative;
    float hpAfter;
    int afterHook;
};

TEST_F(KitPlayer, DamageEntryRunsTheHooksAroundTheKitsOwnHitPoints) {
    // The rows pin the limits on both sides. A hit of 50 on 10 points gives -40, kept only when
    // negatives are shown and otherwise raised to 0. Damage of -50 on 70 would give 120 and stops
    // at 100. A body at 0.5 already counts as down: it is set to 0 without the after hook, and one
    // at -5 with negatives shown stays at -5 instead of dropping to -15.
    const DamageCase cases[] = {
        {"plain hit", 100, 12.9f, false, false, false, false, 87.1f, 1},
        {"invulnerable", 100, 20, true, false, false, false, 100, 1},
        {"shielded by the game", 100, 20, false, true, false, false, 100, 1},
        {"refused by the game", 100, 20, false, false, true, false, 100, 0},
        {"already down clamps to 0", 0.5f, 10, false, false, false, false, 0, 0},
        {"already down, negative shown", -5, 10, false, false, false, true, -5, 0},
        {"overkill clamps to 0", 10, 50, false, false, false, false, 0, 1},
        {"overkill shown negative", 10, 50, false, false, false, true, -40, 1},
        {"negative damage stops at the maximum", 100, -50, false, false, false, false, 100, 1},
        {"negative damage heals up to the maximum", 70, -50, false, false, false, false, 100, 1},
        {"NaN damage leaves the hit points", 70, NAN, false, false, false, false, 70, 1},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine e;
        e.log().setEcho(false);
        auto hooks = std::make_unique<RecordingHooks>();
        // The raw pointer has to be taken before the move, because `hooks` is empty afterwards. It
        // stays usable as long as this row's engine keeps the hooks.
        RecordingHooks* seen = hooks.get();
        kit::setHooks(e, std::move(hooks));
        auto& body = e.createScene("s").createObject("P").addComponent<kit::PlayerBody>();
        body.hitPoints = c.hpBefore;
        body.invulnerable = c.invulnerable;
        body.showNegativeHitPoints = c.showNegative;
        seen->shielded = c.shielded;
        seen->dropDamage = c.gameOver;
        body.applyDamage(c.amount, nullptr, false);
        EXPECT_FLOAT_EQ(body.hitPoints, c.hpAfter);
        // The count is asserted, not just expected, because the lines below read element 0. The
        // hook sees the raw amount even when the body is invulnerable or the game refuses the hit.
        ASSERT_EQ(seen->playerHits.size(), 1u) << "the game always sees the hit first";
        // NaN does not compare equal to itself, so this row needs its own check.
        if (std::isnan(c.amount)) {
            EXPECT_TRUE(std::isnan(seen->playerHits[0]));
        } else {
            EXPECT_FLOAT_EQ(seen->playerHits[0], c.amount);
        }
        EXPECT_EQ(seen->afterDamage, c.afterHook);
    }
}

TEST_F(KitPlayer, DamageTellsTheScreenWhereItCameFrom) {
    auto& body = make("P", {0, 0, 0}).addComponent<kit::PlayerBody>();
    auto& shooter = make("Shooter", {5, 1, -3});
    render::Overlays& fx = render::Overlays::of(engine);
    // Moves the clock on from its start, so the time stamped by the hit is later than zero.
    frames(3);
    body.applyDamage(10, &shooter, false);
    EXPECT_EQ(fx.damageAt, engine.time().unscaledTime);
    ASSERT_TRUE(fx.damageHasSource);
    EXPECT_EQ(fx.damageFrom, engine::Vec3(5, 1, -3));
    frames(1);
    body.applyDamage(10); // a hit without an attacker: the edge goes all round
    EXPECT_EQ(fx.damageAt, engine.time().unscaledTime);
    EXPECT_FALSE(fx.damageHasSource);
    const double before = fx.damageAt;
    // A frame passes so that the clock differs from `before`; otherwise a stamp wrongly made by
    // the zero hit would go unnoticed.
    frames(1);
    body.applyDamage(0, &shooter, false);
    EXPECT_EQ(fx.damageAt, before) << "nothing taken, nothing shown";
}

// The rows sit on both sides of each limit: 41 is white, 40 and 31 are yellow, 30 and 1 are red.
// The low health flag must switch at the same 30 as the red.
TEST_F(KitPlayer, HealthTextTurnsYellowAtFortyAndRedAtThirty) {
    auto& o = make("P", {0, 0, 0});
    auto& text = o.addComponent<ui::Text>();
    auto& body = o.addComponent<kit::PlayerBody>();
    body.healthText = &text;
    const struct {
        float hp;
        engine::Color colour;
    } cases[] = {
        {41, {1, 1, 1, 1}}, {40, {1, 1, 0, 1}}, {31, {1, 1, 0, 1}}, {30, {1, 0, 0, 1}}, {1, {1, 0, 0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hp);
        // Each value is reached through a real hit, for example 45 - 5 = 40. No frame is run in
        // between, so applyDamage itself has to refresh the text and the colour.
        body.hitPoints = c.hp + 5;
        body.applyDamage(5);
        EXPECT_EQ(text.color, c.colour);
        EXPECT_EQ(text.text, std::to_string(int(c.hp)));
        EXPECT_EQ(body.isLowHealth(), c.hp <= 30);
    }
}

TEST_F(KitPlayer, FallDamageIsTheFallDistanceTimesTheMultiplier) {
    floor();
    // The capsule is 2 high, so its centre at y = 7 puts its bottom at 6. With the multiplier of
    // 2.5 the landing should cost about 15 points and leave about 85.
    Walker w = walker({0, 7, 0}); // capsule bottom 6 above the floor
    w.body->fallDamageMultiplier = 2.5f;
    // Stops on the first grounded frame, or after 180 frames if the walker does not land.
    for (int i = 0; i < 180 && !w.capsule->isGrounded(); ++i)
        frames(1);
    ASSERT_TRUE(w.capsule->isGrounded());
    ASSERT_EQ(rec->playerHits.size(), 1u);
    EXPECT_TRUE(rec->fallHits[0]);
    // The damage is checked against the distance the capsule measured, since the landing frame
    // makes that distance only roughly 6.
    float distance = w.capsule->lastFallDistance();
    EXPECT_NEAR(distance, 6.0f, 0.25f);
    EXPECT_FLOAT_EQ(rec->playerHits[0], distance * 2.5f);
    EXPECT_FLOAT_EQ(w.body->hitPoints, 100 - distance * 2.5f);
}

// Each row removes one condition for fall damage and keeps the others: the drop is too short, the
// multiplier is 0, or the game's hook says no. The last row would otherwise cost about 6 * 2 = 12
// points.
TEST_F(KitPlayer, FallsAreHarmlessWhenShortSparedOrWithoutMultiplier) {
    const struct {
        const char* name;
        float drop;
        float multiplier;
        bool gameAllows;
    } cases[] = {
        {"short drop", 1.0f, 2, true},
        {"no multiplier", 6, 0, true},
        {"spared by the game", 6, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine e;
        e.log().setEcho(false);
        auto hooks = std::make_unique<RecordingHooks>();
        hooks->allowFalls = c.gameAllows;
        RecordingHooks* seen = hooks.get();
        kit::setHooks(e, std::move(hooks));
        engine::Scene& s = e.createScene("s");
        auto& f = s.createObject("Floor");
        // The box is 1 thick, so its centre at -0.5 puts the walking surface at y = 0.
        f.transform().setPosition({0, -0.5f, 0});
        f.setStatic(true);
        f.addComponent<physics::BoxCollider>().size = {20, 1, 20};
        auto& p = s.createObject("P");
        // The extra 1 is half the capsule's height, which makes `drop` the gap between its bottom
        // and the floor.
        p.transform().setPosition({0, 1 + c.drop, 0});
        auto& cc = p.addComponent<physics::CharacterController>();
        auto& body = p.addComponent<kit::PlayerBody>();
        body.fallDamageMultiplier = c.multiplier;
        p.addComponent<kit::PlayerMovement>();
        for (int i = 0; i < 180 && !cc.isGrounded(); ++i)
            e.frame(kFrame);
        // One more frame after the landing, so that damage reported a frame late would still be
        // caught.
        e.frame(kFrame);
        // Without this check the row would also pass for a player still in the air, who has not
        // been hurt yet.
        ASSERT_TRUE(cc.isGrounded());
        EXPECT_TRUE(seen->playerHits.empty());
        EXPECT_FLOAT_EQ(body.hitPoints, 100);
    }
}

// With the body turned to +X, forward input has to show up in x and leave z alone, which proves
// that movement follows the facing and not the world axes. Sixty frames make one second, so the
// distance moved equals the speed: 4, 7 or 2.
TEST_F(KitPlayer, MovementWalksRunsAndCrouchesAlongWhereTheBodyFaces) {
    floor();
    Walker w = walker({0, 1.02f, 0});
    w.object->transform().setRotation(engine::euler(0, 90, 0)); // facing +X
    frames(10);
    const struct {
        const char* name;
        bool run, crouch;
        // Units per second.
        float speed;
    } cases[] = {{"walk", false, false, 4}, {"run", true, false, 7}, {"crouch", false, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.input->sprintHold = c.run;
        w.input->Crouch(c.crouch);
        w.input->moveY = 1;
        frames(5); // settle the crouch height
        engine::Vec3 before = w.object->transform().position();
        frames(60);
        engine::Vec3 moved = w.object->transform().position() - before;
        EXPECT_NEAR(moved.x, c.speed, 0.15f);
        EXPECT_NEAR(moved.z, 0, 0.05f);
        w.input->moveY = 0;
    }
    // Relies on crouch being the last row, since the capsule is still low from it. A new row added
    // after it would break this check.
    EXPECT_NEAR(w.capsule->height, 1.2f, 1e-6f) << "crouched capsule";
    w.input->Crouch(false);
    frames(1);
    EXPECT_NEAR(w.capsule->height, 2.0f, 1e-6f);
}

// Yaw grows by input times sensitivity, 3 * 2 = 6 degrees. Pitch runs the other way, so a vertical
// input of 1 gives -2. The horizontal input comes from the InputState and the vertical one from
// the controller's own field.
TEST_F(KitPlayer, LookTurnsByInputTimesSensitivityAndClampsThePitch) {
    auto& o = make("Body", {0, 0, 0});
    auto& head = make("Head", {0, 0.8f, 0}, &o);
    auto& in = o.addComponent<kit::InputState>();
    auto& look = o.addComponent<kit::LookController>();
    look.input = &in;
    look.pitchTarget = &head;
    look.sensitivity = 2;
    frames(1);
    in.lookX = 3;
    look.vertical = 1;
    frames(1);
    EXPECT_NEAR(look.yaw(), 6, 1e-4f);
    EXPECT_NEAR(look.pitch(), -2, 1e-4f);
    EXPECT_NEAR(o.transform().forward().x, std::sin(glm::radians(6.0f)), 1e-4f);
    in.lookX = 0;
    // Asks for 200 degrees more on top of -2, far past the limit, so the pitch has to stop exactly
    // at maxPitch.
    look.vertical = -100;
    frames(1);
    EXPECT_FLOAT_EQ(look.pitch(), look.maxPitch);
    look.SetLook(false);
    look.vertical = 0;
    in.lookX = 5;
    // Three frames of 5 * 2 would add 30 degrees if the switch were ignored.
    frames(3);
    EXPECT_NEAR(look.yaw(), 6, 1e-4f) << "no look while not allowed";
}

TEST_F(KitPlayer, ReadSensitivityTakesTheHooksValueAndKeepsItsOwnWithoutHooks) {
    auto& look = make("L", {0, 0, 0}).addComponent<kit::LookController>();
    rec->storedSensitivity = 0.5f;
    std::string error;
    ASSERT_TRUE(engine::call(look, "ReadSensitivity", {}, error)) << error;
    EXPECT_FLOAT_EQ(look.sensitivity, 1.75f);
    rec->storedSensitivity = 1.0f;
    look.ReadSensitivity();
    EXPECT_FLOAT_EQ(look.sensitivity, 3.0f);

    kit::setHooks(engine, nullptr);
    // A value that neither earlier read produced, so a result left over from the hooks would show.
    look.sensitivity = 1.1f;
    look.ReadSensitivity();
    EXPECT_FLOAT_EQ(look.sensitivity, 1.1f);
}

TEST_F(KitPlayer, HudSettersByNameDriveTheInputAndItsWidgets) {
    auto& hud = make("HUD", {0, 0, 0});
    auto& shoot = make("ShootButton", {0, 0, 0}, &hud);
    auto& pick = make("PickUp", {0, 0, 0}, &hud);
    auto& label = pick.addComponent<ui::Text>();
    auto& bullets = make("Bullets", {0, 0, 0}, &hud).addComponent<ui::Text>();
    auto& bar = make("Bar", {0, 0, 0}, &hud).addComponent<ui::Image>();
    auto& in = make("Input", {0, 0, 0}).addComponent<kit::InputState>();
    in.shootButton = &shoot;
    in.pickUpButton = &pick;
    in.pickUpText = &label;
    in.bulletText = &bullets;
    in.bulletBar = &bar;
    using engine::json::Value;
    // Calls an operation by its name with JSON arguments, so a wrong name or argument list fails
    // with the operation and the error in the message.
    auto callOk = [&](const char* op, std::vector<Value> args) {
        std::string error;
        EXPECT_TRUE(engine::call(in, op, args, error)) << op << ": " << error;
    };

    // The magazine size comes first and the rounds left second, while the text shows them the
    // other way round: 30 and 7 give "7/30" and a bar filled to about 0.23.
    callOk("setBulletInfo", {Value::integer(30), Value::integer(7)});
    EXPECT_EQ(bullets.text, "7/30");
    EXPECT_FLOAT_EQ(bar.fillAmount, 7.0f / 30.0f);
    // An empty magazine of size 0 must not divide 0 by 0; the bar has to read 0, not NaN.
    callOk("setBulletInfo", {Value::integer(0), Value::integer(0)});
    EXPECT_EQ(bullets.text, "0/0");
    EXPECT_FLOAT_EQ(bar.fillAmount, 0);

    // Automatic shooting makes the shoot button needless, so the one call sets the flag and hides
    // the button, and false undoes both.
    callOk("WeaponOperateState", {Value::boolean(true)});
    EXPECT_TRUE(in.autoShoot);
    EXPECT_FALSE(shoot.activeSelf());
    callOk("WeaponOperateState", {Value::boolean(false)});
    EXPECT_FALSE(in.autoShoot);
    EXPECT_TRUE(shoot.activeSelf());

    callOk("ShowPickUpButton", {Value::boolean(true), Value::string("Take MP5")});
    EXPECT_TRUE(pick.activeSelf());
    EXPECT_EQ(label.text, "Take MP5");

    // Pairs each operation with the flag it must write, as a pointer to member. The names do not
    // always match: Shoot writes canShoot and SwitchWeapon writes selectNextPress. Each is set and
    // then cleared, so a setter that ignores its argument fails.
    const struct {
        const char* op;
        bool kit::InputState::*flag;
    } setters[] = {{"Shoot", &kit::InputState::canShoot},
                   {"Crouch", &kit::InputState::crouchHold},
                   {"Zoom", &kit::InputState::zoomHold},
                   {"Reload", &kit::InputState::reloadPress},
                   {"SelectGrenade", &kit::InputState::grenadeHold},
                   {"SwitchWeapon", &kit::InputState::selectNextPress}};
    for (const auto& s : setters) {
        SCOPED_TRACE(s.op);
        callOk(s.op, {Value::boolean(true)});
        EXPECT_TRUE(in.*s.flag);
        callOk(s.op, {Value::boolean(false)});
        EXPECT_FALSE(in.*s.flag);
    }
}

TEST_F(KitPlayer, PickWeaponHoldsUseAndUpdatesTheAmmunitionOneSecondLater) {
    auto& in = make("Input", {0, 0, 0}).addComponent<kit::InputState>();
    frames(1);
    in.PickWeapon(false);
    // Ninety frames are 1.5 seconds, longer than the one second delay, so an update scheduled by
    // the release would have arrived by now.
    frames(90);
    EXPECT_EQ(rec->ammoUpdates, 0) << "only a press schedules the update";
    in.PickWeapon(true);
    EXPECT_TRUE(in.usePress && in.useHold);
    double pressedAt = now();
    frames(90);
    EXPECT_EQ(rec->ammoUpdates, 1);
    // The update can only run on a frame, so it may come up to one frame away from the full
    // second.
    EXPECT_NEAR(rec->ammoUpdateTime - pressedAt, 1.0, kFrame + 1e-9);
    in.PickWeapon(false);
    EXPECT_FALSE(in.usePress || in.useHold);
}

TEST_F(KitPlayer, WalkingOntoAPickupOffersItAndTheUsePressTakesIt) {
    floor();
    Walker w = walker({0, 1.02f, 0});
    auto& hud = make("HUD", {0, 0, 0});
    auto& pickButton = make("PickUp", {0, 0, 0}, &hud);
    // Hidden at first, so that finding it active later proves the pickup showed it.
    pickButton.setActive(false);
    w.input->pickUpButton = &pickButton;
    auto& pistol = gun(1, 10, 0.1f, 12, 1, false);
    auto& mp5 = gun(2, 10, 0.1f, 30, 2, true);
    // The gun starts unowned and empty; the 30 rounds at the end can therefore only come from the
    // pickup.
    mp5.owned = false;
    mp5.rounds = 0;
    auto& holder = w.object->addComponent<kit::WeaponHolder>();
    holder.input = w.input;
    // The list is indexed by slot number and guns start at slot 1, so entry 0 stays null.
    holder.weapons = {nullptr, &pistol, &mp5};
    auto& spot = make("MP5Pickup", {0, 1, 3});
    auto& trigger = spot.addComponent<physics::BoxCollider>();
    trigger.isTrigger = true;
    trigger.size = {2, 2, 2};
    auto& pickup = spot.addComponent<kit::WeaponPickup>();
    pickup.slot = 2;
    pickup.label = "MP5";
    // The pickup's object is destroyed when taken, so later checks go through this Ref; `spot` and
    // `pickup` must not be touched after the use press.
    engine::Ref<engine::SceneObject> spotRef(&spot);
    frames(2);
    EXPECT_FALSE(pickButton.activeSelf());
    w.input->moveY = 1;
    // The trigger's near face is at z = 2, which a walker at 4 units a second reaches well inside
    // these 60 frames.
    for (int i = 0; i < 60 && !pickup.inReach(); ++i)
        frames(1);
    w.input->moveY = 0;
    ASSERT_TRUE(pickup.inReach());
    EXPECT_TRUE(pickButton.activeSelf());
    // Reaching the pickup only offers the gun; nothing changes hands before the use press.
    EXPECT_EQ(holder.currentSlot, 1);
    w.input->PickWeapon(true);
    frames(2);
    EXPECT_FALSE(spotRef) << "taken";
    EXPECT_FALSE(pickButton.activeSelf());
    EXPECT_TRUE(mp5.owned);
    EXPECT_EQ(holder.currentSlot, 2);
    EXPECT_EQ(mp5.roundsLeft(), 30);
}

TEST_F(KitPlayer, BodyRemoverClearsTheBodyOnlyAfterItsStayTimeFromBeingSwitchedOn) {
    auto& body = make("DeadBody", {0, 0, 0});
    auto& remover = body.addComponent<kit::BodyRemover>();
    remover.stayTime = 0.5f;
    remover.setEnabled(false);
    engine::Ref<engine::SceneObject> ref(&body);
    // Two seconds, four times the stay time. Time spent switched off must not count, or the body
    // would vanish as soon as the remover is switched on.
    frames(120);
    ASSERT_TRUE(ref) << "authored off: stays";
    remover.setEnabled(true);
    double on = now();
    // Ends when the body is gone, or after 2 seconds if the remover does not act.
    while (ref && now() - on < 2)
        frames(1);
    EXPECT_FALSE(ref);
    EXPECT_NEAR(now() - on, 0.5, kFrame + 1e-9);
}

// The bodies and the animator always swap roles: kinematic parts go with a running animator, and
// free parts with a stopped one. The test goes there and back, first by name and then by the
// method.
TEST_F(KitPlayer, RagdollSwitchTogglesBodiesAndTheAnimator) {
    auto& root = make("Soldier", {0, 0, 0});
    auto& animator = root.addComponent<anim::Animator>();
    std::vector<physics::Rigidbody*> parts;
    for (const char* n : {"Hips", "Head"}) {
        auto& part = make(n, {0, 1, 0}, &root);
        part.addComponent<physics::BoxCollider>().size = {0.3f, 0.3f, 0.3f};
        parts.push_back(&part.addComponent<physics::Rigidbody>());
    }
    auto& rs = root.addComponent<kit::RagdollSwitch>();
    // The switch needs a frame to put the parts into their animated state.
    frames(1);
    for (auto* p : parts)
        EXPECT_TRUE(p->isKinematic);
    EXPECT_TRUE(animator.enabled());
    std::string error;
    ASSERT_TRUE(engine::call(rs, "SetRagdoll", std::vector{engine::json::Value::boolean(true)}, error))
        << error;
    for (auto* p : parts)
        EXPECT_FALSE(p->isKinematic);
    EXPECT_FALSE(animator.enabled());
    EXPECT_TRUE(rs.isRagdoll());
    rs.setRagdoll(false);
    for (auto* p : parts)
        EXPECT_TRUE(p->isKinematic);
    EXPECT_TRUE(animator.enabled());
}

TEST_F(KitPlayer, ReleasedArrowsDetachTurnSolidUsableAndFall) {
    floor();
    auto& soldier = make("Soldier", {0, 2, 0});
    std::vector<engine::SceneObject*> arrows;
    // One arrow is active and one is not, because the release has to find inactive arrows under
    // the soldier too; hence the count of 2 below.
    for (bool active : {true, false}) {
        auto& a = make(active ? "Arrow1" : "Arrow2", {0, 3, 0}, &soldier);
        auto& box = a.addComponent<physics::BoxCollider>();
        // Trigger and kinematic is the state of an arrow still carried; the release has to reverse
        // both.
        box.isTrigger = true;
        box.size = {0.05f, 0.05f, 0.6f};
        a.addComponent<physics::Rigidbody>().isKinematic = true;
        a.addComponent<kit::Arrow>();
        a.setActive(active);
        arrows.push_back(&a);
    }
    frames(2);
    EXPECT_EQ(kit::Arrow::releaseAll(soldier), 2);
    for (auto* a : arrows) {
        SCOPED_TRACE(a->name());
        EXPECT_EQ(a->parent(), nullptr);
        EXPECT_EQ(a->tag(), "Usable");
        EXPECT_FALSE(a->getComponent<physics::Rigidbody>()->isKinematic);
        EXPECT_FALSE(a->getComponent<physics::BoxCollider>()->isTrigger);
        EXPECT_TRUE(a->getComponent<kit::Arrow>()->falling);
    }
    frames(30);
    // Only the active arrow is checked, as an inactive object takes no part in the simulation.
    EXPECT_LT(arrows[0]->transform().position().y, 2.5f) << "the active one drops under gravity";
}

TEST_F(KitPlayer, PositionalSoundPlaysAtAPointOwnedByNoObject) {
    std::vector<std::string> errors;
    audio::clips().loadText(R"({ "cry": { "tone": 300, "seconds": 0.1 } })", "clips.json", errors);
    ASSERT_TRUE(errors.empty());
    auto& soldier = make("Soldier", {4, 0, 2});
    auto& sound = soldier.addComponent<kit::PositionalSound>();
    sound.clip = engine::AssetRef{"audio", "cry"};
    sound.volume = 0.7f;
    audio::NullBackend* backend = audio::Audio::of(engine).nullBackend();
    ASSERT_NE(backend, nullptr);
    // Marks the last sound so far, so that `since` returns only what is played after this point.
    uint64_t before = backend->lastSeq();
    std::string error;
    ASSERT_TRUE(engine::call(sound, "Play", {}, error)) << error;
    // The soldier is destroyed before a frame has run, so the sound must not depend on the object
    // that started it.
    engine.destroy(soldier);
    frames(1);
    auto played = backend->since(before);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].clip, "cry");
    EXPECT_FLOAT_EQ(played[0].volume, 0.7f);
    EXPECT_EQ(played[0].object, "") << "a sound at a point, not tied to the soldier";
    kit::playSoundAt(engine, engine::AssetRef{"audio", ""}, {0, 0, 0});
    EXPECT_EQ(backend->since(before).size(), 1u) << "no clip, no sound";
}

} // namespace
