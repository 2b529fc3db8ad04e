// The physics service: bodies for components, the fixed-step loop, transform sync, event dispatch, queries.
// Sections: install · attaching components · flush (pending bodies) · frame · events · queries ·
// registration.
#include "platform/physics/physics_system.h"

#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>
#include <cmath>

namespace physics {

namespace detail {
void registerColliderTypes();
void registerRigidbodyTypes();
void registerJointTypes();
void registerCharacterTypes();
} // namespace detail

// ---------------------------------------------------------------- install

PhysicsSystem::PhysicsSystem(engine::Engine& engine) : engine_(engine) {
    colliders_.reserve(256);
    pending_.reserve(64);
    // Layer 2 ignores ray casts but still collides; nothing to set up for it here.
}

PhysicsSystem::~PhysicsSystem() {
    // Leaves the frame loop before any member goes away, and clears the flags below so that no
    // component believes it is still in a list that is gone.
    engine_.removeSystem(this);
    // Components outlive nothing here: the engine destroys objects first, and each detaches itself.
    for (Collider* c : colliders_)
        c->listed_ = false;
    for (Rigidbody* r : bodies_)
        r->listed_ = false;
    for (Joint* j : joints_)
        j->listed_ = false;
}

namespace {
// The bodies an overlap query found, per thread; made with the first physics system of the thread, so
// the first blast or alert in play finds it ready.
std::vector<BodyId>& overlapScratch() {
    thread_local std::vector<BodyId> ids = [] {
        std::vector<BodyId> v;
        v.reserve(256);
        return v;
    }();
    return ids;
}
} // namespace

// Creates the service on first use, readies this thread's query scratch and registers for the
// Physics phase. find is the variant that never creates, used for teardown and queries.
PhysicsSystem& PhysicsSystem::of(engine::Engine& engine) {
    if (auto* s = engine.service<PhysicsSystem>()) return *s;
    overlapScratch();
    auto& s = engine.setService(std::make_unique<PhysicsSystem>(engine));
    engine.addSystem(engine::Engine::Phase::Physics, &s);
    return s;
}

PhysicsSystem* PhysicsSystem::find(const engine::Engine& engine) {
    return engine.service<PhysicsSystem>();
}

// ---------------------------------------------------------------- attaching components

void PhysicsSystem::attach(Collider& c) {
    // Only lists the collider; its body is made by the next flush, by when the object's rigid body
    // may be attached too, so the two can wake in either order. listed_ keeps a repeated attach
    // from adding it twice.
    if (!c.listed_) {
        colliders_.push_back(&c);
        c.listed_ = true;
    }
    dirty_ = true;
}

void PhysicsSystem::dropFrom(std::vector<Collider*>& list, Collider* c) {
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

// Undoes what attach and flush set up. A shape that rode on a rigid body leaves by marking that
// body for a rebuild without it. Layer and shape memory are reset so that a later enable counts as
// new. A second call, as when a disabled collider is destroyed, finds nothing left to do.
void PhysicsSystem::detach(Collider& c) {
    if (c.body_) world_.removeBody(c.body_);
    c.body_ = {};
    if (Rigidbody* r = c.partOf_) {
        r->dirty_ = true;
        // The owner record is what hits and events report, so it must not keep pointing at a
        // collider that is leaving.
        if (r->owner_.collider == &c) r->owner_.collider = nullptr;
        dirty_ = true;
    }
    c.partOf_ = nullptr;
    c.layer_ = -1;
    c.lastShapes_.clear();
    c.lastShapeCount_ = 0;
    if (c.listed_) dropFrom(colliders_, &c);
    c.listed_ = false;
}

// With their own bodies removed, the object's solid colliders look unplaced to the next flush,
// which then puts their shapes on this body. Triggers and character controllers keep standing
// alone.
void PhysicsSystem::attach(Rigidbody& r) {
    if (!r.listed_) {
        bodies_.push_back(&r);
        r.listed_ = true;
    }
    r.dirty_ = true;
    // Solid colliders of its object that stood on their own now ride on it.
    for (Collider* c : colliders_)
        if (&c->object() == &r.object() && c->body_ && !c->isTrigger &&
            !engine::componentCast<CharacterController>(c)) {
            world_.removeBody(c->body_);
            c->body_ = {};
        }
    dirty_ = true;
}

void PhysicsSystem::detach(Rigidbody& r) {
    if (r.body_) {
        // Kept for rebuild, so a dynamic body switched off in flight carries on at the same linear
        // velocity when it returns. Its spin is not kept.
        r.pendingVelocity_ = world_.velocity(r.body_);
        world_.removeBody(r.body_); // its joints go with it; they are remade when it comes back
    }
    r.body_ = {};
    r.owner_.collider = nullptr;
    for (Collider* c : colliders_)
        if (c->partOf_ == &r) c->partOf_ = nullptr; // placed again on their own at the next flush
    if (r.listed_) bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), &r), bodies_.end());
    r.listed_ = false;
    dirty_ = true;
}

