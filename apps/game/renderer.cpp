/*
 * Draws the game with OpenGL: the 3D scene, then the 2D overlays and interface as one batch of
 * triangles. Renderer::init compiles the shaders and creates the buffers and textures, and the
 * other drawing calls rely on it having succeeded with the GL context current. drawScene works in
 * a fixed order: sky, shadow map, opaque shapes, blended shapes, particles, and last the objects
 * under the camera with a cleared depth buffer. addSceneOverlays only appends triangles to a
 * UiBatch, which reach the screen when drawBatch is called. The passes share GL state, so each
 * sets the program, depth mask and viewport it needs or puts back what it changed.
 */
#include <epoxy/gl.h>

#include "apps/game/renderer.h"
#include "apps/game/surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/content/sprites.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/indicators/indicators.h"
#include "platform/render/camera.h"
#include "platform/render/figure.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/overlays.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_world.h"

namespace game {

using engine::Mat4;
using engine::Vec3;

namespace {

// Returns 0 with error set when the stage does not compile, after deleting the shader, so the
// caller has nothing to release. The log is cut at 2047 characters.
unsigned compileStage(GLenum type, const std::string& source, std::string& error) {
    const GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// addSceneOverlays picks from this table or the colour-blind one with the same index, style modulo
// 4, so both must keep four entries in matching order.
const engine::Color kIndicatorColours[] = {
    {1.0f, 0.25f, 0.2f, 0.9f}, {1.0f, 0.8f, 0.2f, 0.9f}, {0.3f, 0.8f, 1.0f, 0.9f}, {0.4f, 1.0f, 0.4f, 0.9f}};
// The same four for colour-blind players: vermilion, orange, sky blue and blue stay apart for every
// common kind of colour blindness.
const engine::Color kSafeIndicatorColours[] = {
    {0.84f, 0.37f, 0.0f, 0.9f}, {0.9f, 0.6f, 0.0f, 0.9f}, {0.34f, 0.71f, 0.91f, 0.9f}, {0.0f, 0.45f, 0.7f, 0.9f}};

// True for descendants of the camera object but not for the object itself. With no camera nothing
// counts as under it.
bool underCamera(const render::MeshRenderer& r, const engine::SceneObject* cameraObject) {
    return cameraObject && &r.object() != cameraObject && r.object().isChildOf(*cameraObject);
}

// The six planes of a view-projection (normals inwards), for culling by bounding spheres.
struct Frustum {
    glm::vec4 planes[6];
    // GLM stores columns, so the transpose makes t[i] the i-th row of the matrix. A point is
    // inside when -w <= x <= w in clip space; x >= -w becomes dot(row3 + row0, point) >= 0, which
    // is the left plane. The other planes follow the same way for right, bottom, top, near and
    // far, with depth running from -w to w.
    explicit Frustum(const Mat4& m) {
        const glm::mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        // Dividing all four components by the normal's length makes dot + w a distance in world
        // units, which sees() needs in order to compare it with a radius.
        for (glm::vec4& p : planes) p /= glm::length(Vec3(p));
    }
    // Rejects a sphere only when it lies wholly behind one plane: at distance -2, radius 1.5 is
    // culled and radius 2.5 is kept. A sphere near a corner may pass although it is out of view,
    // which costs a draw but never loses a shape.
    bool sees(Vec3 centre, float radius) const {
        for (const glm::vec4& p : planes)
            if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
        return true;
    }
};

// A sphere round a primitive or model at its world matrix, never smaller than the shape.
bool visible(const Frustum& f, const render::MeshRenderer& r, const Mat4& model) {
    const float extent = r.shape == render::Shape::Plane ? 7.1f : 1.0f; // capsule and cylinder reach 1 along Y
    // The first three columns carry the scale, and the root of their summed squares is at least
    // the stretch in every direction. A scale of (2, 1, 2) gives sqrt(4 + 1 + 4) = 3. A named
    // material adds 0.8 because a "model:" one is drawn at its own size and may reach beyond a
    // small scaled primitive.
    const float radius = extent * std::sqrt(glm::dot(Vec3(model[0]), Vec3(model[0])) + glm::dot(Vec3(model[1]), Vec3(model[1])) +
                                            glm::dot(Vec3(model[2]), Vec3(model[2]))) + (r.material.empty() ? 0.0f : 0.8f);
    return f.sees(Vec3(model[3]), radius);
}

} // namespace

// The position in the list is the number handed to the shader as uLayer, so reordering the names
// changes which surface each one shows. Empty and unknown names both give 0, which is why the
// search starts at 1.
int materialIndex(std::string_view name) {
    static constexpr std::string_view kNames[] = {"", "concrete", "brick", "metal", "sand", "wood", "steel"};
    for (int i = 1; i < 7; ++i)
        if (name == kNames[i]) return i;
    return 0;
}

// Creates one static mesh and returns its GL names through the references; count is the number of
// indices, as glDrawElements expects. The vertex array is left bound.
void uploadMesh(const MeshData& data, unsigned& vao, unsigned& vbo, unsigned& ibo, int& count) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    // The element buffer binding is stored in the bound vertex array, so this must follow
    // glBindVertexArray. Drawing then needs only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // Locations 0, 1 and 2 are position, normal and three floats starting at shade. The figure
    // batch in init repeats this layout so the mesh shader can draw both; change them together.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, shade)));
    count = static_cast<int>(data.indices.size());
}

// Returns a linked program, or 0 with error set. Every failing path deletes what was made before
// it, so a caller never has to clean up after a 0.
unsigned compileProgram(bool es, const ShaderPair& shader, std::string& error) {
    const GLuint vs = compileStage(GL_VERTEX_SHADER, withPrefix(es, shader.vertex), error);
    if (!vs) return 0;
    const GLuint fs = compileStage(GL_FRAGMENT_SHADER, withPrefix(es, shader.fragment), error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it when the program goes. Doing it here
    // covers both the successful and the failed link.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string(shader.name) + " program: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

Renderer::~Renderer() {
    // The mesh program is the first thing init creates, so without it there is nothing to release.
    // After a later failure some names may still be 0, which the glDelete calls ignore. The GL
    // context must still be current here.
    if (!meshProgram_) return;
    for (Mesh& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (Mesh& m : models_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &surfaces_);
    glDeleteTextures(1, &shadowTexture_);
    glDeleteProgram(shadowProgram_);
    glDeleteVertexArrays(1, &figureVao_);
    glDeleteBuffers(1, &figureVbo_);
    glDeleteBuffers(1, &figureIbo_);
    glDeleteProgram(skyProgram_);
    glDeleteVertexArrays(1, &particleVao_);
    glDeleteBuffers(1, &particleVbo_);
    glDeleteVertexArrays(1, &uiVao_);
    glDeleteBuffers(1, &uiVbo_);
    glDeleteTextures(1, &atlas_);
    glDeleteTextures(1, &spriteTexture_);
    glDeleteProgram(meshProgram_);
    glDeleteProgram(particleProgram_);
    glDeleteProgram(uiProgram_);
}

// Returns false with error set at the first failure and leaves the objects made so far to the
// destructor. Sprites that cannot be placed are not a failure: their messages go to warnings when
// the caller passes a list.
bool Renderer::init(bool es, const FontAtlas& font, std::string& error, std::vector<std::string>* warnings) {
    es_ = es;
    // highQuality must be set before init, because the choice between the shadowed and the plain
    // mesh shader is made once, here.
    meshProgram_ = compileProgram(es, highQuality ? kMeshShadowedShader : kMeshShader, error);
    // Each program is compiled only if the one before it succeeded, so error keeps the first
    // message and a single test of the last program covers all three.
    if (meshProgram_) particleProgram_ = compileProgram(es, kParticleShader, error);
    if (particleProgram_) uiProgram_ = compileProgram(es, kUiShader, error);
    if (!uiProgram_) return false;
    // A uniform that the chosen shader lacks gets location -1, and glUniform calls ignore -1. That
    // lets drawScene set the shadow and surface uniforms without asking which mesh shader is in
    // use.
    uMvp_ = glGetUniformLocation(meshProgram_, "uMvp");
    uModel_ = glGetUniformLocation(meshProgram_, "uModel");
    uNormal_ = glGetUniformLocation(meshProgram_, "uNormalMatrix");
    uColor_ = glGetUniformLocation(meshProgram_, "uColor");
    uLight_ = glGetUniformLocation(meshProgram_, "uLightDir");
    uEye_ = glGetUniformLocation(meshProgram_, "uEye");
    uFog_ = glGetUniformLocation(meshProgram_, "uFogColor");
    uFogD_ = glGetUniformLocation(meshProgram_, "uFogDensity");
    uPartVp_ = glGetUniformLocation(particleProgram_, "uViewProjection");
    uScreen_ = glGetUniformLocation(uiProgram_, "uScreen");
    uAtlas_ = glGetUniformLocation(uiProgram_, "uAtlas");
    uSprites_ = glGetUniformLocation(uiProgram_, "uSprites");

    // The value of render::Shape is the index into meshes_, so the enum's first six values must
    // stay 0 to 5. drawMesh and drawShadows clamp to the same range.
    for (int i = 0; i < 6; ++i) {
        Mesh& m = meshes_[i];
        uploadMesh(buildMesh(static_cast<render::Shape>(i)), m.vao, m.vbo, m.ibo, m.count);
    }
    // The CPU copies stay in modelData_ after the upload, at the index of their Model value;
    // clearing first keeps those positions right.
    modelData_.clear();
    for (int i = 0; i < kModelCount; ++i) {
        Mesh& m = models_[i];
        modelData_.push_back(buildModel(static_cast<Model>(i)));
        uploadMesh(modelData_.back(), m.vao, m.vbo, m.ibo, m.count);
    }
    // The figure batch: the same vertex layout, refilled every frame.
    glGenVertexArrays(1, &figureVao_);
    // No storage is allocated for these buffers yet. The element buffer stays attached to this
    // vertex array, so drawShadows can draw the figures by binding the array alone.
    glBindVertexArray(figureVao_);
    glGenBuffers(1, &figureVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, figureVbo_);
    glGenBuffers(1, &figureIbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, figureIbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, shade)));
    figureVertices_.reserve(64 * 1024);
    figureIndices_.reserve(128 * 1024);
    uMaterial_ = glGetUniformLocation(meshProgram_, "uLayer");
    uSurfaces_ = glGetUniformLocation(meshProgram_, "uSurfaces");
    {
        // The block limits the lifetime of the painted pixels: they are freed once GL has its own
        // copy.
        const std::vector<uint8_t> painted = paintSurfaces();
        glGenTextures(1, &surfaces_);
        glBindTexture(GL_TEXTURE_2D_ARRAY, surfaces_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, kSurfaceSize, kSurfaceSize, kSurfaceLayers, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, painted.data());
        // The mipmaps are required, not optional: with a mipmap filter and only level 0 present,
        // the texture would be incomplete and sample as black. LINEAR_MIPMAP_NEAREST then filters
        // within the single closest level.
        glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    skyProgram_ = compileProgram(es, kSkyShader, error);
    if (!skyProgram_) return false;
    uSkyInv_ = glGetUniformLocation(skyProgram_, "uRay");
    uSkySun_ = glGetUniformLocation(skyProgram_, "uSunDir");
    uSkyHorizon_ = glGetUniformLocation(skyProgram_, "uHorizon");
    // This vertex array has no attributes. Core OpenGL refuses to draw without one bound, even
    // when the shader reads no vertex data.
    glGenVertexArrays(1, &skyVao_);
    shadowProgram_ = compileProgram(es, kShadowShader, error);
    if (!shadowProgram_) return false;
    uShadowMvp_ = glGetUniformLocation(shadowProgram_, "uMvp");
    uShadowMatrix_ = glGetUniformLocation(meshProgram_, "uShadowMatrix");
    uShadowMap_ = glGetUniformLocation(meshProgram_, "uShadowMap");
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Comparison mode makes a shadow sampler return the result of a depth test instead of the
    // depth: lit when the reference depth is less than or equal to the stored one. Linear
    // filtering can then blend neighbouring results and soften the shadow edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // The framebuffer has only a depth attachment, so colour output and reading are switched off;
    // some GL versions would otherwise report it incomplete.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow map's framebuffer is incomplete";
        // The default framebuffer is bound again on this path too, so whatever the caller draws
        // next does not land in the shadow map.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenVertexArrays(1, &particleVao_);
    glBindVertexArray(particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    // Location 0 is the corner in world space, 1 its place in the quad from -1 to 1, and 2 the
    // colour. The order must match how drawScene fills ParticleVertex.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(offsetof(ParticleVertex, cx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(offsetof(ParticleVertex, r)));

    glGenVertexArrays(1, &uiVao_);
    glBindVertexArray(uiVao_);
    glGenBuffers(1, &uiVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, r)));
    // UI vertices carry a fourth attribute, a single float named sprite, beside position, texture
    // coordinates and colour. It is passed as a float, so the shader sees it interpolated unless
    // it is equal at all three corners.
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, sprite)));
    glBindVertexArray(0);

    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // The atlas has one byte per texel, so its rows need not start on GL's default 4-byte
    // boundary. A null pointer only reserves the storage, so the texture exists even when no font
    // is loaded.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, FontAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.loaded() ? font.pixels().data() : nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Built here and again only when sprites are added (pictures downloaded in play).
    std::vector<std::string> atlasErrors;
    sprites_.build(content::spriteDefs(), atlasErrors);
    // Remembered so that refreshSprites can tell whether the definitions have changed since this
    // build.
    spriteRevision_ = content::spriteDefs().revision();
    if (warnings) warnings->insert(warnings->end(), atlasErrors.begin(), atlasErrors.end());
    glGenTextures(1, &spriteTexture_);
    // uploadSprites leaves spriteTexture_ bound, and the filter and wrap calls below depend on
    // that.
    uploadSprites();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    weapon_.reserve(64);
    blended_.reserve(64);
    sorted_.reserve(64);
    // Six vertices make one particle, so this holds 1024 particles before the vector has to grow.
    particles_.reserve(6 * 1024);
    return true;
}

