// The human figure's pose: where each piece of it goes, from what the character is doing (animator
// state, ground speed, the gun's place) or from the rigid parts of its ragdoll. Pure math on fixed
// arrays, so it allocates nothing and tests check it without a GL context.
#pragma once

#include <array>

#include "apps/game/models.h"
#include "platform/engine/math.h"
#include "platform/render/figure.h"

namespace game {

enum class FigureColour { Uniform, Trousers, Vest, Skin, Boots, Headgear };

struct FigurePiece {
    Model model = Model::Pelvis;
    engine::Mat4 world{1.0f};
    FigureColour colour = FigureColour::Uniform;
};

struct FigurePieces {
    std::array<FigurePiece, 20> pieces;
    int count = 0;
    void add(Model m, const engine::Mat4& w, FigureColour c) {
        if (count < static_cast<int>(pieces.size())) pieces[static_cast<std::size_t>(count++)] = {m, w, c};
    }
};

// What the animator and the movement say, blended by the caller's values (all in the root's frame).
struct PoseInput {
    engine::Mat4 root{1.0f};      // the character's transform without scale: feet at the origin, +Z ahead
    float stateId = 0;            // the animator's State_ID: 0 idle, 2 moving, 3 firing, 4 crouched firing
    bool alerted = false;
    int hit = 0;                  // 1..3 while a hit reaction plays
    float hitTime = 0;            // 0..1 through it
    float speed = 0;              // ground speed, units per second
    float phase = 0;              // walk cycle, radians
    bool reloading = false;
    bool hasGun = false;
    engine::Mat4 gun{1.0f};       // the gun's frame in the root's frame (no scale)
    Model gunModel = Model::Ak47;
};

// Where the hands hold a weapon, in its frame: the grip (right hand) and the support (left hand).
struct Grip {
    engine::Vec3 right, left;
};
Grip gripOf(Model weapon);

void poseFigure(const PoseInput& in, render::Headwear headwear, FigurePieces& out);

// The nine rigid parts of a ragdoll in world space (any may be missing: null).
struct RagdollParts {
    const engine::Mat4* hips = nullptr;
    const engine::Mat4* spine = nullptr;
    const engine::Mat4* head = nullptr;
    const engine::Mat4* arm[2] = {nullptr, nullptr};   // left, right
    const engine::Mat4* thigh[2] = {nullptr, nullptr};
    const engine::Mat4* shin[2] = {nullptr, nullptr};
};
void ragdollFigure(const RagdollParts& parts, render::Headwear headwear, FigurePieces& out);

// The lower joint of a two-bone chain from `root` towards `target` (lengths a, b), bending towards
// `pole`; a target out of reach straightens the chain towards it.
engine::Vec3 bendJoint(engine::Vec3 root, engine::Vec3 target, float a, float b, engine::Vec3 pole);

} // namespace game
