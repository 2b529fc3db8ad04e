#include "apps/game/shaders.h"

namespace game {

std::string withPrefix(bool es, std::string_view body) {
    std::string s = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    s += body;
    return s;
}

// Lit per vertex: llvmpipe is fill-bound, and the primitives' flat faces gain little from per-pixel light.
const ShaderPair kMeshShader{"mesh",
                             R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uColor;
uniform vec3 uLightDir;   // direction the light travels, unit
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 vColor;
void main() {
    vec3 world = (uModel * vec4(aPosition, 1.0)).xyz;
    vec3 n = normalize(uNormalMatrix * aNormal);
    vec3 toEye = normalize(uEye - world);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    vec3 ambient = mix(vec3(0.22, 0.20, 0.18), vec3(0.42, 0.46, 0.55), sky);
    vec3 h = normalize(toEye - uLightDir);
    float shine = pow(max(dot(n, h), 0.0), 24.0) * 0.15;
    vec3 c = uColor.rgb * (ambient + diffuse * vec3(0.95, 0.90, 0.80)) + vec3(shine);
    float fog = clamp(1.0 - exp(-uFogDensity * length(uEye - world)), 0.0, 1.0);
    vColor = vec4(mix(c, uFogColor, fog), uColor.a);
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)",
                             R"(
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)"};

const ShaderPair kParticleShader{"particle",
                                 R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)",
                                 R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    if (r > 1.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - r * r));
}
)"};

const ShaderPair kUiShader{"ui",
                           R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSprite;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out float vSprite;
void main() {
    vUv = aUv;
    vColor = aColor;
    vSprite = aSprite;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)",
                           R"(
in vec2 vUv;
in vec4 vColor;
flat in float vSprite;
uniform sampler2D uAtlas;
uniform sampler2D uSprites;
out vec4 fragColor;
void main() {
    // Both sampled every time: texture() under a non-uniform branch has no defined derivatives.
    float coverage = texture(uAtlas, vUv).r;
    vec4 sprite = texture(uSprites, vUv);
    fragColor = vSprite > 0.5 ? vColor * sprite : vec4(vColor.rgb, vColor.a * coverage);
}
)"};

} // namespace game
