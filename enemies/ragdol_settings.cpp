/*
 * Only registers the component and its bodyMesh reference; there is no behaviour here.
 */
#include "enemies/ragdol_settings.h"

#include "platform/engine/registry.h"
#include "platform/render/mesh_renderer.h"

void registerRagdolSettings() {
    engine::registerType<RagdolSettings>("RagdolSettings").field("bodyMesh", &RagdolSettings::bodyMesh);
}
