// The pulse of the selected-level marker: its image's opacity swings between 1 and 0.3 while it shows.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/routine.h"

class LevelBtnAnimationController : public engine::Component {
public:
    static constexpr float kLowAlpha = 0.3f;
    static constexpr float kHighAlpha = 1.0f;
    static constexpr float kAlphaPerSecond = 1.5f;

    void onEnable() override;

    engine::Routine pulse(); // runs until the object is deactivated
};

void registerLevelBtnAnimationController();
