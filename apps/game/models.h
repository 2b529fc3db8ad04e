// The figure's pieces and the hand-held models, built once at start from primitives in code (no model
// files): change a builder in models.cpp and the client has the new shape at its next start. Each model
// is an indexed triangle list whose vertex shades multiply the colour it is drawn with: the figure's
// pieces are white where the figure's own colour shows, the weapons carry their own colours (drawn in
// white).
//
// Frames. A limb piece starts at its upper joint at the origin and hangs down -Y (the joint below sits
// at -Y * its length); the pelvis, chest and head are centred on their origin. A weapon's origin is
// where the soldier's "Gun" object sits, +Z along the barrel, its muzzle at kMuzzle of it.
#pragma once

#include <array>
#include <string_view>

#include "apps/game/meshes.h"
#include "platform/engine/math.h"

namespace game {

enum class Model {
    // The figure.
    Pelvis, Chest, Vest, Head, Helmet, Cap, Balaclava, UpperArm, Forearm, Hand, Thigh, Shin, Boot,
    // In hand, on soldiers and lying on the ground.
    Pistol, Revolver, Mp5, Ak47, M4, Shotgun, Sniper, Knife, Grenade, Flashbang, Bomb,
    Count
};
inline constexpr int kModelCount = static_cast<int>(Model::Count);

// The figure's proportions (metres), shared by the pose and the ragdoll's pieces.
struct FigureSizes {
    static constexpr float upperArm = 0.28f, forearm = 0.25f, thigh = 0.44f, shin = 0.34f;
    static constexpr float pelvisHeight = 0.95f; // pelvis centre above the feet when standing
    static constexpr float hipBelowPelvis = 0.12f, hipWide = 0.11f;
    static constexpr float chestAbovePelvis = 0.36f, headAboveChest = 0.39f;
    static constexpr float shoulderAboveChest = 0.19f, shoulderWide = 0.21f;
    static constexpr float ankleHeight = 0.07f;
};

MeshData buildModel(Model model);

// "pistol", "ak47", ... (the names a MeshRenderer's material uses as "model:NAME"); false if unknown.
bool modelByName(std::string_view name, Model& out);
// Where the muzzle sits in a weapon's frame (zero for weapons without one).
engine::Vec3 muzzleOf(Model weapon);

} // namespace game
