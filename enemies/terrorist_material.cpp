/*
 * Writes one material name to each renderer in a list, skipping empty references, and registers
 * the list and that operation under their names.
 */
#include "enemies/terrorist_material.h"

#include "platform/engine/registry.h"
#include "platform/render/mesh_renderer.h"

void terroristMaterial::MaterialChange(std::string material) {
    for (const auto& r : AllMat)
        if (r) r->material = material;
}

void registerTerroristMaterial() {
    engine::registerType<terroristMaterial>("terroristMaterial")
        .field("AllMat", &terroristMaterial::AllMat)
        .op("MaterialChange", &terroristMaterial::MaterialChange);
}
