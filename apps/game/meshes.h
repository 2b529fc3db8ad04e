// The primitive shapes, built once at start: unit-sized like the content expects (box 1×1×1, sphere
// of diameter 1, capsule and cylinder 2 tall and 1 wide along Y, plane 10×10 facing +Y, quad 1×1
// facing -Z), as indexed triangle lists with normals.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/mesh_renderer.h"

namespace game {

struct MeshVertex {
    float position[3];
    float normal[3];
    float shade[3] = {1, 1, 1}; // multiplies the draw's colour: white for plain shapes, colours for models
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
};

MeshData buildMesh(render::Shape shape);

} // namespace game
