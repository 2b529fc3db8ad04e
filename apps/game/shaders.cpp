/*
 * Holds the GLSL bodies for the mesh, shadow, sky, particle and UI programs, each without a
 * #version line, which withPrefix puts in front for the target API. The mesh vertex stage keeps
 * sunlight apart from ambient light so that the fragment stage can dim the sun alone. The shadow
 * map that the shadowed mesh program samples holds depth as seen from the sun, which the shadow
 * program draws. The sky program reads no vertex attributes: gl_VertexID 0, 1 and 2 give the
 * corners (-1,-1), (3,-1) and (-1,3) at depth 1, so a depth test must let equal values pass
 * against a buffer cleared to 1.
 */
#include "apps/game/shaders.h"

namespace game {

// GLSL accepts only white space and comments before #version, so the prefix must come first and
// the body must not carry its own. GLSL ES has no default precision for fragment floats, shadow
// samplers or array samplers, so without those lines the mesh fragment stage fails to compile
// there.
std::string withPrefix(bool es, std::string_view body) {
    std::string s = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\nprecision highp sampler2DArray;\n" : "#version 330 core\n";
    s += body;
    return s;
}

// Lit per vertex: llvmpipe is fill-bound, and the primitives' flat faces gain little from per-pixel light.
// Per pixel there is one fetch of the surface pattern (layer uLayer of the painted array, 0 = white,
// mapped from the world position along the face's main axis) and, in the shadowed variant, one of the
// shadow map. llvmpipe runs both sides of a branch, so the variants are separate programs, not an if.
namespace {
// The 0.5 on vUv makes one tile span 2 world units, matching kSurfaceMetres, so change both
// together. With an upward normal, the point (3, 0, 5) gets uv (1.5, 2.5). vShadow takes xyz with
// no divide by w, so uShadowMatrix must be affine, as an orthographic light's is.
const std::string kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aShade;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uColor;
uniform vec3 uLightDir;   // direction the light travels, unit
uniform vec3 uEye;
uniform float uFogDensity;
uniform mat4 uShadowMatrix; // world to the shadow map's [0, 1] cube
out vec4 vColor;            // everything but the sunlight
out vec3 vSun;              // the sunlight, dimmed in shadow per pixel
out vec2 vUv;
out vec3 vShadow;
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
    vec3 albedo = uColor.rgb * aShade;
    vFog = clamp(1.0 - exp(-uFogDensity * length(uEye - world)), 0.0, 1.0);
    vColor = vec4(albedo * ambient, uColor.a);
    vSun = albedo * diffuse * vec3(0.95, 0.90, 0.80) + vec3(shine);
    vec3 a = abs(n);
    vUv = (a.y > a.x && a.y > a.z ? world.xz : (a.x > a.z ? world.zy : world.xy)) * 0.5;
    vShadow = (uShadowMatrix * vec4(world, 1.0)).xyz;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";
// The step products give 1 only where all three shadow coordinates lie between 0.001 and 0.999;
// elsewhere the surface counts as fully lit. Inside, full shadow still leaves 0.3 of the sunlight.
// Subtracting 0.0015 from the depth keeps a surface from shadowing itself. The 255/200 factor
// undoes the scale in byte() of surfaces.cpp, so a stored 200 multiplies the colour by exactly 1.
const std::string kMeshFragment = R"(
in vec4 vColor;
in vec3 vSun;
in vec2 vUv;
in vec3 vShadow;
in float vFog;
uniform float uLayer;
uniform vec3 uFogColor;
uniform sampler2DArray uSurfaces;
#ifdef SHADOWS
uniform sampler2DShadow uShadowMap;
#endif
out vec4 fragColor;
void main() {
    float lit = 1.0;
#ifdef SHADOWS
    vec3 inside = step(vec3(0.001), vShadow) * step(vShadow, vec3(0.999));
    float s = texture(uShadowMap, vec3(vShadow.xy, vShadow.z - 0.0015));
    lit = mix(1.0, mix(0.3, 1.0, s), inside.x * inside.y * inside.z);
#endif
    vec3 pattern = texture(uSurfaces, vec3(vUv, uLayer)).rgb * (255.0 / 200.0);
    vec3 c = (vColor.rgb + vSun * lit) * pattern;
    fragColor = vec4(mix(c, uFogColor, vFog), vColor.a);
}
)";
const std::string kShadowedVertex = "#define SHADOWS 1\n" + kMeshVertex;
// The define lands between the #version line and the body once withPrefix has run, and switches on
// the uShadowMap lookup.
const std::string kShadowedFragment = "#define SHADOWS 1\n" + kMeshFragment;
} // namespace
// ShaderPair holds only views, so these strings must live as long as the pairs and be defined
// above them, since initialisation follows the order in the file.
const ShaderPair kMeshShader{"mesh", kMeshVertex, kMeshFragment};
const ShaderPair kMeshShadowedShader{"mesh-shadowed", kShadowedVertex, kShadowedFragment};

// Depth only, from the sun: the shadow map.
const ShaderPair kShadowShader{"shadow",
                               R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uMvp;
void main() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)",
                               R"(
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0);
}
)"};

// The sky: one triangle over the screen at the far plane, coloured by the view ray's height with a sun.
const ShaderPair kSkyShader{"sky",
                            R"(
uniform mat4 uRay; // clip space to a world direction (the inverse of projection times the view's turn)
out vec3 vRay;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vec4 r = uRay * vec4(p, 1.0, 1.0);
    vRay = r.xyz * sign(r.w); // w is the same at every corner, so the ray interpolates linearly
    gl_Position = vec4(p, 1.0, 1.0);
}
)",
                            R"(
in vec3 vRay;
uniform vec3 uSunDir;   // towards the sun, unit
uniform vec3 uHorizon;  // the camera's background colour: the haze at the horizon
out vec4 fragColor;
void main() {
    vec3 d = normalize(vRay);
    float up = clamp(d.y, -1.0, 1.0);
    vec3 zenith = uHorizon * vec3(0.55, 0.68, 0.95);
    // Below the horizon the haze is the background colour itself: the ground hides it anyway.
    vec3 c = mix(uHorizon, zenith, smoothstep(0.0, 0.6, up));
    float sun = max(dot(d, uSunDir), 0.0) * step(0.0, up);
    c += vec3(1.0, 0.9, 0.7) * (pow(sun, 400.0) * 1.5 + pow(sun, 12.0) * 0.15);
    fragColor = vec4(c, 1.0);
}
)"};

// Positions go straight through uViewProjection, so they must already be in world space. Alpha
// falls as 1 - r²: 0.75 at r = 0.5 and 0 at r = 1, where the discard begins, so the disc has no
// visible rim.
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

// Pixel positions map to clip space with y = 0 at -1; on an 800 wide screen x = 400 gives 0.
// aSprite picks per vertex between tinted sprite colour and font coverage, which lets both kinds
// share a draw call.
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
