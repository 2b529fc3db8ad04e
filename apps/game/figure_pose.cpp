/*
 * Builds a figure as a flat list of model pieces, each with a world matrix and a colour, either
 * from animation input or from the rigid parts of a ragdoll. poseFigure works down the body in the
 * root's frame: pelvis, then spine and head, then legs and arms hung from those points. For each
 * limb it picks a target for the ankle or hand, lets bendJoint place the knee or elbow, and turns
 * the two segments into matrices with limbFrame. The root matrix is multiplied in only as a piece
 * is added. ragdollFigure skips the solving and shifts pieces along parts that are already in
 * world space.
 */
#include "apps/game/figure_pose.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace game {

using engine::Mat4;
using engine::Vec3;
using S = FigureSizes;

namespace {

constexpr float kPi = 3.14159265358979f;

// A limb's frame: origin at the upper joint, -Y towards the lower one, X as close to `side` as it goes.
Mat4 limbFrame(Vec3 from, Vec3 to, Vec3 side) {
    Vec3 y = from - to;
    const float len = glm::length(y);
    // Joints that coincide give no direction, so the limb stands upright instead of dividing by
    // zero.
    y = len > 1e-5f ? y / len : Vec3{0, 1, 0};
    Vec3 x = side - y * glm::dot(side, y);
    // When `side` runs along the limb, nothing is left after the projection, and normalising it
    // would give NaN; a perpendicular of the limb takes its place.
    if (glm::length(x) < 1e-4f) x = glm::cross(y, Vec3{0, 0, 1});
    x = glm::normalize(x);
    // X cross Y keeps the frame right-handed, so the piece is rotated and never mirrored.
    const Vec3 z = glm::cross(x, y);
    return Mat4(glm::vec4(x, 0), glm::vec4(y, 0), glm::vec4(z, 0), glm::vec4(from, 1));
}

Mat4 at(Vec3 p, const glm::mat3& r) {
    Mat4 m(r);
    m[3] = glm::vec4(p, 1);
    return m;
}

glm::mat3 rotX(float a) { return glm::mat3(glm::rotate(Mat4(1), a, Vec3{1, 0, 0})); }
glm::mat3 rotY(float a) { return glm::mat3(glm::rotate(Mat4(1), a, Vec3{0, 1, 0})); }
glm::mat3 rotZ(float a) { return glm::mat3(glm::rotate(Mat4(1), a, Vec3{0, 0, 1})); }

void headPieces(const Mat4& head, render::Headwear headwear, FigurePieces& out) {
    switch (headwear) {
    // The balaclava model stands in for the whole head, so no Head piece goes under it; the helmet
    // and the cap are added over one.
    case render::Headwear::Balaclava: out.add(Model::Balaclava, head, FigureColour::Headgear); return;
    case render::Headwear::Helmet:
        out.add(Model::Head, head, FigureColour::Skin);
        out.add(Model::Helmet, head, FigureColour::Headgear);
        return;
    case render::Headwear::Cap:
        out.add(Model::Head, head, FigureColour::Skin);
        out.add(Model::Cap, head, FigureColour::Headgear);
        return;
    case render::Headwear::Bare: out.add(Model::Head, head, FigureColour::Skin); return;
    }
}

} // namespace

Vec3 bendJoint(Vec3 root, Vec3 target, float a, float b, Vec3 pole) {
    Vec3 d = target - root;
    float len = glm::length(d);
    // With the target on the root there is no line to bend from, so the joint goes `a` along the
    // pole. The pole must not be zero.
    if (len < 1e-5f) return root + glm::normalize(pole) * a;
    const Vec3 dir = d / len;
    // Keeps the triangle solvable: with both bones 0.5 long the distance stays between 0.001 and
    // 0.9999. It also keeps the division below away from zero.
    len = std::clamp(len, std::abs(a - b) + 1e-3f, a + b - 1e-4f);
    // The law of cosines gives how far along the line and how far out towards the pole the joint sits.
    const float along = (a * a - b * b + len * len) / (2 * len);
    // For example, bones of 0.5 and 0.5 with the target 0.6 away give along = 0.36 / 1.2 = 0.3 and
    // out = 0.4. The max stops rounding from putting a negative number under the root.
    const float out = std::sqrt(std::max(a * a - along * along, 0.0f));
    // Only the part of the pole at right angles to the line counts, so `out` does not change the
    // distance along it.
    Vec3 p = pole - dir * glm::dot(pole, dir);
    if (glm::length(p) < 1e-5f) p = glm::cross(dir, Vec3{1, 0, 0});
    p = glm::normalize(p);
    return root + dir * along + p * out;
}

