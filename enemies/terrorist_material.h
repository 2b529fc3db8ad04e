// terroristMaterial: on the dead-body template; gives every listed renderer the live terrorist's material.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace render {
class MeshRenderer;
}

class terroristMaterial : public engine::Component {
public:
    std::vector<engine::Ref<render::MeshRenderer>> AllMat; // take the material

    void MaterialChange(std::string material);
};

void registerTerroristMaterial();