void PhysicsSystem::attach(Joint& j) {
    if (!j.listed_) {
        joints_.push_back(&j);
        j.listed_ = true;
    }
    dirty_ = true;
}

void PhysicsSystem::detach(Joint& j) {
    if (j.joint_) world_.removeJoint(j.joint_);
    j.joint_ = {};
    if (j.listed_) joints_.erase(std::remove(joints_.begin(), joints_.end(), &j), joints_.end());
    j.listed_ = false;
}

// The world ignores pairs of bodies, so for a collider on a rigid body this covers all of that
// body's shapes. Flushing first gives both sides their current bodies.
void PhysicsSystem::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    flush();
    auto bodyOf = [](Collider& c) { return c.partOf_ ? c.partOf_->body_ : c.body_; };
    world_.setIgnorePair(bodyOf(a), bodyOf(b), ignore);
    // Kept so the pair stays ignored when either body is rebuilt.
    auto same = [&](const auto& p) {
        return (p.first == &a && p.second == &b) || (p.first == &b && p.second == &a);
    };
    ignored_.erase(std::remove_if(ignored_.begin(), ignored_.end(), same), ignored_.end());
    if (ignore) ignored_.emplace_back(&a, &b);
}

void PhysicsSystem::expect(int bodies, int joints) {
    expectedBodies_ += bodies;
    expectedJoints_ += joints;
}

// Grows the lists and the world ahead of components that announced themselves through expect, so
// that waking them later need not regrow the lists. With 10 bodies announced and 3 attached ones
// still unbuilt, the world is asked for 13. The totals are then zeroed, so each announcement
// counts once.
void PhysicsSystem::makeRoom() {
    if (expectedBodies_ == 0 && expectedJoints_ == 0) return;
    const auto n = static_cast<std::size_t>(expectedBodies_);
    colliders_.reserve(colliders_.size() + n);
    bodies_.reserve(bodies_.size() + n);
    joints_.reserve(joints_.size() + static_cast<std::size_t>(expectedJoints_));
    ignored_.reserve(ignored_.size() + n);
    pending_.reserve(pending_.size() + 2 * n);
    // The world counts the bodies it holds; those attached since the last flush get theirs at the next,
    // and must not take the room kept for the copies waiting switched off.
    int unbuilt = 0;
    for (const Collider* c : colliders_)
        unbuilt += !c->body_ && !c->partOf_ ? 1 : 0;
    for (const Rigidbody* r : bodies_)
        unbuilt += !r->body_ ? 1 : 0;
    world_.reserve(expectedBodies_ + unbuilt, expectedJoints_);
    expectedBodies_ = expectedJoints_ = 0;
}

// ---------------------------------------------------------------- flush

void PhysicsSystem::makeOwnBody(Collider& c) {
    engine::SceneObject& o = c.object();
    bool character = engine::componentCast<CharacterController>(&c) != nullptr;
    scratchShapes_.clear();
    c.shapes(scratchShapes_, glm::abs(o.transform().lossyScale()));
    BodyDesc d;
    Rigidbody* rb = c.attachedRigidbody();
    // Level geometry is static; anything else that can move (by its transform, a rigid body, or as the
    // player's capsule) is kinematic, so triggers notice it, trigger against trigger included.
    d.kind = character || rb || !o.isStatic() ? BodyKind::Kinematic : BodyKind::Static;
    d.shapes = scratchShapes_;
    // A capsule's body sits at its middle and never turns. Other shapes carry their own offset, so
    // their body sits at the object's origin.
    d.position = o.transform().position() + (character ? c.center : Vec3(0.0f));
    d.rotation = character ? Quat(1, 0, 0, 0) : o.transform().rotation();
    d.trigger = c.isTrigger;
    d.layer = o.layer();
    d.user = &c.owner_;
    c.body_ = world_.addBody(d);
    // A stamp meant not to match, so the next pose sync looks at this transform once; the pose
    // stored below then tells it whether anything has moved.
    c.syncedStamp_ = ~uint64_t(0);
    c.layer_ = o.layer();
    c.trigger_ = c.isTrigger;
    c.syncedPos_ = o.transform().position();
    c.syncedRot_ = o.transform().rotation();
}