// The first offset is the right hand, the second the left. The default also answers for models
// that are no weapon, since poseFigure asks before it looks at hasGun.
Grip gripOf(Model weapon) {
    switch (weapon) {
    case Model::Pistol:
    case Model::Revolver: return {{0, -0.05f, -0.06f}, {-0.03f, -0.07f, -0.05f}};
    case Model::Mp5: return {{0, -0.06f, -0.08f}, {0, -0.03f, 0.13f}};
    case Model::Shotgun: return {{0, -0.05f, -0.13f}, {0, -0.03f, 0.2f}};
    case Model::Sniper: return {{0, -0.05f, -0.12f}, {0, -0.04f, 0.16f}};
    case Model::M4:
    case Model::Ak47:
    default: return {{0, -0.06f, -0.07f}, {0, -0.02f, 0.24f}};
    }
}

void poseFigure(const PoseInput& in, render::Headwear headwear, FigurePieces& out) {
    // The list is refilled from the start on each call. A full figure adds at most 17 pieces,
    // within the 20 that FigurePieces holds; add() drops more without a word.
    out.count = 0;
    // The speed becomes two blend weights: `moving` is full from 1.2 units per second, and `run`
    // grows between 2 and 3. At 2.5 they are 1 and 0.5.
    const float moving = std::clamp(in.speed / 1.2f, 0.0f, 1.0f);
    const float run = std::clamp((in.speed - 2.0f) / 1.0f, 0.0f, 1.0f);
    // Fractional states blend: 3.5 means fully aimed and half crouched, while anything up to 2
    // gives neither.
    const float crouch = std::clamp(in.stateId - 3.0f, 0.0f, 1.0f);
    const float aim = std::clamp(in.stateId - 2.0f, 0.0f, 1.0f);
    // Hit reactions: a jolt that rises and settles within the clip.
    const float jolt = in.hit ? std::sin(kPi * std::clamp(in.hitTime, 0.0f, 1.0f)) : 0.0f;
    const float c = std::cos(in.phase), s = std::sin(in.phase);

    // Pelvis and spine.
    float drop = 0.36f * crouch + 0.035f * moving * std::abs(c) + 0.05f * run;
    if (in.hit == 3) drop += 0.06f * jolt;
    const Vec3 pelvis{0, S::pelvisHeight - drop, 0};
    float lean = 0.05f + 0.12f * run + 0.05f * aim + 0.12f * crouch;
    float side = 0, twist = 0.12f * aim * (1 - crouch);
    if (in.hit == 1) lean -= 0.2f * jolt; // small enough that the head stays in its zone
    if (in.hit == 2) {
        side += 0.2f * jolt;
        twist += 0.4f * jolt;
    }
    if (in.hit == 3) lean += 0.16f * jolt;
    const glm::mat3 hipTurn = rotY(-0.08f * s * moving * (1 - crouch));
    // Applied to a vector, the lean comes first, then the sideways tilt, then the twist. A
    // positive lean tips the chest towards +Z, the way ahead.
    const glm::mat3 spine = rotY(twist) * rotZ(side) * rotX(lean);
    out.add(Model::Pelvis, in.root * at(pelvis, hipTurn), FigureColour::Trousers);
    const Vec3 chest = pelvis + spine * Vec3{0, S::chestAbovePelvis, 0};
    out.add(Model::Chest, in.root * at(chest, spine), FigureColour::Uniform);
    out.add(Model::Vest, in.root * at(chest, spine), FigureColour::Vest);
    // Takes back four fifths of the lean and the twist, so the head stays nearly level and facing
    // ahead while the chest bends.
    const glm::mat3 headTurn = spine * rotX(-lean * 0.8f) * rotY(-twist * 0.8f);
    headPieces(in.root * at(chest + spine * Vec3{0, S::headAboveChest, 0}, headTurn), headwear, out);

    // Legs: each foot has a target on the ground (or raised in the swing) and the knee bends forward.
    const float stride = (0.2f + 0.14f * run) * moving;
    const float lift = (0.07f + 0.07f * run) * moving;
    for (int k = 0; k < 2; ++k) {
        const float sign = k == 0 ? -1.0f : 1.0f; // left, right
        // The feet run half a cycle apart.
        const float ph = k == 0 ? 0.0f : kPi;
        const float fs = std::sin(in.phase + ph), fc = std::cos(in.phase + ph);
        const Vec3 hip = pelvis + hipTurn * Vec3{sign * S::hipWide, -S::hipBelowPelvis, 0};
        // The foot is forward by the sine and raised only while the cosine is positive, which is
        // just when the sine grows: it lifts on its way forward and stays on the ground on its way
        // back. At full run the stride is 0.34 and the lift 0.14.
        Vec3 ankle{sign * (S::hipWide + 0.02f), S::ankleHeight + std::max(0.0f, fc) * lift, fs * stride};
        // Crouched: the left foot forward, the right knee near the ground behind.
        ankle.z = glm::mix(ankle.z, k == 0 ? 0.3f : -0.28f, crouch);
        ankle.y = glm::mix(ankle.y, S::ankleHeight, crouch);
        const Vec3 knee = bendJoint(hip, ankle, S::thigh, S::shin, Vec3{0, 0, 1});
        const Vec3 sideAxis{1, 0, 0};
        out.add(Model::Thigh, in.root * limbFrame(hip, knee, sideAxis), FigureColour::Trousers);
        out.add(Model::Shin, in.root * limbFrame(knee, ankle, sideAxis), FigureColour::Trousers);
        // A positive angle tips the boot's +Z end down. The right boot rolls by 0.9 when fully
        // crouched, because that foot is behind; in the swing the tilt is strongest while the foot
        // is still behind the body.
        const float toe = (k == 1 ? 0.9f * crouch : 0.0f) + 0.3f * std::max(0.0f, fc) * moving * (fs < 0 ? 1.0f : 0.2f);
        out.add(Model::Boot, in.root * at(ankle, rotX(toe)), FigureColour::Boots);
    }

    // Arms: on the gun when there is one (the left hand drops to the magazine while reloading), else
    // swinging with the stride.
    const Grip grip = gripOf(in.gunModel);
    for (int k = 0; k < 2; ++k) {
        const float sign = k == 0 ? -1.0f : 1.0f;
        const Vec3 shoulder = chest + spine * Vec3{sign * S::shoulderWide, S::shoulderAboveChest, 0};
        Vec3 hand;
        if (in.hasGun) {
            const Vec3 g = k == 0 ? grip.left : grip.right;
            hand = Vec3(in.gun * glm::vec4(g + Vec3{0, 0.04f, 0}, 1));
            // This replaces the support grip but stays in the gun's frame, so the hand follows the
            // gun through the reload.
            if (k == 0 && in.reloading) hand = Vec3(in.gun * glm::vec4(0, -0.16f, 0.05f, 1));
        } else {
            const float swing = (k == 0 ? s : -s) * 0.22f * moving;
            // Slightly less than the full arm length, so a hanging arm keeps a small bend at the
            // elbow.
            hand = shoulder + Vec3{sign * 0.05f, -(S::upperArm + S::forearm) * 0.97f, swing};
        }
        // The elbow points outwards, down and a little back.
        const Vec3 elbow = bendJoint(shoulder, hand, S::upperArm, S::forearm, Vec3{sign * 0.7f, -1.0f, -0.3f});
        const Vec3 sideAxis = spine * Vec3{1, 0, 0};
        out.add(Model::UpperArm, in.root * limbFrame(shoulder, elbow, sideAxis), FigureColour::Uniform);
        const Mat4 fore = limbFrame(elbow, hand, sideAxis);
        out.add(Model::Forearm, in.root * fore, FigureColour::Uniform);
        // The hand takes the forearm's direction but sits on the target itself, so it stays there
        // even when the arm is too short to reach.
        Mat4 wrist = fore;
        wrist[3] = glm::vec4(hand, 1);
        out.add(Model::Hand, in.root * wrist, FigureColour::Skin);
    }
}