// Expects meshProgram_ to be in use with the light, eye and fog uniforms set. An unknown model
// name falls through to the object's primitive shape, drawn with surface 0 because materialIndex
// does not know the name either.
void Renderer::drawMesh(const render::MeshRenderer& r, const Mat4& viewProjection) {
    const Mat4 model = r.transform().localToWorld();
    // "model:NAME" draws that model in the object's frame at its own size; other names are surface patterns.
    if (r.material.size() > 6 && r.material.compare(0, 6, "model:") == 0) {
        Model m;
        if (modelByName(std::string_view(r.material).substr(6), m)) {
            Mat4 unscaled = model;
            // Scaling each axis column back to length 1 keeps rotation and drops size: a column
            // (0, 3, 0) becomes (0, 1, 0). Column 3, the position, is untouched. Of the object's
            // colour only the alpha reaches the model.
            for (int c = 0; c < 3; ++c) unscaled[c] = glm::vec4(glm::normalize(Vec3(model[c])), 0);
            drawPiece(models_[static_cast<int>(m)], unscaled, {1, 1, 1, r.color.a}, viewProjection);
            return;
        }
    }
    const int shape = std::clamp(static_cast<int>(r.shape), 0, 5);
    drawPiece(meshes_[shape], model, r.color, viewProjection, highQuality ? materialIndex(r.material) : 0);
}