// Makes the world body afresh from the component's fields, its transform and the colliders riding
// on it. The old velocities are read before the old body is removed, because they go with it;
// without an old body, the velocity saved at detach is used.
void PhysicsSystem::rebuild(Rigidbody& r) {
    engine::SceneObject& o = r.object();
    Vec3 v = r.pendingVelocity_, w(0.0f);
    if (r.body_) {
        v = world_.velocity(r.body_);
        w = world_.angularVelocity(r.body_);
        world_.removeBody(r.body_);
    }
    scratchShapes_.clear();
    r.owner_.collider = nullptr;
    Vec3 scale = glm::abs(o.transform().lossyScale());
    for (Collider* c : colliders_) {
        if (c->partOf_ != &r) continue;
        // Hits report one collider per body: the first in the service's list that rides on it.
        if (!r.owner_.collider) r.owner_.collider = c;
        c->shapes(scratchShapes_, scale);
        c->layer_ = o.layer();
        c->trigger_ = c->isTrigger;
    }
    BodyDesc d;
    d.kind = r.isKinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
    d.shapes = scratchShapes_;
    d.position = o.transform().position();
    d.rotation = o.transform().rotation();
    d.layer = o.layer();
    d.mass = r.mass;
    d.useGravity = r.useGravity;
    d.linearDamping = std::clamp(r.drag, 0.0f, 1.0f);
    d.angularDamping = std::clamp(r.angularDrag, 0.0f, 1.0f);
    d.user = &r.owner_;
    r.body_ = world_.addBody(d);
    // A kinematic body is moved by its transform, so any carried velocity is dropped.
    if (!r.isKinematic) {
        world_.setVelocity(r.body_, v);
        world_.setAngularVelocity(r.body_, w);
    }
    r.pendingVelocity_ = Vec3(0.0f);
    // Copies of the settings the world now has; run compares them with the fields to find later
    // changes.
    r.mass_ = r.mass;
    r.drag_ = r.drag;
    r.angularDrag_ = r.angularDrag;
    r.useGravity_ = r.useGravity;
    r.isKinematic_ = r.isKinematic;
    r.layer_ = o.layer();
    r.syncedStamp_ = ~uint64_t(0);
    r.writtenPos_ = d.position;
    r.writtenRot_ = d.rotation;
    r.dirty_ = false;
}

// Lets a kinematic or layer change made since the last frame take effect at once instead of at the
// next physics phase. Other settings are not checked here.
void PhysicsSystem::flush(Rigidbody& r) {
    if (r.listed_ && (r.isKinematic != r.isKinematic_ || r.layer_ != r.object().layer())) {
        r.dirty_ = true;
        dirty_ = true;
    }
    flush();
}