void ragdollFigure(const RagdollParts& p, render::Headwear headwear, FigurePieces& out) {
    out.count = 0;
    // Moves a piece along the part's own Y axis, so the offset turns with the part.
    auto up = [](const Mat4& m, float y) { return m * glm::translate(Mat4(1), Vec3{0, y, 0}); };
    if (p.hips) out.add(Model::Pelvis, *p.hips, FigureColour::Trousers);
    if (p.spine) {
        out.add(Model::Chest, *p.spine, FigureColour::Uniform);
        out.add(Model::Vest, *p.spine, FigureColour::Vest);
    }
    if (p.head) headPieces(*p.head, headwear, out);
    // Each arm part is centred between the shoulder (its joint, above) and the wrist.
    const float armHalf = (S::upperArm + S::forearm) * 0.5f + 0.015f;
    for (int k = 0; k < 2; ++k) {
        // Each missing part only leaves out its own pieces; the rest of the figure is still built.
        if (const Mat4* a = p.arm[k]) {
            out.add(Model::UpperArm, up(*a, armHalf), FigureColour::Uniform);
            // One rigid arm carries three pieces, each a segment lower. With segments of 0.3 and
            // 0.26, armHalf is 0.295, so they start at 0.295, -0.005 and -0.265.
            out.add(Model::Forearm, up(*a, armHalf - S::upperArm), FigureColour::Uniform);
            out.add(Model::Hand, up(*a, armHalf - S::upperArm - S::forearm), FigureColour::Skin);
        }
        if (const Mat4* t = p.thigh[k]) out.add(Model::Thigh, up(*t, S::thigh * 0.5f - 0.01f), FigureColour::Trousers);
        if (const Mat4* sh = p.shin[k]) {
            out.add(Model::Shin, up(*sh, 0.19f), FigureColour::Trousers);
            out.add(Model::Boot, up(*sh, 0.19f - S::shin), FigureColour::Boots);
        }
    }
}

} // namespace game