void Renderer::drawPiece(const Mesh& mesh, const Mat4& model, const engine::Color& colour, const Mat4& viewProjection,
                         int material) {
    // The inverse transpose keeps normals perpendicular under uneven scale. With scale (2, 1, 1) a
    // normal (1, 1, 0) becomes (0.5, 1, 0), while the plain matrix would tilt it the wrong way to
    // (2, 1, 0).
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    const Mat4 mvp = viewProjection * model;
    glUniformMatrix4fv(uMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(uNormal_, 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4fv(uColor_, 1, glm::value_ptr(colour));
    glUniform1f(uMaterial_, static_cast<float>(material));
    glBindVertexArray(mesh.vao);
    // The index type must match the 16-bit indices from uploadMesh. The null pointer is an offset
    // of 0 into the vertex array's element buffer.
    glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_SHORT, nullptr);
}

// The sun's depth over the ground ahead of the camera: everything opaque that casts shadows, and the
// figures. shadowMatrix turns world points into the map's [0, 1] cube.
void Renderer::drawShadows(engine::Engine& e, const render::Camera& camera, Mat4& shadowMatrix) {
    const engine::Transform& t = camera.transform();
    Vec3 ahead = t.forward();
    ahead.y = 0;
    // Looking straight up or down leaves almost nothing after y is dropped, and normalising that
    // would divide by nearly zero, so +Z stands in.
    ahead = glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : Vec3{0, 0, 1};
    const float half = 24.0f;
    // The map spans 48 units and its centre lies 14.4 ahead, so along the view it covers about 9.6
    // units behind the camera and 38.4 in front, where shadows are seen.
    Vec3 centre = t.position() + ahead * (half * 0.6f);
    // Snapped to the map's texels, so shadow edges stay still while the camera moves.
    const float texel = 2 * half / kShadowSize;
    // With a texel of 0.02, x = 1.234 becomes 61 * 0.02 = 1.22 and stays there until the camera
    // has moved a whole step.
    centre.x = std::floor(centre.x / texel) * texel;
    centre.z = std::floor(centre.z / texel) * texel;
    // lookAt needs an up vector that is not parallel to the view direction, so a nearly vertical
    // sun uses Z instead of Y.
    const Vec3 up = std::abs(lightDirection.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    // lightDirection is the way the light travels, so the eye sits 60 units back against it. With
    // near 1 and far 140, and a direction of unit length, the map holds casters from 59 units
    // before the centre to 80 beyond it.
    const Mat4 lightView = glm::lookAtRH(centre - lightDirection * 60.0f, centre, up);
    const Mat4 lightProjection = glm::orthoRH_NO(-half, half, -half, half, 1.0f, 140.0f);
    const Mat4 lightVp = lightProjection * lightView;
    // The scale applies first, then the shift: clip values -1, 0 and 1 become 0, 0.5 and 1, the
    // range that texture coordinates and stored depth use.
    const Mat4 bias = glm::translate(Mat4(1), Vec3{0.5f}) * glm::scale(Mat4(1), Vec3{0.5f});
    shadowMatrix = bias * lightVp;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, kShadowSize, kShadowSize);
    // glClear leaves the depth buffer alone while depth writes are off, so the mask has to be set
    // before it.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths slightly away from the light. Without it, surfaces facing the sun would
    // shade themselves in stripes because of the map's limited precision.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(shadowProgram_);
    const engine::SceneObject* cameraObject = &camera.object();
    // Culling uses the light's volume, not the camera's, because an object outside the view can
    // still throw its shadow into it.
    const Frustum frustum(lightVp);
    for (const render::MeshRenderer* r : render::RenderWorld::of(e).renderers()) {
        // Transparent objects, planes, parts replaced by a figure and whatever hangs under the
        // camera cast no shadow. The null test has to come first.
        if (!r || !r->castShadows || r->color.a < 1 || !r->isActiveAndEnabled() || hiddenByFigure(*r) ||
            underCamera(*r, cameraObject) || r->shape == render::Shape::Plane)
            continue;
        Mat4 model = r->transform().localToWorld();
        if (!visible(frustum, *r, model)) continue;
        const Mesh* mesh = &meshes_[std::clamp(static_cast<int>(r->shape), 0, 5)];
        Model m;
        if (r->material.size() > 6 && r->material.compare(0, 6, "model:") == 0 &&
            modelByName(std::string_view(r->material).substr(6), m)) {
            // Repeats the size rule of drawMesh, so the shadow fits the model that is seen. It
            // comes after the visibility test, which takes the scaled matrix.
            for (int c = 0; c < 3; ++c) model[c] = glm::vec4(glm::normalize(Vec3(model[c])), 0);
            mesh = &models_[static_cast<int>(m)];
        }
        const Mat4 mvp = lightVp * model;
        glUniformMatrix4fv(uShadowMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
        glBindVertexArray(mesh->vao);
        glDrawElements(GL_TRIANGLES, mesh->count, GL_UNSIGNED_SHORT, nullptr);
    }
    if (!figureIndices_.empty()) {
        // Figure vertices are already in world space, so the light's matrix serves without a model
        // matrix. Their indices are 32-bit, unlike those of the static meshes.
        glUniformMatrix4fv(uShadowMvp_, 1, GL_FALSE, glm::value_ptr(lightVp));
        glBindVertexArray(figureVao_);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(figureIndices_.size()), GL_UNSIGNED_INT, nullptr);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // The viewport, the program and the depth test stay as the shadow pass left them; drawScene
    // sets its own viewport and program again afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::drawScene(engine::Engine& e, Size viewport) {
    glViewport(0, 0, viewport.width, viewport.height);
    render::Camera* camera = render::Camera::main(e);
    // Without a camera the frame is still cleared, to a dark default, so the overlays do not land
    // on an old picture.
    const engine::Color bg = camera ? camera->background : engine::Color{0.08f, 0.08f, 0.1f, 1};
    glClearColor(bg.r, bg.g, bg.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!camera) return;

    const Mat4 view = camera->viewMatrix();
    const Mat4 viewProjection = camera->projectionMatrix() * view;
    eye_ = camera->transform().position();
    const engine::SceneObject* cameraObject = &camera->object();

    // Passing the view through a mat3 removes the camera's position and keeps its rotation, so the
    // sky turns with the camera but never comes nearer.
    if (highQuality) drawSky(*camera, camera->projectionMatrix() * Mat4(glm::mat3(view)));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE); // content scales primitives negatively at times; two-sided is simplest
    glDisable(GL_BLEND);
    glUseProgram(meshProgram_);
    glUniform3fv(uLight_, 1, glm::value_ptr(lightDirection));
    glUniform3fv(uEye_, 1, glm::value_ptr(eye_));
    // Fog takes the background colour, so distant shapes fade into what the frame was cleared to.
    // Low quality sets the density to 0 rather than using a separate path.
    glUniform3f(uFog_, bg.r, bg.g, bg.b);
    glUniform1f(uFogD_, highQuality ? fogDensity : 0.0f);

    figureObjects_.clear();
    for (const render::Figure* f : render::RenderWorld::of(e).figures())
        if (f && f->isActiveAndEnabled()) figureObjects_.push_back(&f->object());
    // The list is complete before drawShadows and the main loop call hiddenByFigure. Sorting by
    // address makes a binary search possible.
    std::sort(figureObjects_.begin(), figureObjects_.end());
    // Must run before drawShadows, which draws the figure batch into the map from figureIndices_.
    buildFigures(e);
    Mat4 shadowMatrix(1.0f);
    const bool shadows = highQuality;
    if (shadows) {
        drawShadows(e, *camera, shadowMatrix);
        // drawShadows changed both the viewport and the program; without these two lines the scene
        // would be drawn at the shadow map's size with the depth shader.
        glViewport(0, 0, viewport.width, viewport.height);
        glUseProgram(meshProgram_);
    }
    glUniformMatrix4fv(uShadowMatrix_, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
    // Units 2 and 3 keep these textures apart from units 0 and 1 used by drawBatch. GL rejects a
    // draw when samplers of different types share a unit, so each sampler is given its own, even
    // when there are no shadows.
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D_ARRAY, surfaces_);
    glUniform1i(uSurfaces_, 3);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glUniform1i(uShadowMap_, 2);
    glActiveTexture(GL_TEXTURE0);
    drawFigures(viewProjection);

    weapon_.clear();
    blended_.clear();
    const Frustum frustum(viewProjection);
    for (const render::MeshRenderer* r : render::RenderWorld::of(e).renderers()) {
        if (!r || !r->isActiveAndEnabled() || hiddenByFigure(*r)) continue;
        // Objects under the camera are set aside before culling, because they are drawn later with
        // a different projection that this frustum does not describe. Of the rest, transparent
        // ones wait for sorting and opaque ones are drawn at once, as a plain mesh when drawPickup
        // returns false.
        if (underCamera(*r, cameraObject)) weapon_.push_back(r);
        else if (!visible(frustum, *r, r->transform().localToWorld())) continue;
        else if (r->color.a < 1) blended_.push_back(r);
        else if (!drawPickup(*r, viewProjection)) drawMesh(*r, viewProjection);
    }

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!blended_.empty()) {
        // Far to near, so blended shapes show one through another.
        sorted_.clear();
        for (const render::MeshRenderer* r : blended_) {
            const Vec3 d = r->transform().position() - eye_;
            // The squared distance sorts in the same order as the distance and saves the square
            // root.
            sorted_.emplace_back(glm::dot(d, d), r);
        }
        std::sort(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // Depth is still tested, so walls hide blended shapes, but not written, so one blended
        // shape cannot block another. The mask is restored for the passes that follow.
        glDepthMask(GL_FALSE);
        for (const auto& [dist, r] : sorted_)
            drawMesh(*r, viewProjection);
        glDepthMask(GL_TRUE);
    }

    // Particles: camera-facing quads with a soft round edge, built on the CPU into one reused buffer.
    particles_.clear();
    const Vec3 right = camera->transform().right(), up = camera->transform().up();
    for (const render::ParticleEmitter* p : render::RenderWorld::of(e).emitters()) {
        if (!p || !p->isActiveAndEnabled()) continue;
        const int n = p->particleCount();
        const render::Particle* ps = p->particles();
        for (int i = 0; i < n; ++i) {
            const render::Particle& q = ps[i];
            // Life runs from 0 at birth to 1 at the end; a lifetime of 0 counts as finished, which
            // avoids the division and leaves the particle fully transparent. Halfway through, a
            // particle of size 0.2 has half-width 0.1 * 1.25 = 0.125 and half its alpha.
            const float life = q.lifetime > 0 ? std::clamp(q.age / q.lifetime, 0.0f, 1.0f) : 1.0f;
            const float half = p->size * 0.5f * (1.0f + life * 0.5f);
            const engine::Color c{p->color.r, p->color.g, p->color.b, p->color.a * (1.0f - life)};
            const Vec3 rx = right * half, uy = up * half;
            const Vec3 corners[4] = {q.position - rx - uy, q.position + rx - uy, q.position + rx + uy, q.position - rx + uy};
            const float cs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            // Two triangles, 0-1-2 and 0-2-3, share the diagonal of the quad. Each corner is
            // written out in full because the draw call uses no index buffer.
            for (int k : {0, 1, 2, 0, 2, 3})
                particles_.push_back({corners[k].x, corners[k].y, corners[k].z, cs[k][0], cs[k][1], c.r, c.g, c.b, c.a});
        }
    }
    // Called before the emptiness test, so vertices it adds to particles_ go out in the same draw,
    // even when no emitter is active.
    addShotEffects(e, *camera);
    if (!particles_.empty()) {
        glUseProgram(particleProgram_);
        glUniformMatrix4fv(uPartVp_, 1, GL_FALSE, glm::value_ptr(viewProjection));
        glBindVertexArray(particleVao_);
        glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
        const std::size_t bytes = particles_.size() * sizeof(ParticleVertex);
        // The buffer grows to at least double, so a slowly rising count does not reallocate each
        // frame: from 1000 bytes, a need of 1100 gives 2000 and a need of 2500 gives 2500. It is
        // never made smaller.
        if (bytes > particleCapacity_) {
            particleCapacity_ = std::max(bytes, particleCapacity_ * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity_), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), particles_.data());
        glDepthMask(GL_FALSE);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particles_.size()));
        glDepthMask(GL_TRUE);
    }

    // The weapon in view: its own depth range and a near plane close to the eye, so it never dips into walls.
    viewModel_ = nullptr;
    if (!weapon_.empty()) {
        // With the scene's depth gone, the weapon covers whatever was drawn before it. The clear
        // only works because depth writes are on again at this point.
        glClear(GL_DEPTH_BUFFER_BIT);
        glUseProgram(meshProgram_);
        // The field of view is the camera's own, but the near plane is weaponNearClip. The limits
        // guard odd values: a height of 0 does not divide by zero, and the far plane stays at
        // least twice as far as the near one.
        const Mat4 projection =
            glm::perspectiveLH_NO(glm::radians(camera->fieldOfView), static_cast<float>(viewport.width) /
                                                                       static_cast<float>(std::max(1, viewport.height)),
                                  weaponNearClip, std::max(weaponNearClip * 2, camera->farClip));
        const Mat4 vp = projection * view;
        glUniform1f(uFogD_, 0.0f);
        for (const render::MeshRenderer* r : weapon_) {
            if (isViewModelPart(*r)) { // drawn as the weapon in hand's own model below
                // Only the parent is kept; if several parts match, the last one decides.
                // drawViewModel is called afterwards either way, with viewModel_ null when there
                // was no such part.
                viewModel_ = r->object().parent();
                continue;
            }
            if (r->color.a < 1) glEnable(GL_BLEND);
            drawMesh(*r, vp);
        }
        glDisable(GL_BLEND);
        drawViewModel(e, *camera, vp);
    }
    glBindVertexArray(0);
}