void PhysicsSystem::flush() {
    if (!dirty_) return;
    dirty_ = false;
    // Place colliders that have no body yet: on their object's rigid body when solid, else on their own.
    for (Collider* c : colliders_) {
        if (c->body_ || c->partOf_) continue;
        // Only a rigid body on the same object takes the shape in. A solid collider on a child
        // object gets its own kinematic body, even though attachedRigidbody finds the parent's.
        Rigidbody* rb = c->object().getComponent<Rigidbody>();
        bool onBody = rb && rb->listed_ && !c->isTrigger && !engine::componentCast<CharacterController>(c);
        if (onBody) {
            c->partOf_ = rb;
            rb->dirty_ = true;
        } else {
            makeOwnBody(*c);
        }
    }
    // After all colliders are placed, so one rebuild takes in every shape that joined; before the
    // joints, which need the new body ids.
    for (Rigidbody* r : bodies_)
        if (r->dirty_) rebuild(*r);
    // Joints once both parts have bodies; remade when either part's body was rebuilt.
    for (Joint* j : joints_) {
        Rigidbody* a = j->object().getComponent<Rigidbody>();
        Rigidbody* b = j->connectedBody.get();
        if (!a || !a->listed_ || !a->body_) continue;
        // A handle index of 0 means no connected body was set, and the joint holds to the world.
        // One that was set but is not ready makes the joint wait, rather than pinning the part to
        // the world.
        if (j->connectedBody.handle().index != 0 && (!b || !b->listed_ || !b->body_)) continue;
        BodyId bb = b ? b->body_ : BodyId{};
        if (j->joint_ && j->a_ == a->body_ && j->b_ == bb) continue;
        if (j->joint_) world_.removeJoint(j->joint_);
        JointDesc d;
        d.a = a->body_;
        d.b = bb;
        d.anchor = j->anchor * glm::abs(j->object().transform().lossyScale());
        d.axis = j->axis;
        d.collideConnected = j->enableCollision;
        j->describe(d);
        j->joint_ = world_.addJoint(d);
        j->a_ = d.a;
        j->b_ = bb;
    }
    auto bodyOf = [](Collider* c) { return c->partOf_ ? c->partOf_->body_ : c->body_; };
    std::erase_if(ignored_, [](const auto& p) { return !p.first || !p.second; }); // either side gone
    // A rebuilt body has a new id, so every kept pair is told to the world again, changed or not.
    for (auto& [a, b] : ignored_)
        if (a && b) world_.setIgnorePair(bodyOf(a.get()), bodyOf(b.get()), true);
}

// Notices what game code or content changed on live components: layers, trigger flags, sizes, rigid body
// settings. Static level objects are left alone: they never change.
void PhysicsSystem::refreshCollider(Collider& c) {
    engine::SceneObject& o = c.object();
    // A newly attached collider has layer -1, so even a static one may pass here once before its
    // body is made; afterwards only a new layer lets it through.
    if (o.isStatic() && c.layer_ == o.layer()) return;
    scratchShapes_.clear();
    c.shapes(scratchShapes_, glm::abs(o.transform().lossyScale()));
    // Field by field (not as bytes: Shape has padding).
    auto equal = [](const Shape& x, const Shape& y) {
        return x.type == y.type && x.center == y.center && x.rotation == y.rotation &&
               x.halfExtents == y.halfExtents && x.radius == y.radius && x.height == y.height && x.axis == y.axis;
    };
    bool same = scratchShapes_.size() == c.lastShapeCount_ &&
                (c.lastShapeCount_ == 1 ? equal(scratchShapes_[0], c.lastShape_)
                                        : std::equal(scratchShapes_.begin(), scratchShapes_.end(),
                                                     c.lastShapes_.begin(), c.lastShapes_.end(), equal));
    bool changed = !same || c.layer_ != o.layer() || c.trigger_ != c.isTrigger;
    if (!changed) return;
    // A count of 0 means no shapes were noted since the collider was attached. If a flush has
    // already made its body, that body came from these same values and needs no update.
    bool first = c.lastShapeCount_ == 0;
    c.lastShapeCount_ = scratchShapes_.size();
    if (c.lastShapeCount_ == 1)
        c.lastShape_ = scratchShapes_[0];
    else
        c.lastShapes_.assign(scratchShapes_.begin(), scratchShapes_.end());
    if (first && c.layer_ == o.layer() && c.trigger_ == c.isTrigger) return; // just made from these values
    // The shape belongs to the rigid body, so the whole body is rebuilt rather than changed in
    // place. Turned into a trigger, the collider leaves it and the next flush gives it a body of
    // its own.
    if (c.partOf_) {
        c.partOf_->dirty_ = true;
        if (c.isTrigger) { // a trigger stands on its own
            if (c.partOf_->owner_.collider == &c) c.partOf_->owner_.collider = nullptr;
            c.partOf_ = nullptr;
        }
        dirty_ = true;
    } else if (c.body_) {
        if (c.trigger_ != c.isTrigger && c.isTrigger == false && c.object().getComponent<Rigidbody>()) {
            world_.removeBody(c.body_); // a solid collider joins its rigid body
            c.body_ = {};
            dirty_ = true;
        } else {
            world_.setShapes(c.body_, scratchShapes_);
            world_.setTrigger(c.body_, c.isTrigger);
            world_.setLayer(c.body_, o.layer());
        }
    }
    c.layer_ = o.layer();
    c.trigger_ = c.isTrigger;
}

// ---------------------------------------------------------------- frame

