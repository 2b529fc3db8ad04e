// The renderer's figures, the weapon in hand and the sky (see renderer.h).
#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "apps/game/renderer.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/throwable.h"
#include "platform/kit/weapon.h"
#include "platform/kit/weapon_holder.h"
#include "platform/kit/weapon_pickup.h"
#include "platform/render/camera.h"
#include "platform/render/figure.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/overlays.h"
#include "platform/render/render_world.h"
#include "platform/render/screen.h"
#include "platform/physics/rigidbody.h"

namespace game {

using engine::Mat4;
using engine::Vec3;

namespace {

// Takes the world matrix and normalises its three axis columns, leaving the translation column as
// it is, so an object scaled by 2 gives the same result as one scaled by 1. The figure and weapon
// models are built at real size, and a scale left in the matrix would stretch them. No axis may
// have zero length, since normalising divides by it.
Mat4 unscaled(const engine::Transform& t) {
    Mat4 m = t.localToWorld();
    for (int c = 0; c < 3; ++c) m[c] = glm::vec4(glm::normalize(Vec3(m[c])), 0);
    return m;
}

// Maps a piece's colour slot to the figure's own colour. The result is a reference into f, so it
// must not outlive the figure.
const engine::Color& colourOf(const render::Figure& f, FigureColour c) {
    switch (c) {
    case FigureColour::Uniform: return f.uniform;
    case FigureColour::Trousers: return f.trousers;
    case FigureColour::Vest: return f.vest;
    case FigureColour::Skin: return f.skin;
    case FigureColour::Boots: return f.boots;
    case FigureColour::Headgear: return f.headgear;
    }
    // Reached only for a value outside the cases above; the uniform's colour keeps the return
    // defined.
    return f.uniform;
}

// The model a weapon of the holder shows, by its object's name ("Spare" is the revolver's slot).
Model modelOfWeapon(const kit::Weapon& w) {
    // The kind decides for a knife, so its object may carry any name; the other kinds are told
    // apart by name alone.
    if (w.kind == kit::WeaponKind::Knife) return Model::Knife;
    std::string name = w.object().name();
    // Lowers a local copy, so the object keeps its name. The cast to unsigned char matters:
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127.
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    Model m;
    if (modelByName(name, m)) return m;
    if (name == "spare") return Model::Revolver;
    return Model::Pistol;
}

// Quadratic ease: quick at the start, slowing into the end. Halfway in, t = 0.5 gives 1 - 0.25 =
// 0.75. The clamp holds the result at 1 however long ago the motion began, so callers can pass an
// unbounded age.
float easeOut(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return 1 - (1 - t) * (1 - t);
}

} // namespace

// Looks only at the direct parent, so a renderer nested deeper in the rig does not count as a part
// of it.
bool isViewModelPart(const render::MeshRenderer& r) {
    const engine::SceneObject* p = r.object().parent();
    return p && p->name() == "ViewModel";
}

// True for a renderer whose grandparent is one of the figure objects; a renderer at any other
// depth is not matched. The binary search needs figureObjects_ sorted by pointer value, so
// whatever fills that list must sort it before this is called.
bool Renderer::hiddenByFigure(const render::MeshRenderer& r) const {
    if (figureObjects_.empty()) return false;
    const engine::SceneObject* p = r.object().parent();
    const engine::SceneObject* g = p ? p->parent() : nullptr;
    if (r.material.compare(0, 6, "model:") == 0) return false; // a gun under the figure draws its own model
    return g && std::binary_search(figureObjects_.begin(), figureObjects_.end(), g);
}

// Draws one triangle with depth testing and depth writes off, so nothing drawn later can be hidden
// by the sky. On return depth writes are on again but the depth test is still off: a pass that
// needs it must enable it. The sky program also stays bound.
void Renderer::drawSky(const render::Camera& camera, const Mat4& turnProjection) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    const Mat4 inverse = glm::inverse(turnProjection);
    glUniformMatrix4fv(uSkyInv_, 1, GL_FALSE, glm::value_ptr(inverse));
    // lightDirection is the way the light travels, so its negation points at the sun.
    const Vec3 sun = -lightDirection;
    glUniform3fv(uSkySun_, 1, glm::value_ptr(sun));
    glUniform3f(uSkyHorizon_, camera.background.r, camera.background.g, camera.background.b);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

// Fills pieces_ with this figure's pieces in world space, overwriting those of the figure before;
// addFigure has to consume them before the next call. A ragdoll is posed from its physics parts, a
// living figure from its movement, its animator and its gun. The living branch also advances
// f.motion, so a second call in one frame would smooth the speed twice.
void Renderer::poseFigure(engine::Engine& e, render::Figure& f) {
    engine::SceneObject& o = f.object();
    if (f.ragdoll) {
        Mat4 m[9];
        const char* names[9] = {"Hips", "mixamorig:Spine", "Head", "ArmL", "ArmR", "ThighL", "ThighR", "ShinL", "ShinR"};
        // Entries point into m, so they are valid only inside this block; a part the ragdoll lacks
        // stays null.
        const Mat4* found[9] = {};
        for (int i = 0; i < 9; ++i)
            if (engine::SceneObject* part = o.child(names[i])) {
                m[i] = unscaled(part->transform());
                found[i] = &m[i];
            }
        // Only when both the hips and the spine are missing is the ragdoll taken to be the
        // two-part kind; one of them is enough for the full set of parts below.
        if (!found[0] && !found[1]) { // two parts: the standing figure's halves ride the legs and the body
            engine::SceneObject* legs = o.child("Legs");
            engine::SceneObject* body = o.find("Pose/Body");
            PoseInput rest;
            // The qualified name is needed: inside the class, the member poseFigure hides the free
            // function that fills the pieces.
            game::poseFigure(rest, f.headwear, pieces_);
            // Where the centres of the two halves lie in the standing pose. Multiplying a half's
            // current matrix by the inverse of its rest matrix gives the movement since standing:
            // legs now at (5, 0.41, 2) without rotation give a plain shift of (5, 0, 2), which
            // then carries every lower piece along.
            const Mat4 legsRest = glm::translate(Mat4(1), Vec3{0, 0.41f, 0}), bodyRest = glm::translate(Mat4(1), Vec3{0, 1.16f, 0});
            const Mat4 toLegs = legs ? unscaled(legs->transform()) * glm::inverse(legsRest) : Mat4(0.0f);
            // Without a body the upper pieces follow the legs. The zero matrix that stands for
            // missing legs is never applied, because the loop drops the pieces that would use it.
            const Mat4 toBody = body ? unscaled(body->transform()) * glm::inverse(bodyRest) : toLegs;
            int kept = 0;
            for (int i = 0; i < pieces_.count; ++i) {
                FigurePiece p = pieces_.pieces[static_cast<std::size_t>(i)];
                const bool lower = p.model == Model::Pelvis || p.model == Model::Thigh || p.model == Model::Shin || p.model == Model::Boot;
                if (lower && !legs) continue;
                if (!lower && !body && !legs) continue;
                p.world = (lower ? toLegs : toBody) * p.world;
                // Compacts the list in place: kept never runs ahead of i, so no piece is
                // overwritten before it has been read.
                pieces_.pieces[static_cast<std::size_t>(kept++)] = p;
            }
            pieces_.count = kept;
            return;
        }
        RagdollParts parts;
        parts.hips = found[0];
        parts.spine = found[1];
        parts.head = found[2];
        parts.arm[0] = found[3];
        parts.arm[1] = found[4];
        parts.thigh[0] = found[5];
        parts.thigh[1] = found[6];
        parts.shin[0] = found[7];
        parts.shin[1] = found[8];
        ragdollFigure(parts, f.headwear, pieces_);
    } else {
        PoseInput in;
        in.root = unscaled(o.transform());
        // The walk follows the ground actually covered, so a stopped or sliding figure does not stride.
        const Vec3 pos = o.transform().position();
        const float dt = e.time().dt();
        auto& m = f.motion;
        // The first frame has no earlier position; without this the distance would be measured
        // from the initial value of lastPosition.
        if (!m.started) {
            m.started = true;
            m.lastPosition = pos;
        }
        // With time stopped there is no speed to compute and the division would fail. lastPosition
        // is left alone too, so ground covered meanwhile is counted on the next frame that has a
        // time step.
        if (dt > 0) {
            Vec3 step = pos - m.lastPosition;
            // Height is ignored, so falling or riding a lift does not move the legs.
            step.y = 0;
            const float d = glm::length(step);
            const float speed = d > 1.0f ? 0.0f : d / dt; // a jump of a metre is a teleport, not a stride
            // Smooths the speed towards the measured one, by about 13% a frame at 60 frames a
            // second. The min keeps a long frame from overshooting the target.
            m.speed += (speed - m.speed) * std::min(1.0f, dt * 8);
            // Half a cycle (pi) covers 0.35 m up to 1.5 m/s, growing to 0.53 m at 3 m/s and above,
            // so a faster figure takes longer steps. At a steady 1 m/s and 60 frames a second, d
            // is 0.0167 m and the phase grows by about 0.15. The fmod keeps it within one turn, so
            // precision does not decay over a long game.
            m.phase = std::fmod(m.phase + d / (0.35f + 0.12f * std::clamp(m.speed - 1.5f, 0.0f, 1.5f)) * 3.14159265f, 6.2831853f);
            m.lastPosition = pos;
        }
        in.speed = m.speed;
        in.phase = m.phase;
        // What the animator says, read the ways the enemies' controllers use: a State_ID, or bools and
        // state names (Crouch, Hit..., ...Reload...) on any layer.
        if (anim::Animator* a = o.getComponentInParent<anim::Animator>(); a && a->layerCount() > 0) {
            if (a->hasParameter("State_ID")) in.stateId = a->getFloat("State_ID");
            if (a->hasParameter("Alerted")) in.alerted = a->getBool("Alerted");
            bool crouch = a->hasParameter("isCrouch") && a->getBool("isCrouch");
            const bool shooting = a->hasParameter("IsShoot") && a->getBool("IsShoot");
            for (int layer = 0; layer < a->layerCount(); ++layer) {
                const std::string_view state = a->currentStateName(layer);
                if (state == "Crouch") crouch = true;
                // The first layer in a hit state wins; later layers cannot replace it.
                if (state.compare(0, 3, "Hit") == 0 && !in.hit) {
                    // "Hit_2" gives 2; any other name that starts with "Hit", such as "Hit" itself
                    // or "Hit_7", gives 1.
                    in.hit = state.size() == 5 && state[3] == '_' && state[4] >= '1' && state[4] <= '3' ? state[4] - '0' : 1;
                    in.hitTime = std::clamp(a->normalizedTime(layer), 0.0f, 1.0f);
                }
                if (state.find("Reload") != std::string_view::npos) in.reloading = true;
            }
            // Controllers without State_ID get an equivalent number made from what was gathered
            // above; crouching takes precedence over shooting. When the parameter exists its value
            // stands and the gathered crouch is not used.
            if (!a->hasParameter("State_ID")) in.stateId = crouch ? 4.0f : (shooting ? 3.0f : 0.0f);
        }
        // An empty path, a missing object or an inactive one all leave the figure without a gun.
        if (engine::SceneObject* gun = f.gun.empty() ? nullptr : o.find(f.gun); gun && gun->activeInHierarchy()) {
            in.hasGun = true;
            // The gun's placement relative to the figure's root, since the pose is worked out in
            // that space. Both matrices are unscaled, so the result is rigid.
            in.gun = glm::inverse(in.root) * unscaled(gun->transform());
            // The first six characters are the "model:" prefix that hiddenByFigure tests for; the
            // rest is the model's name. A name that is not known leaves gunModel at its default.
            if (auto* r = gun->getComponent<render::MeshRenderer>(); r && r->material.size() > 6) {
                Model gm;
                if (modelByName(std::string_view(r->material).substr(6), gm)) in.gunModel = gm;
            }
        }
        game::poseFigure(in, f.headwear, pieces_);
    }
}

// Appends the posed pieces to the frame's shared buffers, transforming each vertex to world space
// on the CPU. The figure's colours are multiplied into the vertex shades here, because a single
// draw for all figures cannot change a colour uniform between them.
void Renderer::addFigure(const render::Figure& f) {
    for (int i = 0; i < pieces_.count; ++i) {
        const FigurePiece& p = pieces_.pieces[static_cast<std::size_t>(i)];
        const MeshData& m = modelData_[static_cast<std::size_t>(p.model)];
        const engine::Color& c = colourOf(f, p.colour);
        const glm::mat3 r(p.world);
        // Must be read before this piece's vertices are added. Model indices count from 0 within
        // their own mesh: if 24 vertices are already in the buffer, index 0 of this piece becomes
        // 24. The sum is 32-bit because the whole batch may pass the 16-bit range.
        const auto base = static_cast<uint32_t>(figureVertices_.size());
        for (const MeshVertex& v : m.vertices) {
            const Vec3 pos = Vec3(p.world * glm::vec4(v.position[0], v.position[1], v.position[2], 1));
            const Vec3 n = r * Vec3(v.normal[0], v.normal[1], v.normal[2]); // the pieces are rigid: no scale
            figureVertices_.push_back({{pos.x, pos.y, pos.z}, {n.x, n.y, n.z}, {v.shade[0] * c.r, v.shade[1] * c.g, v.shade[2] * c.b}});
        }
        for (uint16_t i16 : m.indices)
            figureIndices_.push_back(base + i16);
    }
}

// Poses every active figure and uploads the batch once. Run it before drawFigures, which uses
// whatever the last call left in the buffers and index list.
void Renderer::buildFigures(engine::Engine& e) {
    // Clearing keeps the vectors' storage, so a frame no larger than earlier ones does not
    // allocate.
    figureVertices_.clear();
    figureIndices_.clear();
    for (render::Figure* f : render::RenderWorld::of(e).figures())
        if (f && f->isActiveAndEnabled()) {
            // The order matters: pieces_ holds one figure at a time, so each is appended before
            // the next is posed.
            poseFigure(e, *f);
            addFigure(*f);
        }
    if (figureIndices_.empty()) return;
    // The element buffer binding belongs to the vertex array, so this has to be bound before the
    // GL_ELEMENT_ARRAY_BUFFER calls below, which otherwise would act on another array's index
    // buffer.
    glBindVertexArray(figureVao_);
    glBindBuffer(GL_ARRAY_BUFFER, figureVbo_);
    const std::size_t vb = figureVertices_.size() * sizeof(MeshVertex), ib = figureIndices_.size() * sizeof(uint32_t);
    // Capacities are in bytes. Growth at least doubles: with room for 100 KB, a need of 120 KB
    // allocates 200 KB, so a slowly growing crowd does not reallocate each frame. The buffer is
    // never shrunk.
    if (vb > figureVertexCapacity_) {
        figureVertexCapacity_ = std::max(vb, figureVertexCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(figureVertexCapacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), figureVertices_.data());
    if (ib > figureIndexCapacity_) {
        figureIndexCapacity_ = std::max(ib, figureIndexCapacity_ * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(figureIndexCapacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ib), figureIndices_.data());
}

// Expects the mesh program to be in use, as the uniforms go to the current program. The vertices
// are already in world space with their colours baked in, hence the identity model and normal
// matrices, the white colour and the plain material 0.
void Renderer::drawFigures(const Mat4& viewProjection) {
    if (figureIndices_.empty()) return;
    const Mat4 identity(1.0f);
    const glm::mat3 normal(1.0f);
    glUniformMatrix4fv(uMvp_, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(identity));
    glUniformMatrix3fv(uNormal_, 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4f(uColor_, 1, 1, 1, 1);
    glUniform1f(uMaterial_, 0.0f);
    glBindVertexArray(figureVao_);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(figureIndices_.size()), GL_UNSIGNED_INT, nullptr);
}



// Expects the renderer under an object named "Spinner", itself a child of the object with the
// WeaponPickup. Any missing link, including no holder or an empty slot, returns false, and the
// caller then draws r as an ordinary mesh.
bool Renderer::drawPickup(const render::MeshRenderer& r, const Mat4& viewProjection) {
    const engine::SceneObject* spinner = r.object().parent();
    if (!spinner || spinner->name() != "Spinner" || !spinner->parent()) return false;
    const kit::WeaponPickup* pickup = spinner->parent()->getComponent<kit::WeaponPickup>();
    const kit::WeaponHolder* holder = kit::WeaponHolder::instance.get();
    const kit::Weapon* w = pickup && holder ? holder->weapon(pickup->slot) : nullptr;
    if (!w) return false;
    // The model in place of the stand-in's pieces: drawn once, for the piece named Model.
    if (r.object().name() == "Model")
        drawPiece(models_[static_cast<int>(modelOfWeapon(*w))], glm::scale(unscaled(spinner->transform()), Vec3{1.4f}),
                  {1, 1, 1, 1}, viewProjection);
    return true;
}

// rx and uy are half extents, so the quad is twice their length across. It goes in as two
// triangles sharing the diagonal from corner 0 to corner 2, six vertices without indices, each
// with its corner coordinate from -1 to 1 for the shader's rounding.
void Renderer::addQuad(Vec3 centre, Vec3 rx, Vec3 uy, const engine::Color& c) {
    const Vec3 corners[4] = {centre - rx - uy, centre + rx - uy, centre + rx + uy, centre - rx + uy};
    const float cs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k : {0, 1, 2, 0, 2, 3})
        particles_.push_back({corners[k].x, corners[k].y, corners[k].z, cs[k][0], cs[k][1], c.r, c.g, c.b, c.a});
}

// Rebuilds every effect from the shot's age alone, with no state kept per particle. The tracer
// lives 0.12 s and the impact 0.4 s; older shots and those with a negative time are skipped.
void Renderer::addShotEffects(engine::Engine& e, const render::Camera& camera) {
    const render::Overlays& o = render::Overlays::of(e);
    const double now = e.time().time;
    const engine::Transform& t = camera.transform();
    const Vec3 eye = t.position(), right = t.right(), up = t.up();
    // Shots leave the eye; the tracer starts past the gun in view (drawn over the world, it would hide it).
    const Vec3 muzzle = eye + right * 0.3f - up * 0.2f + t.forward() * 1.6f;
    constexpr float kEffectLayer = 8; // the soldiers' layer: a hit there is flesh, not stone
    for (const render::Overlays::Shot& s : o.shots) {
        const float age = static_cast<float>(now - s.at);
        if (s.at < 0 || age < 0 || age > 0.4f) continue;
        if (age < 0.12f) { // the tracer: a bright streak running out along the shot
            // Fractions of the way from muzzle to target. At an age of 0.05 s the head is at 0.7
            // and the tail at 0.3; the head arrives at 0.08 s and the tail then rests at 0.6 until
            // the streak ends.
            const float head = std::min(1.0f, (age + 0.02f) / 0.1f), tail = std::max(0.0f, head - 0.4f);
            const Vec3 a = glm::mix(muzzle, s.to, tail), b = glm::mix(muzzle, s.to, head);
            const Vec3 mid = (a + b) * 0.5f, along = (b - a) * 0.5f;
            // Perpendicular to both the streak and the view, so the flat strip faces the eye. When
            // the eye looks straight along the shot the cross product vanishes and cannot be
            // normalised; the length test skips the tracer then.
            Vec3 side = glm::cross(along, eye - mid);
            if (glm::length(side) > 1e-5f) {
                side = glm::normalize(side) * 0.02f;
                // The particle shader rounds a quad by its corners: across the streak it fades, along it not.
                const Vec3 corners[4] = {a - side, b - side, b + side, a + side};
                const float cs[4][2] = {{0, -1}, {0, -1}, {0, 1}, {0, 1}};
                for (int k : {0, 1, 2, 0, 2, 3})
                    particles_.push_back({corners[k].x, corners[k].y, corners[k].z, cs[k][0], cs[k][1], 1.0f, 0.88f, 0.55f, 0.85f});
            }
        }
        if (!s.hit) continue;
        // Runs from 0 at the hit to 1 at the end of the effect; sizes, distances and fading all
        // follow it.
        const float life = age / 0.4f;
        const bool flesh = static_cast<float>(s.layer) == kEffectLayer;
        const Vec3 back = glm::normalize(s.from - s.to);
        for (int i = 0; i < 6; ++i) {
            // Fixed directions per particle, spread round the way the shot came from.
            const float a = static_cast<float>(i) * 2.1f + static_cast<float>(s.at) * 7.0f;
            const Vec3 d = glm::normalize(back + right * (0.8f * std::cos(a)) + up * (0.8f * std::sin(a) + 0.3f));
            if (flesh) {
                const float half = 0.05f + 0.12f * life;
                // The puff drifts 0.25 m along its direction while it swells from 0.05 to 0.17 m
                // and fades out.
                addQuad(s.to + d * (0.25f * life), right * half, up * half, {0.55f, 0.06f, 0.04f, 0.8f * (1 - life)});
            } else {
                // Sparks last for the first 0.4 of the life, 0.16 s, and fly up to 1 m in that
                // time; the squared term bends their path downwards.
                if (life < 0.4f) {
                    const float half = 0.03f;
                    addQuad(s.to + d * (2.5f * life) - up * (life * life), right * half, up * half,
                            {1.0f, 0.85f, 0.4f, 1 - life / 0.4f});
                }
                const float half = 0.06f + 0.2f * life;
                // Dust comes from only the first three directions, but outlives the sparks and
                // grows to 0.26 m.
                if (i < 3) addQuad(s.to + d * (0.2f * life), right * half, up * half, {0.62f, 0.6f, 0.55f, 0.5f * (1 - life)});
            }
        }
    }
}

// Projects a few points of each active figure and boxes them. Without a main camera every figure
// is skipped and the list is empty, yet the JSON stays complete.
std::string Renderer::figureBoxesJson(engine::Engine& e) const {
    const render::Camera* camera = render::Camera::main(e);
    const render::Screen& screen = render::screen(e);
    std::string out = "{\"width\": " + std::to_string(screen.width) + ", \"height\": " + std::to_string(screen.height) +
                      ", \"figures\": [";
    bool first = true;
    for (const render::Figure* f : render::RenderWorld::of(e).figures()) {
        if (!camera || !f || !f->isActiveAndEnabled()) continue;
        const engine::SceneObject& o = f->object();
        Vec3 points[10];
        int n = 0;
        float pad = 0; // metres round the points
        if (f->ragdoll) {
            // Takes up to ten direct children that have a Rigidbody, the size of points; the
            // padding makes up for measuring part centres and not their outlines.
            for (const engine::SceneObject* part : o.children())
                if (n < 10 && part->getComponent<physics::Rigidbody>()) points[n++] = part->transform().position();
            pad = 0.35f;
        } else {
            points[n++] = o.transform().position();
            points[n++] = o.transform().position() + Vec3{0, 1.85f, 0};
        }
        if (n == 0) continue;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f, depth = 0;
        bool behind = false;
        for (int i = 0; i < n; ++i) {
            const Vec3 p = camera->worldToScreenPoint(points[i]);
            // One point at or before the near plane drops the whole figure, because projecting it
            // would give meaningless coordinates.
            behind = behind || p.z <= camera->nearClip;
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            // Screen points count y from the bottom, the JSON from the top, hence the flip.
            y0 = std::min(y0, static_cast<float>(screen.height) - p.y);
            y1 = std::max(y1, static_cast<float>(screen.height) - p.y);
            depth += p.z / static_cast<float>(n);
        }
        if (behind) continue;
        // Pixels per metre at the figure's mean depth. With a height of 1080, a 60 degree field of
        // view and a depth of 10 m this is 540 / (10 * 0.577), about 94, so a ragdoll's 0.35 m
        // padding comes to about 33 pixels.
        const float metre = static_cast<float>(screen.height) * 0.5f / (depth * std::tan(glm::radians(camera->fieldOfView) * 0.5f));
        if (!f->ragdoll) { // a standing figure is about a third as wide as it is tall, its gun ahead of it
            // The two points lie almost above one another, so the width is derived from the
            // height: 200 pixels tall gives 60 to each side of the middle.
            const float half = (y1 - y0) * 0.3f, mid = (x0 + x1) * 0.5f;
            x0 = mid - half;
            x1 = mid + half;
        }
        x0 -= pad * metre;
        x1 += pad * metre;
        y0 -= pad * metre;
        y1 += pad * metre;
        char item[160];
        std::snprintf(item, sizeof item, "%s{\"box\": [%.1f, %.1f, %.1f, %.1f], \"ragdoll\": %s}", first ? "" : ", ", x0, y0, x1,
                      y1, f->ragdoll ? "true" : "false");
        out += item;
        first = false;
    }
    return out + "]}";
}

// Draws the held weapon or raised throwable with the hands on it, and advances view_ from what
// changed since the last call; call it once a frame, or the motions run too fast. With no rig, no
// active holder or nothing in hand it returns early and leaves view_ untouched.
void Renderer::drawViewModel(engine::Engine& e, const render::Camera& camera, const Mat4& viewProjection) {
    if (!viewModel_) return;
    kit::WeaponHolder* holder = kit::WeaponHolder::instance.get();
    if (!holder || !holder->isActiveAndEnabled()) return;
    // Unscaled time, so the motions keep their pace when the game's time scale changes. The step
    // is capped at 0.1 s to keep a stall from skipping through them.
    const double now = e.time().unscaledTime;
    const float dt = static_cast<float>(std::clamp(e.time().unscaledDeltaTime, 0.0, 0.1));
    Model model;
    const kit::Weapon* w = holder->currentWeapon();
    const bool raised = holder->throwableRaised();
    if (raised) {
        const kit::Throwable* t = holder->throwable();
        model = t && t->flashBang ? Model::Flashbang : Model::Grenade;
    } else if (w) {
        model = modelOfWeapon(*w);
    } else {
        return;
    }
    // Motions: a switch lowers the old and raises the new, a shot kicks back, a reload tips the gun,
    // the end of a raise is the throw.
    if (static_cast<int>(model) != view_.model) {
        // Going from a raised throwable back to the weapon counts as a throw and leaves switchedAt
        // alone, so the weapon lunges forward without also rising from below.
        if (view_.raised && !raised) view_.thrownAt = now;
        else view_.switchedAt = now;
        view_.model = static_cast<int>(model);
        // Forgets the old weapon's count; otherwise changing from 30 rounds to a gun with 7 would
        // look like a shot and kick.
        view_.rounds = -1;
    }
    view_.raised = raised;
    const int rounds = w && !raised ? w->roundsLeft() : -1;
    // A falling count is how a shot is noticed. Both counts must be known, -1 meaning none; a
    // reload raises the count and so gives no kick.
    if (view_.rounds >= 0 && rounds >= 0 && rounds < view_.rounds) view_.kick = 1;
    view_.rounds = rounds;
    // A full kick dies away in 1/9 s.
    view_.kick = std::max(0.0f, view_.kick - dt * 9);
    const float reloadTarget = w && !raised && w->isReloading() ? 1.0f : 0.0f;
    // Eases towards the target by a tenth of a second's time constant, so the gun tips and returns
    // smoothly even though isReloading flips at once.
    view_.reload += (reloadTarget - view_.reload) * std::min(1.0f, dt * 10);

    const float up = easeOut(static_cast<float>(now - view_.switchedAt) / 0.3f);
    const float thrown = static_cast<float>(now - view_.thrownAt);
    Mat4 frame = unscaled(viewModel_->transform());
    const bool pistolLike = model == Model::Pistol || model == Model::Revolver;
    const bool handHeld = model == Model::Knife || model == Model::Grenade || model == Model::Flashbang;
    // Per model: how far forward of the rig's origin it sits so the stock meets the shoulder.
    Vec3 offset{0, 0, 0};
    if (pistolLike) offset = {-0.1f, 0.1f, 0.22f};
    else if (handHeld) offset = {-0.02f, 0.03f, 0.1f};
    else if (model == Model::Sniper) offset = {-0.02f, 0.03f, 0.26f};
    else offset = {-0.02f, 0.03f, 0.2f};
    // A new weapon starts 0.3 below its place and rises over 0.3 s; a reload holds it 0.06 lower.
    offset.y -= (1 - up) * 0.3f + view_.reload * 0.06f;
    offset.z -= view_.kick * 0.05f;
    // Half a sine wave: forward by 0.2 at 0.175 s after the throw and back in place at 0.35 s.
    if (thrown < 0.35f) offset.z += std::sin(thrown / 0.35f * 3.14159265f) * 0.2f;
    Mat4 local = glm::translate(Mat4(1), offset);
    local = glm::rotate(local, glm::radians(-4.0f), Vec3{0, 1, 0}); // towards the crosshair
    // Each rotation is multiplied on the right, so it turns the gun about its own origin after the
    // offset has placed it. Changing the order changes the pose.
    local = glm::rotate(local, glm::radians(-8.0f * view_.kick - 25.0f * view_.reload), Vec3{1, 0, 0});
    local = glm::rotate(local, glm::radians(30.0f * view_.reload), Vec3{0, 0, 1});
    if (model == Model::Knife) local = glm::rotate(local, glm::radians(-20.0f), Vec3{0, 1, 0});
    const Mat4 gun = frame * local;
    drawPiece(models_[static_cast<int>(model)], gun, {1, 1, 1, 1}, viewProjection);

    // The player's forearms and gloved hands on the weapon, coming from below the screen's edge.
    const engine::Color sleeve{0.22f, 0.25f, 0.3f, 1}, glove{0.3f, 0.24f, 0.18f, 1};
    const Grip grip = gripOf(model);
    for (int k = 0; k < 2; ++k) {
        if (k == 0 && handHeld) continue; // one hand holds a knife or a throwable
        Vec3 wristLocal = (k == 0 ? grip.left : grip.right) + Vec3{0, 0.04f, 0};
        // During the larger part of a reload the left hand leaves the grip. The lines after this
        // one replace the position for throwables, knives and pistols, so it takes effect for the
        // long guns.
        if (k == 0 && view_.reload > 0.5f) wristLocal = {0, -0.14f, 0.05f};
        if (handHeld) wristLocal = {0, -0.06f, -0.03f};
        if (pistolLike) wristLocal = k == 0 ? Vec3{-0.035f, -0.1f, -0.02f} : Vec3{0.0f, -0.06f, -0.09f};
        const Vec3 wrist = Vec3(gun * glm::vec4(wristLocal, 1));
        Vec3 elbowOffset = k == 0 ? Vec3{-0.2f, -0.26f, -0.16f} : Vec3{0.16f, -0.26f, -0.24f};
        if (pistolLike) elbowOffset = k == 0 ? Vec3{-0.12f, -0.3f, -0.2f} : Vec3{0.14f, -0.3f, -0.22f};
        // The wrist goes through local, but the offset is added afterwards in the rig's axes. The
        // elbow thus moves with the weapon without swinging round when the gun tips, and stays
        // below the view. The forearm's length is the offset's own, about 0.365 for the left arm
        // on a long gun.
        const Vec3 elbow = Vec3(frame * glm::vec4(Vec3(local * glm::vec4(wristLocal, 1)) + elbowOffset, 1));
        Vec3 y = glm::normalize(elbow - wrist);
        // Builds perpendicular axes round the arm, with the rig's forward axis settling the roll.
        // The elbow offsets all have sideways and downward parts, so y is never parallel to that
        // axis and the cross product does not vanish.
        Vec3 x = glm::normalize(glm::cross(y, Vec3(frame[2])));
        const Vec3 z = glm::cross(x, y);
        Mat4 fore(glm::vec4(x, 0), glm::vec4(y, 0), glm::vec4(z, 0), glm::vec4(elbow, 1));
        // The forearm piece hangs down from its joint: put its joint at the elbow, pointing at the wrist.
        fore[1] = glm::vec4(y * (glm::length(elbow - wrist) / FigureSizes::forearm), 0);
        drawPiece(models_[static_cast<int>(Model::Forearm)], fore, sleeve, viewProjection);
        // The hand shares the forearm's axes, unstretched, so the two line up at the wrist.
        Mat4 hand(glm::vec4(x, 0), glm::vec4(y, 0), glm::vec4(z, 0), glm::vec4(wrist, 1));
        drawPiece(models_[static_cast<int>(Model::Hand)], hand, glove, viewProjection);
    }
    (void)camera;
}

} // namespace game
