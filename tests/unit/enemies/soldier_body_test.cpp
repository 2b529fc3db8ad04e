// The shipped patrol soldier's death: the body it leaves falls as a ragdoll and comes to rest on the
// floor, clear of the floor and of a wall beside it.
#include "enemy_fixture.h"

#include <glm/geometric.hpp>

#include "platform/kit/player_movement.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigidbody.h"

using namespace enemytest;
using engine::Vec3;

namespace {

struct DeathCase {
    const char* name;
    Vec3 player;      // where the shot came from; the body is pushed away from it
    float wallX;      // a wall's face at this x, the wall beyond it; 0 = no wall
    float soldierYaw; // degrees
};

class ShippedBody : public EnemyWorld, public ::testing::WithParamInterface<DeathCase> {
protected:
    void SetUp() override { buildFloor(); }
};

TEST_P(ShippedBody, FallsAsARagdollAndRestsOnTheFloorWithinTwoSeconds) {
    const DeathCase& c = GetParam();
    if (c.wallX != 0) wall({c.wallX + 0.5f, 1.5f, 0}, {1, 3, 8});
    addPlayer(c.player);
    auto& movement = player->addComponent<kit::PlayerMovement>();
    engine::templateLibrary(engine).setContentRoot("content");
    std::string error;
    engine::SceneObject* o = engine::instantiate(engine, engine::TemplateRef{"enemies/patrol_soldier"}, {0, 0, 0},
                                                 engine::euler(0, c.soldierYaw, 0), nullptr, &error);
    ASSERT_TRUE(o) << error;
    auto& s = *o->getComponent<ShipEnemy>();
    s.FPSWalker = &movement;
    s.removeBody = false;
    frames(2);
    s.getDamage(500, o->child("Body"), false);
    ASSERT_TRUE(s.dead);
    engine::SceneObject& body = *s.dead;

    std::vector<physics::Rigidbody*> parts;
    body.getComponentsInChildren<physics::Rigidbody>(parts, true);
    std::vector<std::string> names;
    for (auto* p : parts)
        names.push_back(p->object().name());
    for (const char* part : {"Hips", "mixamorig:Spine", "Head", "ArmL", "ArmR", "ThighL", "ThighR", "ShinL", "ShinR"})
        EXPECT_TRUE(std::find(names.begin(), names.end(), part) != names.end()) << "no part " << part;
    std::vector<physics::Joint*> joints;
    body.getComponentsInChildren<physics::Joint>(joints, true);
    EXPECT_EQ(joints.size(), parts.size() - 1) << "every part but the pelvis hangs from another";

    // Down within two seconds (one frame of tolerance), lying still half a second later.
    frames(120 + 1);
    EXPECT_LT(body.child("mixamorig:Spine")->transform().position().y, 0.4f) << "the chest lies on the floor";
    for (physics::Rigidbody* p : parts)
        EXPECT_LT(p->object().transform().position().y, 0.6f) << p->object().name();
    frames(30);
    for (physics::Rigidbody* p : parts) {
        SCOPED_TRACE(p->object().name());
        const Vec3 at = p->object().transform().position();
        EXPECT_LT(glm::length(p->velocity()), 0.2f) << "at rest";
        EXPECT_GT(at.y, 0.04f) << "not sunk into the floor";
        if (c.wallX != 0) {
            EXPECT_LT(at.x, c.wallX - 0.04f) << "not inside the wall";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Deaths, ShippedBody,
    ::testing::Values(DeathCase{"shot from the front", {0, 1, 6}, 0, 0},
                      DeathCase{"shot from behind", {0, 1, -6}, 0, 0},
                      DeathCase{"shot from the side, facing away", {-6, 1, 0}, 0, 180},
                      DeathCase{"pushed into a wall beside it", {-6, 1, 0}, 0.45f, 0},
                      DeathCase{"facing a wall it is pushed into", {-6, 1, 0}, 0.45f, 90}));

} // namespace
