// The hostage rescue of a level: the hostages sit tied up until an enemy's fire bottle flies in; the
// blazes then light one after another while the hostages struggle faster, and the hint and countdown
// appear. Shooting the pipe (once the bottle has flown) breaks it section by section, water and steam
// put the blazes out in reverse order, and the mission completes, or fails if the countdown ran out.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace engine {
class SceneObject;
}
namespace anim {
class Animator;
}
class GameController;

class HostageLevelController : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> fireObjs;          // blazes, lit in order, put out in reverse
    engine::Ref<engine::SceneObject> molotovObj;                     // the fire bottle (with a rigid body)
    std::vector<engine::Ref<engine::SceneObject>> breakablePipObjs;  // pipe sections that vanish when shot
    std::vector<engine::Ref<engine::SceneObject>> waterStreams;      // jet k of section k; entry 3 the main jet
    std::vector<engine::Ref<engine::SceneObject>> smokeObjs;         // steam k of section k
    std::vector<engine::Ref<anim::Animator>> hostages;          // hostage k sits by blaze k
    bool molotovFired = false;                                       // the bottle flew; the pipe can break
    int32_t countdownSeconds = 0; // this level's countdown; 0 keeps the scene timer's own totalTime

    static constexpr int kMainJet = 3; // the jet that runs whatever the number of sections

    void start() override;

    virtual void fireMolotove(); // throws the fire bottle and starts the fire
    engine::Routine fireHostages();
    engine::Routine breakThePipe();

    bool pipeBroken() const { return pipeBroken_; } // the rescue has started; the pipe breaks once

private:
    GameController* gameController(); // the level's, else the scene's

    bool pipeBroken_ = false;
};

void registerHostageLevelController();