void PhysicsSystem::syncCharacter(CharacterController& c) {
    if (!c.body_) return;
    engine::Transform& t = c.transform();
    Vec3 p = t.position();
    // Only the position counts, as the capsule stays upright; turning the object does not move its
    // body.
    if (p != c.syncedPos_) world_.moveKinematic(c.body_, p + c.center, Quat(1, 0, 0, 0));
    c.syncedPos_ = p;
}

void PhysicsSystem::syncPoses() {
    // Only what moved since the last sync: the world stamp says so without computing any placement.
    for (Collider* c : colliders_) {
        if (!c->body_ || c->object().isStatic()) continue;
        const uint64_t stamp = c->transform().worldStamp();
        if (stamp == c->syncedStamp_) continue;
        c->syncedStamp_ = stamp;
        if (auto* cc = engine::componentCast<CharacterController>(c)) {
            syncCharacter(*cc);
            continue;
        }
        engine::Transform& t = c->transform();
        Vec3 p = t.position();
        Quat q = t.rotation();
        if (p == c->syncedPos_ && q == c->syncedRot_) continue;
        world_.moveKinematicBeforeStep(c->body_, p, q);
        c->syncedPos_ = p;
        c->syncedRot_ = q;
    }
    for (Rigidbody* r : bodies_) {
        if (!r->body_) continue;
        engine::Transform& t = r->transform();
        const uint64_t stamp = t.worldStamp();
        if (stamp == r->syncedStamp_) continue;
        r->syncedStamp_ = stamp;
        Vec3 p = t.position();
        Quat q = t.rotation();
        // Kinematic bodies follow their transforms; a dynamic one only when game code moved it.
        if (p == r->writtenPos_ && q == r->writtenRot_) continue;
        if (r->isKinematic)
            world_.moveKinematicBeforeStep(r->body_, p, q);
        else
            world_.setPose(r->body_, p, q);
        r->writtenPos_ = p;
        r->writtenRot_ = q;
    }
}

void PhysicsSystem::writeBack() {
    for (Rigidbody* r : bodies_) {
        // A sleeping body has not moved, so its transform is left untouched and keeps its stamp
        // for the next sync.
        if (!r->body_ || r->isKinematic || world_.isSleeping(r->body_)) continue;
        engine::Transform& t = r->transform();
        t.setPosition(world_.position(r->body_));
        t.setRotation(world_.rotation(r->body_));
        // Read back rather than copied from the world: under a parent the transform may round the
        // pose, and the next sync must compare with what it will actually read.
        r->writtenPos_ = t.position();
        r->writtenRot_ = t.rotation();
        // What the body was told matches the transform as it is now: the next sync reads its pose again
        // only if something moves it (or a parent) before then.
        r->syncedStamp_ = t.worldStamp();
    }
}

void PhysicsSystem::run(engine::Engine& engine, engine::Engine::Phase phase) {
    if (phase != engine::Engine::Phase::Physics) return;
    // The order matters: changed fields are noticed first, then the flush makes missing bodies,
    // then poses are sent to them, then the steps run. Poses cannot go to a body that has yet to
    // be made.
    makeRoom();
    stepsLastFrame_ = 0;
    for (Collider* c : colliders_)
        refreshCollider(*c);
    for (Rigidbody* r : bodies_) {
        // These two need a new body; the settings below can be changed on the live one.
        if (r->isKinematic != r->isKinematic_ || r->layer_ != r->object().layer()) {
            r->dirty_ = true;
            dirty_ = true;
            continue;
        }
        if (!r->body_) continue;
        if (r->mass != r->mass_) world_.setMass(r->body_, r->mass);
        if (r->useGravity != r->useGravity_) world_.setUseGravity(r->body_, r->useGravity);
        if (r->drag != r->drag_ || r->angularDrag != r->angularDrag_)
            world_.setDamping(r->body_, std::clamp(r->drag, 0.0f, 1.0f),
                              std::clamp(r->angularDrag, 0.0f, 1.0f));
        r->mass_ = r->mass;
        r->useGravity_ = r->useGravity;
        r->drag_ = r->drag;
        r->angularDrag_ = r->angularDrag;
    }
    flush();
    syncPoses();
    // Scaled time: nothing moves at time scale 0. A long frame runs a few steps, never an unbounded catch-up.
    double fixed = engine.time().fixedDeltaTime > 0 ? engine.time().fixedDeltaTime : 1.0 / 60;
    accumulator_ += engine.time().deltaTime;
    // With a step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over. The 1e-9 lets a
    // step through when rounding leaves the sum a hair short.
    while (accumulator_ + 1e-9 >= fixed) {
        accumulator_ -= fixed;
        if (stepsLastFrame_ == maxSteps_) {
            // Whole steps beyond the limit are dropped and only the fraction is kept. If the limit
            // were 5, a frame of 0.25 at a step of 0.02 would run 5 steps, have 0.13 left after
            // the sixth subtraction and carry 0.01 over.
            accumulator_ = std::fmod(accumulator_, fixed);
            break;
        }
        world_.step(float(fixed));
        ++stepsLastFrame_;
        // Transforms are written before the events go out, so callbacks see where this step left
        // things. The flush after them builds what they enabled or changed, in time for the next
        // step.
        writeBack();
        dispatch();
        flush();
    }
    world_.updateBounds(); // no step this frame (time scale 0): the moved bodies' bounds now
}

