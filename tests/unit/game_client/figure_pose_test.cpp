// The figure's pose against the soldier's hit zones, its gun and its ragdoll's parts.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "apps/game/figure_pose.h"

namespace game {
namespace {

using engine::Mat4;
using engine::Vec3;

// The fourth column of a glm matrix holds its translation, which is where the piece's own origin
// lands in the world.
Vec3 origin(const Mat4& m) { return Vec3(m[3]); }

// The patrol soldier's zones (content/templates/enemies/patrol_soldier.json): centre and size.
struct Zone {
    // Size is the full extent, hence the halves in contains(). Slack widens the box by that many
    // metres on each side.
    Vec3 centre, size;
    bool contains(Vec3 p, float slack = 0) const {
        const Vec3 d = glm::abs(p - centre);
        return d.x <= size.x / 2 + slack && d.y <= size.y / 2 + slack && d.z <= size.z / 2 + slack;
    }
};
// The three boxes stack without a gap: legs from 0.01 to 0.81, body from 0.81 to 1.51 and head
// from 1.51 to 1.85 in height.
const Zone kHead{{0, 1.68f, 0}, {0.32f, 0.34f, 0.32f}};
const Zone kBody{{0, 1.16f, 0}, {0.56f, 0.7f, 0.36f}};
const Zone kLegs{{0, 0.41f, 0}, {0.46f, 0.8f, 0.34f}};

// Keeps the order in which the figure lists its pieces, and tests rely on it to tell left from
// right. The pointers lead into f, so posing f again changes what they show.
std::vector<const FigurePiece*> piecesOf(const FigurePieces& f, Model m) {
    std::vector<const FigurePiece*> out;
    for (int i = 0; i < f.count; ++i)
        if (f.pieces[static_cast<std::size_t>(i)].model == m) out.push_back(&f.pieces[static_cast<std::size_t>(i)]);
    return out;
}

PoseInput soldierWithGun() {
    PoseInput in;
    in.hasGun = true;
    in.gun = glm::translate(Mat4(1), Vec3{0.2f, 1.28f, 0.32f}); // the template's Gun
    return in;
}

TEST(FigurePose, BendJointKeepsTheBoneLengthsAndStraightensOutOfReach) {
    struct Case {
        Vec3 root, target;
        float a, b;
        bool reachable;
    };
    // In the first case the target is about 0.73 away and the bones reach 0.78 together, so the
    // joint bends. In the last it is 2 away with a reach of 0.53, so no joint position can satisfy
    // both lengths.
    const Case cases[] = {
        {{0, 1, 0}, {0, 0.3f, 0.2f}, 0.44f, 0.34f, true},
        {{0, 0, 0}, {0.3f, 0.1f, 0.1f}, 0.28f, 0.25f, true},
        {{0, 0, 0}, {0, 0, 2}, 0.28f, 0.25f, false},
    };
    for (const Case& c : cases) {
        const Vec3 mid = bendJoint(c.root, c.target, c.a, c.b, {0, 0, 1});
        // The first bone keeps its length even when the target is out of reach; only the second
        // one's end may then miss it.
        EXPECT_NEAR(glm::length(mid - c.root), c.a, 1e-3f);
        if (c.reachable) {
            EXPECT_NEAR(glm::length(c.target - mid), c.b, 1e-3f);
        } else {
            const Vec3 along = glm::normalize(c.target - c.root);
            // The dot product of two unit vectors is 1 when they point the same way, so this
            // allows only a slight bend.
            EXPECT_NEAR(glm::dot(glm::normalize(mid - c.root), along), 1.0f, 1e-2f) << "straight towards the target";
        }
    }
}

TEST(FigurePose, EveryStateKeepsHeadChestAndLegsInTheirZonesAndTheFeetDown) {
    struct Case {
        const char* name;
        float stateId, speed;
        int hit;
    };
    const Case cases[] = {{"idle", 0, 0, 0},   {"walk", 2, 1.5f, 0}, {"run", 2, 3.2f, 0}, {"aim", 3, 0, 0},
                          {"crouch", 4, 0, 0}, {"hit 1", 3, 0, 1},   {"hit 2", 3, 0, 2},  {"hit 3", 3, 0, 3}};
    for (const Case& c : cases)
        for (float phase : {0.0f, 1.6f, 3.1f, 4.7f}) {
            // The phases below are roughly the quarter points of a cycle of 2π, so both feet are
            // caught forward, back and passing.
            PoseInput in = soldierWithGun();
            in.stateId = c.stateId;
            in.speed = c.speed;
            in.phase = phase;
            in.hit = c.hit;
            in.hitTime = 0.5f;
            FigurePieces f;
            poseFigure(in, render::Headwear::Helmet, f);
            SCOPED_TRACE(c.name);
            const bool crouched = c.stateId >= 4;
            // Crouched, the head drops below the standing zone; it stays inside the body's top.
            const Vec3 head = origin(piecesOf(f, Model::Head).at(0)->world);
            // The body zone ends at 1.51, so with 0.15 of slack a crouched head may be no higher
            // than 1.66; a standing one gets only 0.06 around its own zone.
            EXPECT_TRUE(crouched ? kBody.contains(head, 0.15f) : kHead.contains(head, 0.06f)) << head.y;
            EXPECT_TRUE(kBody.contains(origin(piecesOf(f, Model::Chest).at(0)->world), 0.12f));
            for (const FigurePiece* thigh : piecesOf(f, Model::Thigh))
                EXPECT_TRUE(kLegs.contains(origin(thigh->world), 0.08f)) << origin(thigh->world).z;
            for (const FigurePiece* boot : piecesOf(f, Model::Boot)) {
                const Vec3 ankle = origin(boot->world);
                EXPECT_GE(ankle.y, FigureSizes::ankleHeight - 1e-3f) << "never below the ground";
                EXPECT_LE(ankle.y, 0.25f) << "a foot leaves the ground only for a step";
            }
        }
}

TEST(FigurePose, TheHandsHoldTheGunAndTheWalkAlternatesTheFeet) {
    PoseInput in = soldierWithGun();
    in.stateId = 2;
    in.speed = 1.5f;
    in.phase = 1.57f; // mid-stride
    FigurePieces f;
    poseFigure(in, render::Headwear::Helmet, f);
    const auto hands = piecesOf(f, Model::Hand);
    ASSERT_EQ(hands.size(), 2u);
    const Grip grip = gripOf(Model::Ak47);
    // The grip point is raised 0.04 in the gun's own space and then carried into the world by the
    // gun's matrix, so the target follows the gun if it is moved or turned. The w of 1 makes the
    // translation count.
    const Vec3 left = Vec3(in.gun * glm::vec4(grip.left + Vec3{0, 0.04f, 0}, 1));
    const Vec3 right = Vec3(in.gun * glm::vec4(grip.right + Vec3{0, 0.04f, 0}, 1));
    EXPECT_LT(glm::length(origin(hands[0]->world) - left), 0.01f) << "the left hand on the fore-end";
    EXPECT_LT(glm::length(origin(hands[1]->world) - right), 0.01f) << "the right hand on the grip";
    const auto boots = piecesOf(f, Model::Boot);
    ASSERT_EQ(boots.size(), 2u);
    // Copied as numbers, because f is posed again below and the boot pointers would then show the
    // new stride.
    const float l = origin(boots[0]->world).z, r = origin(boots[1]->world).z;
    EXPECT_GT(std::abs(l - r), 0.2f) << "one foot ahead of the other";
    in.phase += 3.14159f;
    poseFigure(in, render::Headwear::Helmet, f);
    // The product is negative only when the difference between the feet has changed sign,
    // whichever foot led at first.
    EXPECT_LT((origin(piecesOf(f, Model::Boot)[0]->world).z - origin(piecesOf(f, Model::Boot)[1]->world).z) * (l - r), 0)
        << "half a cycle later the other foot leads";
}

// The ragdoll standing at its template's places must draw the body where the living figure stood, so
// the death hands over without the body jumping.
TEST(FigurePose, TheRagdollAtRestDrawsTheStandingFiguresTorsoHeadAndLegs) {
    // The positions where the ragdoll's bodies start, given as pure translations. Parts not set
    // here keep their defaults, and the comparison leaves out arms and hands.
    const Mat4 hips = glm::translate(Mat4(1), Vec3{0, 0.95f, 0});
    const Mat4 spine = glm::translate(Mat4(1), Vec3{0, 1.31f, 0});
    const Mat4 head = glm::translate(Mat4(1), Vec3{0, 1.7f, 0});
    const Mat4 thighL = glm::translate(Mat4(1), Vec3{-0.11f, 0.62f, 0}), thighR = glm::translate(Mat4(1), Vec3{0.11f, 0.62f, 0});
    RagdollParts parts;
    parts.hips = &hips;
    parts.spine = &spine;
    parts.head = &head;
    parts.thigh[0] = &thighL;
    parts.thigh[1] = &thighR;
    FigurePieces dead, alive;
    ragdollFigure(parts, render::Headwear::Cap, dead);
    PoseInput in;
    in.stateId = 0;
    poseFigure(in, render::Headwear::Cap, alive);
    for (Model m : {Model::Pelvis, Model::Chest, Model::Head, Model::Cap, Model::Thigh}) {
        // Pairs pieces by their order within a model, so both functions must list the left and
        // right thigh in the same order.
        const auto a = piecesOf(alive, m), d = piecesOf(dead, m);
        ASSERT_EQ(a.size(), d.size()) << static_cast<int>(m);
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_LT(glm::length(origin(a[i]->world) - origin(d[i]->world)), 0.06f) << static_cast<int>(m);
    }
}

} // namespace
} // namespace game
