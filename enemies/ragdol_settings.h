// RagdolSettings: on the soldier's body template, the renderer that takes the soldier's random skin.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace render {
class MeshRenderer;
}

class RagdolSettings : public engine::Component {
public:
    engine::Ref<render::MeshRenderer> bodyMesh; // takes the selected texture
};

void registerRagdolSettings();