// ---------------------------------------------------------------- events

namespace {

// Offers the event to the object's components one by one, passing over any that are empty or
// inactive when their turn comes. Each call goes through the engine's guarded, labelled with the
// event's name.
template <class F>
void sendToObject(engine::Engine& engine, engine::SceneObject& o, const engine::Ref<Collider>& other,
                  std::string_view what, F&& call) {
    // By index: a callback may add components to this object.
    for (std::size_t i = 0; i < o.components().size(); ++i) {
        engine::Component* c = o.components()[i].get();
        if (!c || !c->isActiveAndEnabled()) continue;
        engine.guarded(*c, what, [&] { call(*c); });
        if (!other) return; // the other side went away inside a callback
    }
}

} // namespace

void PhysicsSystem::dispatch() {
    const auto& events = world_.events();
    if (events.empty()) return;
    // Refs first: a callback can disable or destroy anything, and then it hears nothing more.
    pending_.clear();
    for (const ContactEvent& e : events) {
        auto* oa = static_cast<BodyOwner*>(e.userA);
        auto* ob = static_cast<BodyOwner*>(e.userB);
        // A body whose owner has no collider has nothing to report to the other side, so its
        // events are dropped.
        if (!oa || !ob || !oa->collider || !ob->collider) continue;
        pending_.push_back({oa->collider, ob->collider, e.type, e.point, e.normal, e.relativeVelocity});
    }
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        Pending p = pending_[i];
        for (int side = 0; side < 2; ++side) {
            const engine::Ref<Collider>& self = side == 0 ? p.a : p.b;
            const engine::Ref<Collider>& other = side == 0 ? p.b : p.a;
            Collider* me = self.get();
            Collider* it = other.get();
            // Checked again for the second side, since the first side's callbacks may have
            // disabled or destroyed either collider; the second side is then not told.
            if (!me || !it || !me->isActiveAndEnabled() || !it->isActiveAndEnabled()) break;
            engine::SceneObject& o = me->object();
            switch (p.type) {
            case EventType::TriggerEnter:
                sendToObject(engine_, o, other, "onTriggerEnter", [&](engine::Component& c) {
                    if (Collider* x = other.get()) c.onTriggerEnter(*x);
                });
                break;
            case EventType::TriggerExit:
                sendToObject(engine_, o, other, "onTriggerExit", [&](engine::Component& c) {
                    if (Collider* x = other.get()) c.onTriggerExit(*x);
                });
                break;
            case EventType::CollisionEnter: {
                Collision col;
                col.collider = it;
                col.rigidbody = it->attachedRigidbody();
                col.object = &it->object();
                col.point = p.point;
                // The event is given as the first side sees it, so the second gets both vectors
                // reversed: a relative velocity of (0, -3, 0) becomes (0, 3, 0), with a speed of 3
                // for both.
                col.normal = side == 0 ? p.normal : -p.normal;
                col.relativeVelocity = side == 0 ? p.relativeVelocity : -p.relativeVelocity;
                col.relativeSpeed = glm::length(p.relativeVelocity);
                sendToObject(engine_, o, other, "onCollisionEnter", [&](engine::Component& c) {
                    // The pointers in col are usable only while the other collider lives, so this
                    // is tested before each call.
                    if (other) c.onCollisionEnter(col);
                });
                break;
            }
            }
        }
    }
}

