// The OpenGL renderer: the scene from the render model (lit primitives, particles, the weapon in view
// over a cleared depth buffer) and the 2D batch. Keeps to what GL 3.3 core and GLES 3.0 share. Every
// buffer is reused: after the first frames nothing here allocates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/game/backend.h"
#include "apps/game/figure_pose.h"
#include "apps/game/meshes.h"
#include "apps/game/models.h"
#include "apps/game/shaders.h"
#include "apps/game/ui_batch.h"
#include "platform/engine/math.h"

namespace engine {
class Engine;
}
namespace render {
class Camera;
class Figure;
class MeshRenderer;
}
namespace engine {
class SceneObject;
}

namespace game {

inline constexpr double kHitMarkerSeconds = 0.25; // how long a hit shows round the crosshair
inline constexpr double kDamageEdgeSeconds = 0.6; // how long the red edge of a hit taken lasts

// A MeshRenderer's material name as the mesh shader's surface pattern (0 = plain colour).
int materialIndex(std::string_view name);
// A MeshRenderer that belongs to the shared weapon-in-view rig (a child of "ViewModel").
bool isViewModelPart(const render::MeshRenderer& r);
struct MeshData;
void uploadMesh(const MeshData& data, unsigned& vao, unsigned& vbo, unsigned& ibo, int& count);

// Compiles and links one program under the given prefix; 0 with the log in error.
unsigned compileProgram(bool es, const ShaderPair& shader, std::string& error);

class Renderer {
public:
    engine::Vec3 lightDirection = glm::normalize(engine::Vec3{-0.4f, -1.0f, 0.55f}); // the sun travels
    float fogDensity = 0.004f;
    float weaponNearClip = 0.01f; // the weapon in view sits closer than the world's near plane
    bool highQuality = true;      // shadows and fog; low draws neither
    bool colourSafe = false;      // the player's palette: blue/orange instead of green/red for bars and arrows

    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs the GL context current. Sprites that do not fit the atlas are named in warnings.
    bool init(bool es, const FontAtlas& font, std::string& error, std::vector<std::string>* warnings = nullptr);

    // The 3D view of the main camera into the whole viewport (cleared to its background).
    void drawScene(engine::Engine& e, Size viewport);
    // Health bars and off-screen indicators, in screen pixels (drawn under the UI).
    void addSceneOverlays(engine::Engine& e, Size viewport, UiBatch& batch);
    // The player's feedback: the hit marker and the red edge of damage taken.
    void addFeedback(engine::Engine& e, const render::Camera& camera, engine::Vec2 size, float k, UiBatch& batch);
    void drawBatch(const UiBatch& batch, Size viewport);
    // Every content sprite, baked at init; hand it to the batch so images draw their pictures.
    const SpriteAtlas& sprites() const { return sprites_; }
    // Bakes the sprite atlas again when sprites were added since (pictures downloaded in play); call
    // before building the frame's UI batch, whose coordinates come from the atlas.
    void refreshSprites();
    // Where the camera projects every figure, as JSON for checks of a screenshot: {"width", "height",
    // "figures": [{"box": [x0, y0, x1, y1] (pixels from the top-left), "ragdoll"}]}; figures behind
    // the camera are left out.
    std::string figureBoxesJson(engine::Engine& e) const;
    // The back buffer as RGBA rows from the top, alpha 255; call before the swap.
    void readPixels(Size viewport, std::vector<uint8_t>& rgba);

private:
    struct Mesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int count = 0;
    };
    struct ParticleVertex {
        float x, y, z;
        float cx, cy;
        float r, g, b, a;
    };
    void drawMesh(const render::MeshRenderer& r, const engine::Mat4& viewProjection);
    void drawPiece(const Mesh& mesh, const engine::Mat4& model, const engine::Color& colour, const engine::Mat4& viewProjection,
                   int material = 0);
    void poseFigure(engine::Engine& e, render::Figure& f); // into pieces_
    void addFigure(const render::Figure& f);               // pieces_ into the figure batch
    void buildFigures(engine::Engine& e);                  // every figure of the frame, in one buffer
    void drawFigures(const engine::Mat4& viewProjection);
    void drawViewModel(engine::Engine& e, const render::Camera& camera, const engine::Mat4& viewProjection);
    void drawSky(const render::Camera& camera, const engine::Mat4& turnProjection);
    bool hiddenByFigure(const render::MeshRenderer& r) const;
    // A gun lying to be picked up shows the model of the weapon it gives; true when r was drawn so.
    bool drawPickup(const render::MeshRenderer& r, const engine::Mat4& viewProjection);
    // Tracers and impacts (sparks and dust on hard surfaces, a red puff on soldiers) into particles_.
    void addShotEffects(engine::Engine& e, const render::Camera& camera);
    void addQuad(engine::Vec3 centre, engine::Vec3 rx, engine::Vec3 uy, const engine::Color& c);
    const engine::SceneObject* viewModel_ = nullptr; // the weapon-in-view rig of this frame

    // The weapon in view's motion between frames.
    struct ViewMotion {
        int model = -1;
        double switchedAt = -10, thrownAt = -10;
        int rounds = -1;
        float kick = 0, reload = 0;
        bool raised = false;
    } view_;

    bool es_ = false;
    unsigned meshProgram_ = 0, particleProgram_ = 0, uiProgram_ = 0;
    Mesh meshes_[6];
    Mesh models_[kModelCount];
    unsigned skyProgram_ = 0, skyVao_ = 0;
    unsigned shadowProgram_ = 0, shadowFbo_ = 0, shadowTexture_ = 0;
    int uShadowMvp_ = -1, uShadowMatrix_ = -1, uShadowMap_ = -1, uSurfaces_ = -1;
    unsigned surfaces_ = 0; // the painted surface patterns, a texture array
    static constexpr int kShadowSize = 1024;
    void drawShadows(engine::Engine& e, const render::Camera& camera, engine::Mat4& shadowMatrix);
    int uSkyInv_ = -1, uSkySun_ = -1, uSkyHorizon_ = -1, uMaterial_ = -1;
    std::vector<const engine::SceneObject*> figureObjects_;
    FigurePieces pieces_;
    // Every figure of a frame, posed on the CPU into one buffer: one draw for them all.
    std::vector<MeshData> modelData_;
    std::vector<MeshVertex> figureVertices_;
    std::vector<uint32_t> figureIndices_;
    unsigned figureVao_ = 0, figureVbo_ = 0, figureIbo_ = 0;
    std::size_t figureVertexCapacity_ = 0, figureIndexCapacity_ = 0;
    unsigned particleVao_ = 0, particleVbo_ = 0;
    std::size_t particleCapacity_ = 0;
    unsigned uiVao_ = 0, uiVbo_ = 0, atlas_ = 0, spriteTexture_ = 0;
    SpriteAtlas sprites_;
    uint64_t spriteRevision_ = 0; // the sprite library's revision the atlas was baked from
    void uploadSprites();
    std::size_t uiCapacity_ = 0;
    // Uniform locations.
    int uMvp_ = -1, uModel_ = -1, uNormal_ = -1, uColor_ = -1, uLight_ = -1, uEye_ = -1, uFog_ = -1, uFogD_ = -1;
    int uPartVp_ = -1, uScreen_ = -1, uAtlas_ = -1, uSprites_ = -1;
    engine::Vec3 eye_{0, 0, 0};
    std::vector<const render::MeshRenderer*> weapon_, blended_;
    std::vector<std::pair<float, const render::MeshRenderer*>> sorted_;
    std::vector<ParticleVertex> particles_;
    std::vector<uint8_t> row_;
};

} // namespace game
