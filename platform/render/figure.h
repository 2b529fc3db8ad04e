// Figure: the renderer draws its object as a jointed human figure instead of the primitive shapes of
// its parts. On a living character (the object that has the Animator) the client poses a skeleton from
// the animator's parameters and states and from how fast the object moves, and puts the hands on the
// object's "Gun" child; on a ragdoll (`ragdoll`) each rigid part (Hips, mixamorig:Spine, Head, ArmL,
// ArmR, ThighL, ThighR, ShinL, ShinR) is drawn with the same piece of the figure. The primitives under
// the parts stay in the game (hit zones, body meshes); only their drawing is replaced. Nothing here
// changes what the game decides.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace render {

enum class Headwear { Helmet, Cap, Balaclava, Bare };

class Figure : public engine::Component {
public:
    engine::Color uniform{0.36f, 0.42f, 0.23f, 1};  // jacket and sleeves
    engine::Color trousers{0.24f, 0.29f, 0.17f, 1}; // legs
    engine::Color vest{0.20f, 0.23f, 0.15f, 1};     // the vest over the chest
    engine::Color skin{0.78f, 0.61f, 0.48f, 1};     // face and hands
    engine::Color boots{0.16f, 0.16f, 0.14f, 1};
    engine::Color headgear{0.18f, 0.23f, 0.13f, 1}; // helmet, cap or balaclava
    Headwear headwear = Headwear::Helmet;
    bool ragdoll = false; // the parts are rigid bodies: draw each where physics put it
    std::string gun = "Gun"; // the child path of the gun the hands hold ("" = none)

    // Kept by the client between frames (never read by the game).
    struct Motion {
        engine::Vec3 lastPosition{0, 0, 0};
        float phase = 0;       // walk cycle, radians
        float speed = 0;       // smoothed ground speed, units per second
        bool started = false;
    } motion;

    void prepare() override; // its place in the render world, ahead of its waking in play
    void onEnable() override;
    void onDisable() override;
};

} // namespace render