void Renderer::addSceneOverlays(engine::Engine& e, Size viewport, UiBatch& batch) {
    render::Camera* camera = render::Camera::main(e);
    if (!camera) return;
    // Overlay sizes are written for a window 1080 pixels high; at 720 the factor is 0.667 and a
    // 28-pixel arrow becomes about 19.
    const float k = static_cast<float>(viewport.height) / 1080.0f;
    render::Overlays& overlays = render::Overlays::of(e);
    const engine::Vec2 barSize = overlays.healthBarSize * k;
    for (const render::HealthBarSource* s : overlays.healthBars()) {
        if (!s || !s->healthBarVisible()) continue;
        const Vec3 p = camera->worldToScreenPoint(s->healthBarPosition());
        // Points at or before the near plane are dropped, since one behind the camera would
        // otherwise project to a mirrored place on the screen.
        if (p.z <= camera->nearClip) continue;
        const float f = std::clamp(s->healthFraction(), 0.0f, 1.0f);
        const ui::Box back{{p.x - barSize.x * 0.5f, p.y}, {p.x + barSize.x * 0.5f, p.y + barSize.y}};
        batch.rect({back.min - engine::Vec2{k, k} * 2.0f, back.max + engine::Vec2{k, k} * 2.0f}, {0, 0, 0, 0.6f});
        ui::Box fill = back;
        // The fill grows from the left edge: a bar 90 pixels wide at a fraction of 0.3 is filled
        // for 27.
        fill.max.x = back.min.x + back.size().x * f;
        // Both versions blend with health: full is green and empty red, or, for colour-blind
        // players, full is blue and empty vermilion.
        batch.rect(fill, colourSafe ? engine::Color{0.84f * (1 - f), 0.37f * (1 - f) + 0.45f * f, 0.7f * f, 0.95f}
                                    : engine::Color{1.0f - f, 0.2f + 0.7f * f, 0.15f, 0.95f});
    }
    const engine::Vec2 size{static_cast<float>(viewport.width), static_cast<float>(viewport.height)};
    // Added before the indicators, so the arrows lie over the red damage bands; the batch is drawn
    // in the order it was filled.
    addFeedback(e, *camera, size, k, batch);
    auto& list = indicators::Indicators::of(e);
    for (const indicators::Indicator& i : list.all()) {
        engine::SceneObject* target = i.target.get();
        if (!target) continue;
        const indicators::Placement at = indicators::place(*camera, target->transform().position(), size, list.margin * k);
        if (at.onScreen) continue;
        // d points along the arrow and n across it. At angle 0 and scale 1 the tip is 14 pixels
        // right of the position and the base corners are 14 left of it and 14 up and down.
        const float a = glm::radians(at.angleDeg), len = 28 * k, wide = 14 * k;
        const engine::Vec2 d{std::cos(a), std::sin(a)}, n{-d.y, d.x};
        // Any style number finds a colour: 5 gives entry 1, and so does -1 through abs.
        const engine::Color c =
            (colourSafe ? kSafeIndicatorColours : kIndicatorColours)[static_cast<std::size_t>(std::abs(i.style)) % 4];
        batch.triangle(at.position + d * len * 0.5f, at.position - d * len * 0.5f + n * wide,
                       at.position - d * len * 0.5f - n * wide, c);
    }
}