// ---------------------------------------------------------------- queries

engine::SceneObject* RaycastHit::object() const {
    return collider ? &collider->object() : nullptr;
}

uint32_t layerBit(int layer) {
    // A layer outside the range gives no bit instead of an undefined shift.
    return layer >= 0 && layer < kLayerCount ? 1u << layer : 0u;
}

uint32_t layerMask(std::initializer_list<int> layers) {
    uint32_t m = 0;
    for (int l : layers)
        m |= layerBit(l);
    return m;
}

void setLayerCollision(engine::Engine& e, int a, int b, bool collide) {
    PhysicsSystem::of(e).world().setLayerCollision(a, b, collide);
}

namespace {

World* queryWorld(engine::Engine& e) {
    // Looks the service up without creating it, so a query made before physics exists gets no
    // world. The flush makes bodies for colliders enabled since the last one, but it does not send
    // transforms moved since the last pose sync.
    PhysicsSystem* s = PhysicsSystem::find(e);
    if (!s) return nullptr;
    s->flush();
    return &s->world();
}

// Turns a world hit into components. The result is false for a rigid body without colliders
// although out has been written by then, so callers must go by the return value.
bool fill(const RayHit& h, RaycastHit& out) {
    auto* owner = static_cast<BodyOwner*>(h.user);
    if (!owner) return false;
    out.collider = owner->collider;
    out.rigidbody = owner->rigidbody ? owner->rigidbody
                                     : (owner->collider ? owner->collider->attachedRigidbody() : nullptr);
    out.point = h.point;
    out.normal = h.normal;
    out.distance = h.distance;
    return out.collider != nullptr;
}

} // namespace

bool raycast(engine::Engine& e, engine::Vec3 origin, engine::Vec3 dir, float maxDistance, uint32_t mask,
             RaycastHit& out, bool hitTriggers, BodyId ignore) {
    World* w = queryWorld(e);
    RayHit h;
    return w && w->raycast(origin, dir, maxDistance, mask, h, hitTriggers, ignore) && fill(h, out);
}

bool sphereCast(engine::Engine& e, engine::Vec3 origin, float radius, engine::Vec3 dir, float maxDistance,
                uint32_t mask, RaycastHit& out, bool hitTriggers, BodyId ignore) {
    World* w = queryWorld(e);
    RayHit h;
    return w && w->sphereCast(origin, radius, dir, maxDistance, mask, h, hitTriggers, ignore) && fill(h, out);
}

// Appends to out without clearing it and returns how many were added. The world reports bodies, so
// a rigid body with several colliders is listed once, by the collider in its owner record.
int overlapSphere(engine::Engine& e, engine::Vec3 center, float radius, uint32_t mask,
                  std::vector<Collider*>& out, bool hitTriggers) {
    World* w = queryWorld(e);
    if (!w) return 0;
    std::vector<BodyId>& ids = overlapScratch();
    ids.clear();
    w->overlapSphere(center, radius, mask, ids, hitTriggers);
    int n = 0;
    for (BodyId id : ids) {
        auto* owner = static_cast<BodyOwner*>(w->user(id));
        if (!owner || !owner->collider) continue;
        out.push_back(owner->collider);
        ++n;
    }
    return n;
}

bool lineOfSight(engine::Engine& e, engine::Vec3 from, engine::Vec3 to, uint32_t mask) {
    World* w = queryWorld(e);
    // Without a physics service nothing can block the view, so the answer is true.
    return !w || w->lineOfSight(from, to, mask);
}

bool stepProjectile(engine::Engine& e, engine::Vec3& position, engine::Vec3 velocity, float dt, uint32_t mask,
                    RaycastHit& out, bool hitTriggers, BodyId ignore) {
    World* w = queryWorld(e);
    // With no world the projectile still flies, in a straight line and without hits.
    if (!w) {
        position += velocity * dt;
        return false;
    }
    RayHit h;
    return w->stepProjectile(position, velocity, dt, mask, h, hitTriggers, ignore) && fill(h, out);
}

// ---------------------------------------------------------------- registration

void registerTypes() {
    // Colliders go first, so Collider is registered before CharacterController names it as its
    // base.
    detail::registerColliderTypes();
    detail::registerRigidbodyTypes();
    detail::registerJointTypes();
    detail::registerCharacterTypes();
}

} // namespace physics
