// The client's GLSL, written once for both OpenGL 3.3 core and OpenGL ES 3.0 / WebGL 2: only the
// prefix differs. Every program is compiled under both prefixes in the unit test.
#pragma once

#include <string>
#include <string_view>

namespace game {

struct ShaderPair {
    std::string_view name;
    std::string_view vertex;
    std::string_view fragment;
};

extern const ShaderPair kMeshShader;     // lit primitives
extern const ShaderPair kMeshShadowedShader; // the same with the sun's shadows
extern const ShaderPair kParticleShader; // soft billboards
extern const ShaderPair kSkyShader;     // the sky behind the world
extern const ShaderPair kShadowShader;  // depth from the sun
extern const ShaderPair kUiShader;       // the 2D layer: coverage from the font atlas, or sprite colours

inline constexpr ShaderPair const* kAllShaders[] = {&kMeshShader, &kMeshShadowedShader, &kParticleShader, &kSkyShader, &kShadowShader, &kUiShader};

// "#version 330 core" or "#version 300 es" with default precisions, then the body.
std::string withPrefix(bool es, std::string_view body);

} // namespace game