void Renderer::addFeedback(engine::Engine& e, const render::Camera& camera, engine::Vec2 size, float k,
                           UiBatch& batch) {
    const render::Overlays& overlays = render::Overlays::of(e);
    // Unscaled time lets the marks fade at the same speed when game time is slowed or stopped. A
    // negative time stamp means the event has not happened yet.
    const double now = e.time().unscaledTime;
    // A hit on an enemy: four short strokes around the crosshair, fading out.
    const double sinceHit = now - overlays.hitMarkerAt;
    if (overlays.hitMarkerAt >= 0 && sinceHit < kHitMarkerSeconds) {
        const float a = 1.0f - static_cast<float>(sinceHit / kHitMarkerSeconds);
        const engine::Vec2 c = size * 0.5f;
        const float inner = 14 * k, outer = 30 * k, w = 3 * k;
        for (const engine::Vec2 d : {engine::Vec2{1, 1}, engine::Vec2{-1, 1}, engine::Vec2{1, -1}, engine::Vec2{-1, -1}}) {
            // Each stroke is a thin rectangle on a diagonal, from 14 to 30 scaled pixels out from
            // the centre. n has length w to either side, so the stroke is 6 scaled pixels wide.
            const engine::Vec2 u = glm::normalize(d), n{-u.y * w, u.x * w};
            const engine::Vec2 p0 = c + u * inner, p1 = c + u * outer;
            batch.triangle(p0 - n, p1 - n, p1 + n, {1, 1, 1, a});
            batch.triangle(p0 - n, p1 + n, p0 + n, {1, 1, 1, a});
        }
    }
    // Damage taken: a red band on the edge the attack came from (all round when it has no side).
    const double sinceDamage = now - overlays.damageAt;
    // Leaves the whole method, so a new kind of feedback has to be placed above this point.
    if (overlays.damageAt < 0 || sinceDamage >= kDamageEdgeSeconds) return;
    const float a = 0.55f * (1.0f - static_cast<float>(sinceDamage / kDamageEdgeSeconds));
    const float band = 70 * k;
    const engine::Color red{0.85f, 0.05f, 0.05f, a};
    bool left = true, right = true, top = true, bottom = true;
    if (overlays.damageHasSource) {
        const engine::Transform& t = camera.object().transform();
        const engine::Vec3 d = overlays.damageFrom - t.position();
        // Projecting the offset on the camera's right and forward axes gives the direction as the
        // player sees it, whichever way the camera is turned.
        const float side = glm::dot(d, t.right()), ahead = glm::dot(d, t.forward());
        const float deg = glm::degrees(std::atan2(side, ahead)); // 0 ahead, +90 right, ±180 behind
        // The sectors overlap on purpose at the corners: an attack at 45 degrees lights right and
        // top, one at 90 only right, one at 180 only bottom.
        left = deg < -30 && deg > -150;
        right = deg > 30 && deg < 150;
        top = std::abs(deg) <= 60;
        bottom = std::abs(deg) >= 120;
    }
    if (left) batch.rect({{0, 0}, {band, size.y}}, red);
    if (right) batch.rect({{size.x - band, 0}, {size.x, size.y}}, red);
    // The UI's y axis runs upwards, so the top band ends at size.y and the bottom band starts at
    // 0.
    if (top) batch.rect({{0, size.y - band}, {size.x, size.y}}, red);
    if (bottom) batch.rect({{0, 0}, {size.x, band}}, red);
}

