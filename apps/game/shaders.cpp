#include "apps/game/shaders.h"

namespace game {

std::string withPrefix(bool es, std::string_view body) {
    std::string s = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    s += body;
    return s;
}

// Lit per vertex: llvmpipe is fill-bound, and the primitives' flat faces gain little from per-pixel light.
// The surface patterns (uMaterial) are computed per pixel from the world position, so no texture is
// fetched: 0 plain, 1 concrete, 2 brick, 3 corrugated metal, 4 sand, 5 wood planks, 6 painted steel.
const ShaderPair kMeshShader{"mesh",
                             R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aShade;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uColor;
uniform vec3 uLightDir;   // direction the light travels, unit
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 vColor;
out vec3 vWorld;
out vec3 vNormal;
out float vFog;
void main() {
    vec3 world = (uModel * vec4(aPosition, 1.0)).xyz;
    vec3 n = normalize(uNormalMatrix * aNormal);
    vec3 toEye = normalize(uEye - world);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    vec3 ambient = mix(vec3(0.22, 0.20, 0.18), vec3(0.42, 0.46, 0.55), sky);
    vec3 h = normalize(toEye - uLightDir);
    float shine = pow(max(dot(n, h), 0.0), 24.0) * 0.15;
    vec3 c = uColor.rgb * aShade * (ambient + diffuse * vec3(0.95, 0.90, 0.80)) + vec3(shine);
    vFog = clamp(1.0 - exp(-uFogDensity * length(uEye - world)), 0.0, 1.0);
    vColor = vec4(c, uColor.a);
    vWorld = world;
    vNormal = n;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)",
                             R"(
in vec4 vColor;
in vec3 vWorld;
in vec3 vNormal;
in float vFog;
uniform int uMaterial;
uniform vec3 uFogColor;
out vec4 fragColor;
float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}
float pattern(vec2 uv, vec3 n) {
    if (uMaterial == 1) { // concrete: soft blotches, fine grit and poured seams
        float seam = step(0.985, fract(uv.y / 1.5)) + step(0.99, fract(uv.x / 3.0));
        return 0.82 + 0.14 * noise(uv * 1.7) + 0.08 * hash(floor(uv * 40.0)) - 0.2 * min(seam, 1.0);
    }
    if (uMaterial == 2) { // brick: staggered rows, mortar between
        vec2 b = vec2(uv.x / 0.5, uv.y / 0.22);
        b.x += 0.5 * mod(floor(b.y), 2.0);
        vec2 f = fract(b);
        float mortar = step(f.x, 0.06) + step(f.y, 0.1);
        float tone = 0.8 + 0.25 * hash(floor(b)) + 0.06 * noise(uv * 9.0);
        return mortar > 0.0 ? 1.35 : tone;
    }
    if (uMaterial == 3) { // corrugated metal: ribs across the face, a little rust
        float rib = 0.85 + 0.15 * sin(uv.x * 31.4);
        return rib * (0.9 + 0.12 * noise(uv * 3.0));
    }
    if (uMaterial == 4) { // sand: grains and wind ripples
        return 0.9 + 0.06 * sin(uv.x * 5.0 + 2.0 * noise(uv * 0.8)) + 0.1 * hash(floor(uv * 60.0)) + 0.06 * noise(uv * 0.5);
    }
    if (uMaterial == 5) { // wood planks: boards with gaps and grain
        float board = fract(uv.y / 0.2);
        float gap = step(board, 0.06);
        float grain = 0.85 + 0.1 * sin(uv.x * 40.0 + 6.0 * noise(uv * vec2(1.0, 12.0))) + 0.15 * hash(vec2(floor(uv.y / 0.2), 1.0));
        return gap > 0.0 ? 0.45 : grain;
    }
    if (uMaterial == 6) { // painted steel: bands and worn spots
        return (0.9 + 0.1 * step(0.9, fract(uv.y / 0.33))) * (0.92 + 0.1 * noise(uv * 6.0));
    }
    return 1.0;
}
void main() {
    vec3 c = vColor.rgb;
    if (uMaterial != 0) {
        vec3 a = abs(vNormal);
        vec2 uv = a.y > a.x && a.y > a.z ? vWorld.xz : (a.x > a.z ? vWorld.zy : vWorld.xy);
        c *= pattern(uv, vNormal);
    }
    fragColor = vec4(mix(c, uFogColor, vFog), vColor.a);
}
)"};

// The sky: one triangle over the screen at the far plane, coloured by the view ray's height with a sun.
const ShaderPair kSkyShader{"sky",
                            R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)",
                            R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uSunDir;   // towards the sun, unit
uniform vec3 uHorizon;  // the camera's background colour: the haze at the horizon
out vec4 fragColor;
void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec4 near = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
    vec3 d = normalize(far.xyz / far.w - near.xyz / near.w);
    float up = clamp(d.y, -1.0, 1.0);
    vec3 zenith = uHorizon * vec3(0.55, 0.68, 0.95);
    // Below the horizon the haze is the background colour itself: the ground hides it anyway.
    vec3 c = mix(uHorizon, zenith, smoothstep(0.0, 0.6, up));
    float sun = max(dot(d, uSunDir), 0.0) * step(0.0, up);
    c += vec3(1.0, 0.9, 0.7) * (pow(sun, 400.0) * 1.5 + pow(sun, 12.0) * 0.15);
    fragColor = vec4(c, 1.0);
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