void Renderer::uploadSprites() {
    // With no sprites a single white texel keeps the sampler complete.
    const uint8_t white[4] = {255, 255, 255, 255};
    // The texture stays bound on return, which init relies on. glTexImage2D replaces the whole
    // image, so the sheet may change size between calls.
    glBindTexture(GL_TEXTURE_2D, spriteTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (sprites_.empty())
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sprites_.width(), sprites_.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     sprites_.pixels().data());
}

void Renderer::refreshSprites() {
    const uint64_t revision = content::spriteDefs().revision();
    // Costs one comparison while nothing has changed. A texture name of 0 means init has not
    // created it yet, so there is nothing to refill.
    if (revision == spriteRevision_ || spriteTexture_ == 0) return;
    // Stored before the build, so sprites that do not fit are not tried again on each call but
    // only after the next change.
    spriteRevision_ = revision;
    std::vector<std::string> errors; // what does not fit stays flat, as at start
    sprites_.build(content::spriteDefs(), errors);
    uploadSprites();
}

void Renderer::drawBatch(const UiBatch& batch, Size viewport) {
    const auto& v = batch.vertices();
    if (v.empty()) return;
    glViewport(0, 0, viewport.width, viewport.height);
    // Without a depth test the vertex order decides what lies on top, so whatever is added to the
    // batch later covers what came earlier.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram_);
    glUniform2f(uScreen_, static_cast<float>(viewport.width), static_cast<float>(viewport.height));
    // The glyph atlas goes on unit 0 and the sprite sheet on unit 1. Unit 0 is made active again
    // at the end, so later binds do not replace the sprite sheet by accident.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glUniform1i(uAtlas_, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, spriteTexture_);
    glUniform1i(uSprites_, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    const std::size_t bytes = v.size() * sizeof(UiVertex);
    // Same growth rule as the particle buffer: at least double, never smaller. The null pointer
    // only reserves space, and the call below fills the part in use.
    if (bytes > uiCapacity_) {
        uiCapacity_ = std::max(bytes, uiCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), v.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    glBindVertexArray(0);
}

void Renderer::readPixels(Size viewport, std::vector<uint8_t>& rgba) {
    const std::size_t w = static_cast<std::size_t>(viewport.width), h = static_cast<std::size_t>(viewport.height);
    rgba.resize(w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads the back buffer, so it has to be called after drawing and before the buffers are
    // swapped; after a swap its contents are undefined.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, viewport.width, viewport.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows start at the bottom; images start at the top.
    row_.resize(w * 4);
    // Swaps rows from both ends towards the middle: with 5 rows, 0 with 4 and 1 with 3, while row
    // 2 stays in place. row_ is a member so that its memory is reused.
    for (std::size_t y = 0; y < h / 2; ++y) {
        uint8_t* a = rgba.data() + y * w * 4;
        uint8_t* b = rgba.data() + (h - 1 - y) * w * 4;
        std::memcpy(row_.data(), a, w * 4);
        std::memcpy(a, b, w * 4);
        std::memcpy(b, row_.data(), w * 4);
    }
    // Blending also alters the alpha stored in the framebuffer, which would make parts of a saved
    // image see-through, so every fourth byte is set to opaque.
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
}

} // namespace game
