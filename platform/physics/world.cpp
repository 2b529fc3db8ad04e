// Bullet behind physics::World.
// Sections: conversions and shapes · filtering · bodies · joints · stepping and pair diffing ·
// queries · character sweep-and-slide.
#include "platform/physics/world.h"

#include "platform/physics/bullet_heap.h"
#include "platform/physics/overlap.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace physics {
namespace {

btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 gl(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat gl(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

// The same numbers to the bit (a signed zero included), so what is worked out from them comes out the same.
bool sameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(&a[0], &b[0], 3 * sizeof(btScalar)) == 0;
}
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool samePose(const btTransform& a, const btTransform& b) {
    return sameBits(a.getOrigin(), b.getOrigin()) && sameBits(a.getBasis()[0], b.getBasis()[0]) &&
           sameBits(a.getBasis()[1], b.getBasis()[1]) && sameBits(a.getBasis()[2], b.getBasis()[2]);
}

constexpr std::size_t kShapesPerBody = 4; // a compound of a few parts at most, as a rule

uint64_t pairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(a) << 32) | b;
}

std::unique_ptr<btCollisionShape> makePrimitive(const Shape& s) {
    switch (s.type) {
    case ShapeType::Box:
        return std::make_unique<btBoxShape>(bt(glm::max(s.halfExtents, Vec3(1e-3f))));
    case ShapeType::Sphere:
        return std::make_unique<btSphereShape>(std::max(s.radius, 1e-3f));
    case ShapeType::Capsule: {
        float r = std::max(s.radius, 1e-3f);
        float h = std::max(s.height - 2 * r, 0.0f);
        if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
        if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
        return std::make_unique<btCapsuleShape>(r, h);
    }
    }
    return nullptr;
}

} // namespace

struct BodySlot {
    std::unique_ptr<btRigidBody> rb;
    std::vector<std::unique_ptr<btCollisionShape>> shapes; // [0] is the one the body uses
    std::vector<Shape> desc;
    BodyKind kind = BodyKind::Static;
    bool trigger = false;
    bool useGravity = true;
    int layer = 0;
    float mass = 1.0f;
    uint32_t generation = 1;
    bool live = false;
    void* user = nullptr;
    Vec3 preVelocity{0.0f};
    int joints = 0; // joints holding it (a ragdoll part)
    // For trigger tests: the pose at this body's first trigger test of the step, and whether it differs
    // from the one before (or the body's pairs were rebuilt since).
    btTransform testedPose;
    uint64_t testedStep = 0;
    bool poseChanged = true;
    bool pairsRebuilt = true;
    // Its shapes placed at testedPose, for the shape tests (the first few; a body with more places the
    // rest for each test).
    PlacedShape placed[kShapesPerBody];
    // A kinematic body that did not move between steps gets the same (still) velocity from Bullet each
    // step: it is kept with the pose it came from, and used again while that holds.
    btTransform stillPose;
    btVector3 stillLinear, stillAngular;
    float stillStep = 0.0f;
    bool stillKept = false;
    uint32_t revision = 0; // bumps whenever Bullet's body is (re)inserted: new shape, kind, flags
};

// A capsule sweep, kept with the bodies it met (in the order the broadphase gave them) and their poses:
// asked again from the same place while all of them still hold, Bullet would find the same hit.
constexpr int kSweepMemoBodies = 8;
struct SweepMemo {
    struct Met {
        const btCollisionObject* object = nullptr;
        uint32_t slot = 0, revision = 0;
        btTransform pose;
    };
    bool kept = false;
    float radius = 0, halfHeight = 0;
    btVector3 from, to;
    uint32_t mask = 0;
    BodyId ignore;
    Met met[kSweepMemoBodies];
    int count = 0;
    bool overflow = false; // met more than it keeps: not used again
    bool stopped = false;  // a hit at the start ended the sweep: bodies after met[count - 1] did not count
    bool hit = false;
    float fraction = 1;
    btVector3 normal, point;
};

// Linear (m/s) and angular (rad/s) speeds under which a jointed part may fall asleep (Bullet's 0.8 and 1.0
// stay for lone bodies).
constexpr float kJointedSleepSpeed = 2.0f;
// Seconds a jointed part stays under those speeds before it may sleep (Bullet's half second for the rest).
// Under 2 m/s for this long, a part is no longer falling or bouncing higher than a few centimetres.
constexpr float kJointedSleepDelay = 0.15f;

// Named apart from the Joint component: two physics::Joint types would break the one-definition rule.
struct JointSlot {
    std::unique_ptr<btTypedConstraint> c;
    uint32_t a = 0, b = 0; // slot indices (+1), 0 = world
    uint32_t generation = 1;
    bool live = false;
};

// Bullet's world, its kinematic velocities taken from what it already worked out for a body that has not
// moved (hit zones and detectors of soldiers standing still, doors and lifts at rest): the same values.
struct DynamicsWorld : btDiscreteDynamicsWorld {
    World::Impl* w = nullptr;
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    BodySlot* slotOf(btCollisionObject* o) const;

    void saveKinematicState(btScalar dt) override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btRigidBody* rb = btRigidBody::upcast(m_collisionObjects[i]);
            if (!rb || rb->getActivationState() == ISLAND_SLEEPING || !rb->isKinematicObject()) continue;
            BodySlot* b = slotOf(rb);
            const btTransform& t = rb->getWorldTransform();
            const bool still = dt != btScalar(0) && !rb->getMotionState() &&
                               samePose(t, rb->getInterpolationWorldTransform());
            if (b && still && b->stillKept && sameBits(b->stillStep, dt) && samePose(t, b->stillPose)) {
                // What Bullet would work out again from the same two poses.
                if (!sameBits(rb->getLinearVelocity(), b->stillLinear)) rb->setLinearVelocity(b->stillLinear);
                if (!sameBits(rb->getAngularVelocity(), b->stillAngular))
                    rb->setAngularVelocity(b->stillAngular);
                rb->setInterpolationLinearVelocity(b->stillLinear);
                rb->setInterpolationAngularVelocity(b->stillAngular);
                continue;
            }
            rb->saveKinematicState(dt);
            if (!b) continue;
            b->stillKept = still;
            if (still) {
                b->stillPose = t;
                b->stillStep = dt;
                b->stillLinear = rb->getLinearVelocity();
                b->stillAngular = rb->getAngularVelocity();
            }
        }
    }
};

struct World::Impl {
    struct Filter : btOverlapFilterCallback {
        Impl* w = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
            auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
            int i0 = o0->getUserIndex(), i1 = o1->getUserIndex();
            if (i0 <= 0 || i1 <= 0) return true;
            // Static and kinematic solids never answer each other; a trigger wants anything that moves. Kind
            // and trigger come from Bullet's own flags (applyFlags keeps them the same as the slot's), next
            // to the index already read: this runs for every pair the broadphase finds. Bullet marks a
            // kinematic body static too (it has no mass).
            auto isStatic = [](const btCollisionObject* o) {
                return o->isStaticObject() && !o->isKinematicObject();
            };
            bool anyDynamic = !o0->isStaticOrKinematicObject() || !o1->isStaticOrKinematicObject();
            bool anyTrigger = !o0->hasContactResponse() || !o1->hasContactResponse();
            bool bothStatic = isStatic(o0) && isStatic(o1);
            if (!anyDynamic && !(anyTrigger && !bothStatic)) return false;
            if (!w->ignored.empty() &&
                std::binary_search(w->ignored.begin(), w->ignored.end(), pairKey(uint32_t(i0), uint32_t(i1))))
                return false;
            return true;
        }
    };

    // Trigger pairs never reach Bullet's contact generation (a box deep inside a big sphere would end in
    // its penetration solver): the near callback decides them with our own shape tests instead.
    struct Dispatcher : btCollisionDispatcher {
        Impl* w = nullptr;
        using btCollisionDispatcher::btCollisionDispatcher;
    };
    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        Impl& w = *static_cast<Dispatcher&>(d).w;
        auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        int i0 = o0->getUserIndex(), i1 = o1->getUserIndex();
        // A trigger is the one kind of body without contact response (see applyFlags).
        if (i0 > 0 && i1 > 0 && (!o0->hasContactResponse() || !o1->hasContactResponse())) {
            w.testTrigger(d, o0, o1);
            return;
        }
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
    }

    // A trigger pair that touched last step keeps touching within this margin, so it does not flicker.
    static constexpr float kStayMargin = 0.02f;

    void testTrigger(btCollisionDispatcher& d, const btCollisionObject* o0, const btCollisionObject* o1) {
        uint32_t s0 = uint32_t(o0->getUserIndex()), s1 = uint32_t(o1->getUserIndex());
        uint64_t key = pairKey(s0, s1);
        bool before = std::binary_search(pairsBefore.begin(), pairsBefore.end(), key);
        const bool moved = movedSinceLastStep(s0) | movedSinceLastStep(s1);
        // Two resting bodies are not looked at again, nor two that have not moved since the last step's
        // test of this pair (a pair new to the broadphase has a body that moved or was rebuilt): the pair
        // keeps what it was.
        if (!moved || !d.needsCollision(o0, o1)) {
            if (before) triggerPairs.push_back(key);
            return;
        }
        const BodySlot& a = bodies[s0 - 1];
        const BodySlot& b = bodies[s1 - 1];
        float slack = before ? kStayMargin : 0.0f;
        for (std::size_t i = 0; i < a.desc.size(); ++i)
            for (std::size_t j = 0; j < b.desc.size(); ++j)
                if (shapesOverlap(placed(a, i), placed(b, j), slack)) {
                    triggerPairs.push_back(key);
                    return;
                }
    }

    // Shape i of a body at the pose movedSinceLastStep kept for this step.
    static PlacedShape placed(const BodySlot& b, std::size_t i) {
        if (i < kShapesPerBody) return b.placed[i];
        const btTransform& t = b.testedPose;
        return place(b.desc[i], gl(t.getOrigin()), gl(t.getRotation()));
    }

    bool movedSinceLastStep(uint32_t slot) {
        BodySlot& b = bodies[slot - 1];
        if (b.testedStep != stepCount) {
            const btTransform& t = b.rb->getWorldTransform();
            b.poseChanged = b.pairsRebuilt || b.testedStep + 1 != stepCount || !(t == b.testedPose);
            b.testedPose = t;
            if (b.poseChanged) { // the same pose places the same shapes: only a new one is placed again
                const Vec3 p = gl(t.getOrigin());
                const Quat q = gl(t.getRotation());
                for (std::size_t i = 0; i < b.desc.size() && i < kShapesPerBody; ++i)
                    b.placed[i] = place(b.desc[i], p, q);
            }
            b.testedStep = stepCount;
            b.pairsRebuilt = false;
        }
        return b.poseChanged;
    }

    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Filter filter;

    std::vector<BodySlot> bodies;
    std::vector<uint32_t> freeBodies;
    // Storage made ahead (reserve) for slots not created yet.
    std::vector<std::vector<Shape>> spareDesc;
    std::vector<std::vector<std::unique_ptr<btCollisionShape>>> spareShapes;
    std::vector<JointSlot> joints;
    std::vector<uint32_t> freeJoints;
    std::vector<uint32_t> dynamicSlots; // slot indices (+1) of dynamic bodies, for velocity snapshots
    uint32_t layerMask[kLayerCount];
    std::vector<uint64_t> ignored; // sorted pair keys
    std::vector<uint64_t> pairsNow, pairsBefore;
    std::vector<uint64_t> triggerPairs; // touching trigger pairs found during this step
    std::vector<BodyId> staleBounds;    // moved before a step, bounds not yet updated
    std::vector<ContactEvent> events;
    std::size_t liveCount = 0;
    uint64_t stepCount = 0;
    SweepMemo sweeps[4]; // the last few capsule sweeps (up, across, down)
    int nextSweep = 0;

    Impl() {
        filter.w = this;
        dispatcher.w = this;
        world.w = this;
        dispatcher.setNearCallback(&nearCallback);
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        world.setForceUpdateAllAabbs(false);
        world.setGravity(btVector3(0, -9.81f, 0));
        // A body at rest (below Bullet's sleeping speeds) sleeps after half a second instead of two: a dead
        // soldier's ragdoll otherwise stays awake, nine jointed parts in every step, for most of the few
        // seconds it lies there. (Bullet keeps this time in one process-wide setting.)
        gDeactivationTime = 0.5f;
        std::fill(std::begin(layerMask), std::end(layerMask), kAllLayers);
        pairsNow.reserve(256);
        pairsBefore.reserve(256);
        triggerPairs.reserve(256);
        staleBounds.reserve(256);
        events.reserve(64);
    }

    ~Impl() {
        for (auto& j : joints)
            if (j.live) world.removeConstraint(j.c.get());
        for (auto& b : bodies)
            if (b.live) world.removeRigidBody(b.rb.get());
    }

    BodySlot* get(BodyId id) {
        if (!id || id.index > bodies.size()) return nullptr;
        BodySlot& b = bodies[id.index - 1];
        return b.live && b.generation == id.generation ? &b : nullptr;
    }
    const BodySlot* get(BodyId id) const { return const_cast<Impl*>(this)->get(id); }
    BodyId idOf(uint32_t slot) const { return {slot, bodies[slot - 1].generation}; }

    void buildShape(BodySlot& b) {
        b.shapes.clear();
        if (b.desc.size() == 1 && b.desc[0].center == Vec3(0.0f) && b.desc[0].rotation == Quat(1, 0, 0, 0)) {
            b.shapes.push_back(makePrimitive(b.desc[0]));
            return;
        }
        b.shapes.push_back(std::make_unique<btCompoundShape>(true, int(b.desc.size())));
        auto* compound = static_cast<btCompoundShape*>(b.shapes[0].get());
        for (const Shape& s : b.desc) {
            b.shapes.push_back(makePrimitive(s)); // [1..]: the children, in order
            compound->addChildShape(btTransform(bt(s.rotation), bt(s.center)), b.shapes.back().get());
        }
    }

    void applyMass(BodySlot& b) {
        btCollisionShape* shape = b.shapes[0].get();
        if (b.kind == BodyKind::Dynamic) {
            float m = std::max(b.mass, 1e-4f);
            btVector3 inertia(0, 0, 0);
            if (b.desc.empty())
                inertia = btVector3(m, m, m) * 0.1f;
            else
                shape->calculateLocalInertia(m, inertia);
            b.rb->setMassProps(m, inertia);
        } else {
            b.rb->setMassProps(0, btVector3(0, 0, 0));
        }
        b.rb->updateInertiaTensor();
    }

    void applyFlags(BodySlot& b) {
        int flags = b.rb->getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (b.kind == BodyKind::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
        if (b.kind == BodyKind::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (b.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        b.rb->setCollisionFlags(flags);
        if (b.kind == BodyKind::Kinematic)
            b.rb->setActivationState(DISABLE_DEACTIVATION);
        else if (b.kind == BodyKind::Dynamic)
            b.rb->forceActivationState(ACTIVE_TAG);
    }

    void insert(BodySlot& b) {
        b.pairsRebuilt = true;
        b.stillKept = false; // its kind may be new
        ++b.revision;
        applyFlags(b);
        applyMass(b);
        world.addRigidBody(b.rb.get(), int(1u << b.layer), int(layerMask[b.layer]));
        if (b.kind == BodyKind::Dynamic) {
            if (b.useGravity) {
                b.rb->setFlags(b.rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
                b.rb->setGravity(world.getGravity());
            } else {
                b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
                b.rb->setGravity(btVector3(0, 0, 0));
            }
            // Fast bodies sweep a sphere between steps so they do not pass through thin walls.
            float smallest = 0.25f;
            for (const Shape& s : b.desc)
                smallest =
                    std::min(smallest, s.type == ShapeType::Box
                                           ? std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z})
                                           : s.radius);
            b.rb->setCcdMotionThreshold(smallest);
            b.rb->setCcdSweptSphereRadius(smallest * 0.8f);
        }
    }

    // Re-inserting drops the body's broadphase pairs and manifolds; the pair diff forgets them silently.
    void reinsert(BodySlot& b, uint32_t slot) {
        world.removeRigidBody(b.rb.get());
        forgetPairs(slot);
        insert(b);
        refreshDynamicList();
    }

    void forgetPairs(uint32_t slot) {
        bodies[slot - 1].pairsRebuilt = true;
        auto touches = [slot](uint64_t k) { return uint32_t(k >> 32) == slot || uint32_t(k) == slot; };
        pairsBefore.erase(std::remove_if(pairsBefore.begin(), pairsBefore.end(), touches), pairsBefore.end());
    }

    void refreshDynamicList() {
        dynamicSlots.clear();
        for (uint32_t i = 0; i < bodies.size(); ++i)
            if (bodies[i].live && bodies[i].kind == BodyKind::Dynamic) dynamicSlots.push_back(i + 1);
    }

    // For queries, once per body the broadphase meets: the layer is the proxy's filter group (1 << layer,
    // see insert) and a trigger the body without contact response, so the slot is not read.
    static bool bodyMatches(const btBroadphaseProxy* proxy, uint32_t mask, bool hitTriggers, BodyId ignore) {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        int i = o->getUserIndex();
        if (i <= 0) return false;
        if (!(mask & uint32_t(proxy->m_collisionFilterGroup))) return false;
        if (!o->hasContactResponse() && !hitTriggers) return false;
        if (ignore && uint32_t(i) == ignore.index) return false;
        return true;
    }
};

BodySlot* DynamicsWorld::slotOf(btCollisionObject* o) const {
    int i = o->getUserIndex();
    return i > 0 && std::size_t(i) <= w->bodies.size() ? &w->bodies[std::size_t(i) - 1] : nullptr;
}

World::World() : impl_((bullet_heap::reserve(), std::make_unique<Impl>())) {}
World::~World() = default;

// ---------------------------------------------------------------- bodies

BodyId World::addBody(const BodyDesc& d) {
    Impl& w = *impl_;
    uint32_t slot;
    if (!w.freeBodies.empty()) {
        slot = w.freeBodies.back();
        w.freeBodies.pop_back();
    } else {
        w.bodies.emplace_back();
        slot = uint32_t(w.bodies.size());
        if (!w.spareDesc.empty()) {
            w.bodies.back().desc = std::move(w.spareDesc.back());
            w.spareDesc.pop_back();
            w.bodies.back().shapes = std::move(w.spareShapes.back());
            w.spareShapes.pop_back();
        } else { // a slot is used again by any body: room for a few shapes from the start
            w.bodies.back().desc.reserve(kShapesPerBody);
            w.bodies.back().shapes.reserve(kShapesPerBody + 1);
        }
    }
    BodySlot& b = w.bodies[slot - 1];
    b.desc.assign(d.shapes.begin(), d.shapes.end());
    b.kind = d.kind;
    b.trigger = d.trigger;
    b.layer = std::clamp(d.layer, 0, kLayerCount - 1);
    b.mass = d.mass;
    b.useGravity = d.useGravity;
    b.user = d.user;
    b.live = true;
    b.preVelocity = Vec3(0.0f);
    if (b.desc.empty()) {
        b.shapes.clear();
        b.shapes.push_back(std::make_unique<btCompoundShape>());
    } else {
        w.buildShape(b);
    }
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.shapes[0].get());
    info.m_startWorldTransform = btTransform(bt(d.rotation), bt(d.position));
    info.m_linearDamping = d.linearDamping;
    info.m_angularDamping = d.angularDamping;
    info.m_friction = 0.6f;
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserIndex(int(slot));
    b.rb->setUserPointer(d.user);
    w.insert(b);
    if (b.kind == BodyKind::Dynamic) w.dynamicSlots.push_back(slot);
    ++w.liveCount;
    return {slot, b.generation};
}

void World::removeBody(BodyId id) {
    Impl& w = *impl_;
    BodySlot* b = w.get(id);
    if (!b) return;
    for (uint32_t j = 0; j < w.joints.size(); ++j)
        if (w.joints[j].live && (w.joints[j].a == id.index || w.joints[j].b == id.index))
            removeJoint({j + 1, w.joints[j].generation});
    w.world.removeRigidBody(b->rb.get());
    w.forgetPairs(id.index);
    auto touches = [slot = id.index](uint64_t k) { return uint32_t(k >> 32) == slot || uint32_t(k) == slot; };
    w.ignored.erase(std::remove_if(w.ignored.begin(), w.ignored.end(), touches), w.ignored.end());
    if (b->kind == BodyKind::Dynamic)
        w.dynamicSlots.erase(std::remove(w.dynamicSlots.begin(), w.dynamicSlots.end(), id.index),
                             w.dynamicSlots.end());
    b->rb.reset();
    b->shapes.clear();
    b->desc.clear();
    b->joints = 0;
    b->live = false;
    b->user = nullptr;
    ++b->generation;
    w.freeBodies.push_back(id.index);
    --w.liveCount;
}

void World::reserve(int bodies, int joints) {
    Impl& w = *impl_;
    const auto nb = static_cast<std::size_t>(std::max(bodies, 0));
    const auto nj = static_cast<std::size_t>(std::max(joints, 0));
    const std::size_t live = w.bodies.size() - w.freeBodies.size();
    if (live + nb > w.bodies.size() + w.spareDesc.size()) {
        const std::size_t more = live + nb - w.bodies.size() - w.spareDesc.size();
        for (std::size_t i = 0; i < more; ++i) {
            w.spareDesc.emplace_back().reserve(kShapesPerBody);
            w.spareShapes.emplace_back().reserve(kShapesPerBody + 1);
        }
    }
    for (uint32_t slot : w.freeBodies) { // slots used again keep their storage: make it big enough
        w.bodies[slot - 1].desc.reserve(kShapesPerBody);
        w.bodies[slot - 1].shapes.reserve(kShapesPerBody + 1);
    }
    w.bodies.reserve(live + nb);
    w.freeBodies.reserve(w.bodies.capacity());
    w.dynamicSlots.reserve(w.bodies.capacity());
    const std::size_t liveJoints = w.joints.size() - w.freeJoints.size();
    w.joints.reserve(liveJoints + nj);
    w.freeJoints.reserve(w.joints.capacity());
    w.ignored.reserve(w.ignored.size() + nb);
    for (auto* pairs : {&w.pairsNow, &w.pairsBefore, &w.triggerPairs})
        pairs->reserve(pairs->size() + 4 * nb);
    w.staleBounds.reserve(w.staleBounds.size() + nb);
    w.events.reserve(w.events.size() + 2 * nb);
}

bool World::valid(BodyId id) const {
    return impl_->get(id) != nullptr;
}

void World::setShapes(BodyId id, std::span<const Shape> shapes) {
    BodySlot* b = impl_->get(id);
    if (!b) return;
    impl_->world.removeRigidBody(b->rb.get());
    impl_->forgetPairs(id.index);
    b->desc.assign(shapes.begin(), shapes.end());
    if (b->desc.empty()) {
        b->shapes.clear();
        b->shapes.push_back(std::make_unique<btCompoundShape>());
    } else {
        impl_->buildShape(*b);
    }
    b->rb->setCollisionShape(b->shapes[0].get());
    impl_->insert(*b);
}

void World::setTrigger(BodyId id, bool trigger) {
    BodySlot* b = impl_->get(id);
    if (!b || b->trigger == trigger) return;
    b->trigger = trigger;
    impl_->reinsert(*b, id.index);
}

void World::setLayer(BodyId id, int layer) {
    BodySlot* b = impl_->get(id);
    layer = std::clamp(layer, 0, kLayerCount - 1);
    if (!b || b->layer == layer) return;
    b->layer = layer;
    impl_->reinsert(*b, id.index);
}

int World::layer(BodyId id) const {
    const BodySlot* b = impl_->get(id);
    return b ? b->layer : 0;
}
bool World::isTrigger(BodyId id) const {
    const BodySlot* b = impl_->get(id);
    return b && b->trigger;
}
BodyKind World::kind(BodyId id) const {
    const BodySlot* b = impl_->get(id);
    return b ? b->kind : BodyKind::Static;
}
void* World::user(BodyId id) const {
    const BodySlot* b = impl_->get(id);
    return b ? b->user : nullptr;
}

void World::setKind(BodyId id, BodyKind kind) {
    BodySlot* b = impl_->get(id);
    if (!b || b->kind == kind) return;
    b->kind = kind;
    if (kind != BodyKind::Dynamic) {
        b->rb->setLinearVelocity(btVector3(0, 0, 0));
        b->rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    impl_->reinsert(*b, id.index);
}

void World::setMass(BodyId id, float mass) {
    BodySlot* b = impl_->get(id);
    if (!b) return;
    b->mass = mass;
    impl_->applyMass(*b);
}

void World::setUseGravity(BodyId id, bool on) {
    BodySlot* b = impl_->get(id);
    if (!b || b->useGravity == on) return;
    b->useGravity = on;
    if (b->kind != BodyKind::Dynamic) return;
    if (on) {
        b->rb->setFlags(b->rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        b->rb->setGravity(impl_->world.getGravity());
    } else {
        b->rb->setFlags(b->rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b->rb->setGravity(btVector3(0, 0, 0));
    }
    b->rb->activate(true);
}

void World::setDamping(BodyId id, float linear, float angular) {
    if (BodySlot* b = impl_->get(id)) b->rb->setDamping(linear, angular);
}

void World::setPose(BodyId id, Vec3 position, Quat rotation) {
    BodySlot* b = impl_->get(id);
    if (!b) return;
    btTransform t(bt(rotation), bt(position));
    b->rb->setWorldTransform(t);
    b->rb->setInterpolationWorldTransform(t);
    if (b->kind == BodyKind::Dynamic) b->rb->activate(true);
    // Sleeping and static bodies are skipped by the per-step bounds update.
    impl_->world.updateSingleAabb(b->rb.get());
}

void World::moveKinematic(BodyId id, Vec3 position, Quat rotation) {
    BodySlot* b = impl_->get(id);
    if (!b) return;
    if (b->kind != BodyKind::Kinematic) return setPose(id, position, rotation);
    // Bullet derives a kinematic body's velocity from its last stepped pose to this one.
    b->rb->setWorldTransform(btTransform(bt(rotation), bt(position)));
    impl_->world.updateSingleAabb(b->rb.get());
}

void World::moveKinematicBeforeStep(BodyId id, Vec3 position, Quat rotation) {
    BodySlot* b = impl_->get(id);
    if (!b) return;
    if (b->kind != BodyKind::Kinematic) return setPose(id, position, rotation);
    b->rb->setWorldTransform(btTransform(bt(rotation), bt(position)));
    // Kinematic bodies never sleep, so the step's own bounds update covers this one.
    impl_->staleBounds.push_back(id);
}

void World::updateBounds() {
    for (BodyId id : impl_->staleBounds)
        if (BodySlot* b = impl_->get(id)) impl_->world.updateSingleAabb(b->rb.get());
    impl_->staleBounds.clear();
}

Vec3 World::position(BodyId id) const {
    const BodySlot* b = impl_->get(id);
    return b ? gl(b->rb->getWorldTransform().getOrigin()) : Vec3(0.0f);
}
Quat World::rotation(BodyId id) const {
    const BodySlot* b = impl_->get(id);
    return b ? gl(b->rb->getWorldTransform().getRotation()) : Quat(1, 0, 0, 0);
}
Vec3 World::velocity(BodyId id) const {
    const BodySlot* b = impl_->get(id);
    return b ? gl(b->rb->getLinearVelocity()) : Vec3(0.0f);
}
void World::setVelocity(BodyId id, Vec3 v) {
    BodySlot* b = impl_->get(id);
    if (!b) return;
    b->rb->setLinearVelocity(bt(v));
    if (b->kind == BodyKind::Dynamic) b->rb->activate(true);
}
Vec3 World::angularVelocity(BodyId id) const {
    const BodySlot* b = impl_->get(id);
    return b ? gl(b->rb->getAngularVelocity()) : Vec3(0.0f);
}
void World::setAngularVelocity(BodyId id, Vec3 v) {
    BodySlot* b = impl_->get(id);
    if (!b) return;
    b->rb->setAngularVelocity(bt(v));
    if (b->kind == BodyKind::Dynamic) b->rb->activate(true);
}

void World::addForce(BodyId id, Vec3 f, ForceMode mode) {
    BodySlot* b = impl_->get(id);
    if (!b || b->kind != BodyKind::Dynamic) return;
    btRigidBody& rb = *b->rb;
    rb.activate(true);
    switch (mode) {
    case ForceMode::Force:
        rb.applyCentralForce(bt(f));
        break;
    case ForceMode::Acceleration:
        rb.applyCentralForce(bt(f) / rb.getInvMass());
        break;
    case ForceMode::Impulse:
        rb.applyCentralImpulse(bt(f));
        break;
    case ForceMode::VelocityChange:
        rb.setLinearVelocity(rb.getLinearVelocity() + bt(f));
        break;
    }
}

void World::addTorque(BodyId id, Vec3 t, ForceMode mode) {
    BodySlot* b = impl_->get(id);
    if (!b || b->kind != BodyKind::Dynamic) return;
    btRigidBody& rb = *b->rb;
    rb.activate(true);
    switch (mode) {
    case ForceMode::Force:
        rb.applyTorque(bt(t));
        break;
    case ForceMode::Impulse:
        rb.applyTorqueImpulse(bt(t));
        break;
    case ForceMode::Acceleration: {
        // Inertia-free: the same angular acceleration whatever the body's mass.
        btVector3 inertiaInv = rb.getInvInertiaDiagLocal();
        btVector3 local = rb.getWorldTransform().getBasis().transpose() * bt(t);
        for (int i = 0; i < 3; ++i)
            local[i] = inertiaInv[i] > 0 ? local[i] / inertiaInv[i] : 0;
        rb.applyTorque(rb.getWorldTransform().getBasis() * local);
        break;
    }
    case ForceMode::VelocityChange:
        rb.setAngularVelocity(rb.getAngularVelocity() + bt(t));
        break;
    }
}

void World::addForceAtPosition(BodyId id, Vec3 f, Vec3 point, ForceMode mode) {
    BodySlot* b = impl_->get(id);
    if (!b || b->kind != BodyKind::Dynamic) return;
    btRigidBody& rb = *b->rb;
    rb.activate(true);
    btVector3 rel = bt(point) - rb.getCenterOfMassPosition();
    switch (mode) {
    case ForceMode::Force:
        rb.applyForce(bt(f), rel);
        break;
    case ForceMode::Acceleration:
        rb.applyForce(bt(f) / rb.getInvMass(), rel);
        break;
    case ForceMode::Impulse:
        rb.applyImpulse(bt(f), rel);
        break;
    case ForceMode::VelocityChange:
        rb.applyImpulse(bt(f) / rb.getInvMass(), rel);
        break;
    }
}

bool World::isSleeping(BodyId id) const {
    const BodySlot* b = impl_->get(id);
    return b && b->rb->getActivationState() == ISLAND_SLEEPING;
}
void World::wakeUp(BodyId id) {
    if (BodySlot* b = impl_->get(id); b && b->kind == BodyKind::Dynamic) b->rb->activate(true);
}

std::size_t World::bodyCount() const {
    return impl_->liveCount;
}

std::size_t World::contactManifoldCount() const {
    return std::size_t(impl_->dispatcher.getNumManifolds());
}

// ---------------------------------------------------------------- joints

JointId World::addJoint(const JointDesc& d) {
    Impl& w = *impl_;
    BodySlot* a = w.get(d.a);
    if (!a) return {};
    BodySlot* b = d.b ? w.get(d.b) : nullptr;
    if (d.b && !b) return {};
    btRigidBody& ra = *a->rb;
    // Frames: A's anchor with the twist/hinge axis as the frame's X; B's frame is the same world frame.
    Vec3 axis = glm::length(d.axis) > 1e-6f ? glm::normalize(d.axis) : Vec3(1, 0, 0);
    Vec3 ref = std::abs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(0, 0, 1);
    Vec3 y = glm::normalize(glm::cross(ref, axis));
    Vec3 z = glm::cross(axis, y);
    btMatrix3x3 basis(axis.x, y.x, z.x, axis.y, y.y, z.y, axis.z, y.z, z.z);
    btTransform frameA(basis, bt(d.anchor));
    btTransform worldFrame = ra.getWorldTransform() * frameA;
    btTransform frameB = b ? b->rb->getWorldTransform().inverse() * worldFrame : worldFrame;

    std::unique_ptr<btTypedConstraint> c;
    switch (d.type) {
    case JointType::Fixed: {
        auto f = b ? std::make_unique<btFixedConstraint>(ra, *b->rb, frameA, frameB) : nullptr;
        if (!b) {
            auto g = std::make_unique<btGeneric6DofConstraint>(ra, frameA, true);
            g->setLinearLowerLimit(btVector3(0, 0, 0));
            g->setLinearUpperLimit(btVector3(0, 0, 0));
            g->setAngularLowerLimit(btVector3(0, 0, 0));
            g->setAngularUpperLimit(btVector3(0, 0, 0));
            c = std::move(g);
        } else {
            c = std::move(f);
        }
        break;
    }
    case JointType::Hinge: {
        // A hinge turns about the frame's Z axis: rebuild the frames with the axis there.
        btMatrix3x3 hb(y.x, z.x, axis.x, y.y, z.y, axis.y, y.z, z.z, axis.z);
        btTransform ha(hb, bt(d.anchor));
        btTransform hw = ra.getWorldTransform() * ha;
        btTransform hbf = b ? b->rb->getWorldTransform().inverse() * hw : hw;
        auto h = b ? std::make_unique<btHingeConstraint>(ra, *b->rb, ha, hbf)
                   : std::make_unique<btHingeConstraint>(ra, ha);
        h->setLimit(glm::radians(d.lowLimit), glm::radians(d.highLimit));
        c = std::move(h);
        break;
    }
    case JointType::Cone: {
        auto k = b ? std::make_unique<btConeTwistConstraint>(ra, *b->rb, frameA, frameB)
                   : std::make_unique<btConeTwistConstraint>(ra, frameA);
        k->setLimit(glm::radians(d.swing1), glm::radians(d.swing2), glm::radians(d.twist));
        c = std::move(k);
        break;
    }
    }
    uint32_t slot;
    if (!w.freeJoints.empty()) {
        slot = w.freeJoints.back();
        w.freeJoints.pop_back();
    } else {
        w.joints.emplace_back();
        slot = uint32_t(w.joints.size());
    }
    JointSlot& j = w.joints[slot - 1];
    ++a->joints;
    if (b) ++b->joints;
    j.c = std::move(c);
    j.a = d.a.index;
    j.b = d.b ? d.b.index : 0;
    j.live = true;
    w.world.addConstraint(j.c.get(), !d.collideConnected);
    ra.activate(true);
    if (b) b->rb->activate(true);
    // Jointed parts (a dead soldier's ragdoll) fall asleep at a gentler rocking than a lone body: a fallen
    // ragdoll otherwise sways its limbs for seconds, every part awake in every step.
    ra.setSleepingThresholds(kJointedSleepSpeed, kJointedSleepSpeed);
    if (b) b->rb->setSleepingThresholds(kJointedSleepSpeed, kJointedSleepSpeed);
    return {slot, j.generation};
}

void World::removeJoint(JointId id) {
    Impl& w = *impl_;
    if (!id || id.index > w.joints.size()) return;
    JointSlot& j = w.joints[id.index - 1];
    if (!j.live || j.generation != id.generation) return;
    --w.bodies[j.a - 1].joints;
    if (j.b) --w.bodies[j.b - 1].joints;
    w.world.removeConstraint(j.c.get());
    j.c.reset();
    j.live = false;
    ++j.generation;
    w.freeJoints.push_back(id.index);
}

// ---------------------------------------------------------------- layers and pairs

void World::setLayerCollision(int a, int b, bool collide) {
    Impl& w = *impl_;
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
    if (collide) {
        w.layerMask[a] |= 1u << b;
        w.layerMask[b] |= 1u << a;
    } else {
        w.layerMask[a] &= ~(1u << b);
        w.layerMask[b] &= ~(1u << a);
    }
    for (uint32_t i = 0; i < w.bodies.size(); ++i) {
        BodySlot& body = w.bodies[i];
        if (!body.live || (body.layer != a && body.layer != b)) continue;
        body.rb->getBroadphaseHandle()->m_collisionFilterMask = int(w.layerMask[body.layer]);
        w.world.refreshBroadphaseProxy(body.rb.get());
        w.forgetPairs(i + 1);
    }
}

bool World::layersCollide(int a, int b) const {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
    return (impl_->layerMask[a] >> b) & 1u;
}

void World::setIgnorePair(BodyId a, BodyId b, bool ignore) {
    Impl& w = *impl_;
    BodySlot* ba = w.get(a);
    BodySlot* bb = w.get(b);
    if (!ba || !bb || a == b) return;
    uint64_t key = pairKey(a.index, b.index);
    auto it = std::lower_bound(w.ignored.begin(), w.ignored.end(), key);
    bool present = it != w.ignored.end() && *it == key;
    if (ignore == present) return;
    if (ignore) {
        w.ignored.insert(it, key);
        // Drop the live broadphase pair (and its manifold) now; the filter keeps it from coming back.
        w.broadphase.getOverlappingPairCache()->removeOverlappingPair(
            ba->rb->getBroadphaseHandle(), bb->rb->getBroadphaseHandle(), &w.dispatcher);
        w.pairsBefore.erase(std::remove(w.pairsBefore.begin(), w.pairsBefore.end(), key),
                            w.pairsBefore.end());
    } else {
        w.ignored.erase(it);
        ba->pairsRebuilt = bb->pairsRebuilt = true;
        w.world.refreshBroadphaseProxy(ba->rb.get());
    }
}

void World::setGravity(Vec3 g) {
    Impl& w = *impl_;
    w.world.setGravity(bt(g));
    for (uint32_t slot : w.dynamicSlots) {
        BodySlot& b = w.bodies[slot - 1];
        if (b.useGravity) b.rb->setGravity(bt(g));
        b.rb->activate(true);
    }
}
Vec3 World::gravity() const {
    return gl(impl_->world.getGravity());
}

// ---------------------------------------------------------------- stepping

void World::step(float dt) {
    Impl& w = *impl_;
    for (uint32_t slot : w.dynamicSlots) {
        BodySlot& b = w.bodies[slot - 1];
        b.preVelocity = gl(b.rb->getLinearVelocity());
    }
    w.triggerPairs.clear();
    ++w.stepCount;
    w.world.stepSimulation(dt, 0, dt); // updates the bounds of every awake body, the moved ones included
    w.staleBounds.clear();
    // Bullet counts every body's time at rest against one setting; a jointed part's counts faster.
    for (uint32_t slot : w.dynamicSlots) {
        btRigidBody& rb = *w.bodies[slot - 1].rb;
        if (w.bodies[slot - 1].joints > 0 && rb.isActive() && rb.getDeactivationTime() > 0)
            rb.setDeactivationTime(rb.getDeactivationTime() + dt * (gDeactivationTime / kJointedSleepDelay - 1));
    }

    // The pairs touching now: the trigger pairs the near callback found, then the solid ones. A new solid
    // pair needs a point at or inside the surface, or one the pair closed on during this step (the solver
    // stops such bodies just short of touching). A pair already touching stays so within a small margin,
    // so resting contacts do not flicker.
    constexpr float kStayMargin = Impl::kStayMargin;
    w.pairsNow.assign(w.triggerPairs.begin(), w.triggerPairs.end());
    int n = w.dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        int i0 = m->getBody0()->getUserIndex(), i1 = m->getBody1()->getUserIndex();
        if (i0 <= 0 || i1 <= 0) continue;
        uint64_t key = pairKey(uint32_t(i0), uint32_t(i1));
        float nearest = std::numeric_limits<float>::max();
        int nearestIndex = 0;
        for (int p = 0; p < m->getNumContacts(); ++p)
            if (m->getContactPoint(p).getDistance() < nearest) {
                nearest = m->getContactPoint(p).getDistance();
                nearestIndex = p;
            }
        bool touching = nearest <= 0.0f;
        if (!touching && nearest <= kStayMargin)
            touching = std::binary_search(w.pairsBefore.begin(), w.pairsBefore.end(), key);
        if (!touching) {
            const BodySlot& a = w.bodies[i0 - 1];
            const BodySlot& b = w.bodies[i1 - 1];
            if (!a.trigger && !b.trigger) {
                Vec3 va = a.kind == BodyKind::Dynamic ? a.preVelocity : gl(a.rb->getLinearVelocity());
                Vec3 vb = b.kind == BodyKind::Dynamic ? b.preVelocity : gl(b.rb->getLinearVelocity());
                float closing = -glm::dot(va - vb, gl(m->getContactPoint(nearestIndex).m_normalWorldOnB));
                touching = closing * dt >= nearest;
            }
        }
        if (touching) w.pairsNow.push_back(key);
    }
    std::sort(w.pairsNow.begin(), w.pairsNow.end());
    w.pairsNow.erase(std::unique(w.pairsNow.begin(), w.pairsNow.end()), w.pairsNow.end());

    w.events.clear();
    auto velocityOf = [&](const BodySlot& b) {
        return b.kind == BodyKind::Dynamic ? b.preVelocity : gl(b.rb->getLinearVelocity());
    };
    auto emit = [&](uint64_t key, bool entered) {
        uint32_t sa = uint32_t(key >> 32), sb = uint32_t(key);
        BodySlot& a = w.bodies[sa - 1];
        BodySlot& b = w.bodies[sb - 1];
        ContactEvent e;
        e.a = w.idOf(sa);
        e.b = w.idOf(sb);
        e.userA = a.user;
        e.userB = b.user;
        if (a.trigger || b.trigger) {
            e.type = entered ? EventType::TriggerEnter : EventType::TriggerExit;
        } else {
            if (!entered) return;
            e.type = EventType::CollisionEnter;
            e.relativeVelocity = velocityOf(a) - velocityOf(b);
            // Find the manifold again for the contact point; only new pairs pay for this.
            for (int i = 0; i < n; ++i) {
                btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
                int i0 = m->getBody0()->getUserIndex(), i1 = m->getBody1()->getUserIndex();
                if (pairKey(uint32_t(i0), uint32_t(i1)) != key || m->getNumContacts() == 0) continue;
                const btManifoldPoint& p = m->getContactPoint(0);
                e.point = gl(p.getPositionWorldOnB());
                e.normal = gl(p.m_normalWorldOnB);
                if (uint32_t(i0) != sa) {
                    e.point = gl(p.getPositionWorldOnA());
                    e.normal = -e.normal;
                }
                break;
            }
        }
        w.events.push_back(e);
    };
    // Both lists are sorted: one merge walk finds what began and what ended.
    auto now = w.pairsNow.begin(), before = w.pairsBefore.begin();
    while (now != w.pairsNow.end() || before != w.pairsBefore.end()) {
        if (before == w.pairsBefore.end() || (now != w.pairsNow.end() && *now < *before)) {
            emit(*now++, true);
        } else if (now == w.pairsNow.end() || *before < *now) {
            emit(*before++, false);
        } else {
            ++now;
            ++before;
        }
    }
    std::swap(w.pairsNow, w.pairsBefore);
}

const std::vector<ContactEvent>& World::events() const {
    return impl_->events;
}

// ---------------------------------------------------------------- queries

namespace {

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    const World::Impl* w;
    uint32_t mask;
    bool triggers;
    BodyId ignore;
    RayCallback(const World::Impl* w, const btVector3& a, const btVector3& b, uint32_t mask, bool triggers,
                BodyId ignore)
        : ClosestRayResultCallback(a, b), w(w), mask(mask), triggers(triggers), ignore(ignore) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return w->bodyMatches(proxy, mask, triggers, ignore);
    }
};

// A projectile's ray. Bullet's default ray test against convex shapes misses a face when the ray starts
// within about a centimetre of it (inside the shape's margin), which is where a bouncing or resting
// projectile always starts; the GJK cast does not. Only faces it moves into stop it, so a projectile
// leaving a surface is never caught by that surface.
struct ProjectileRayCallback : RayCallback {
    btVector3 dir;
    ProjectileRayCallback(const World::Impl* w, const btVector3& a, const btVector3& b, uint32_t mask,
                          bool triggers, BodyId ignore)
        : RayCallback(w, a, b, mask, triggers, ignore), dir((b - a).normalized()) {
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(dir) > -1e-3f) return m_closestHitFraction;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const World::Impl* w;
    uint32_t mask;
    bool triggers;
    BodyId ignore;
    btVector3 dir;
    SweepMemo* record = nullptr; // notes the bodies met, in order
    SweepCallback(const World::Impl* w, const btVector3& a, const btVector3& b, uint32_t mask, bool triggers,
                  BodyId ignore)
        : ClosestConvexResultCallback(a, b), w(w), mask(mask), triggers(triggers), ignore(ignore),
          dir((b - a).normalized()) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!w->bodyMatches(proxy, mask, triggers, ignore)) return false;
        if (record) {
            if (record->count == kSweepMemoBodies) {
                record->overflow = true;
            } else {
                SweepMemo::Met& m = record->met[record->count++];
                m.object = o;
                m.slot = uint32_t(o->getUserIndex());
                m.revision = w->bodies[m.slot - 1].revision;
                m.pose = o->getWorldTransform();
            }
        }
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A surface we move away from or along does not block (starting in contact with it).
        if (n.dot(dir) > -1e-3f) return btScalar(1);
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
};

bool fillHit(const World::Impl* w, const btCollisionObject* o, const btVector3& point,
             const btVector3& normal, float distance, RayHit& out) {
    int i = o->getUserIndex();
    if (i <= 0) return false;
    out.body = w->idOf(uint32_t(i));
    out.user = w->bodies[i - 1].user;
    out.point = gl(point);
    out.normal = gl(normal.fuzzyZero() ? btVector3(0, 0, 0) : normal.normalized());
    out.distance = distance;
    return true;
}

float clampDistance(float d) {
    return std::isfinite(d) ? std::min(d, 1e5f) : 1e5f;
}

} // namespace

bool World::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask, RayHit& out,
                    bool hitTriggers, BodyId ignore) const {
    float len = glm::length(direction);
    if (len < 1e-8f || !(maxDistance > 0)) return false;
    maxDistance = clampDistance(maxDistance);
    btVector3 from = bt(origin), to = bt(origin + direction * (maxDistance / len));
    RayCallback cb(impl_.get(), from, to, mask, hitTriggers, ignore);
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    return fillHit(impl_.get(), cb.m_collisionObject, cb.m_hitPointWorld, cb.m_hitNormalWorld,
                   cb.m_closestHitFraction * maxDistance, out);
}

bool World::sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, uint32_t mask,
                       RayHit& out, bool hitTriggers, BodyId ignore) const {
    float len = glm::length(direction);
    if (len < 1e-8f || !(maxDistance > 0) || !(radius > 0)) return false;
    maxDistance = clampDistance(maxDistance);
    Vec3 dir = direction / len;
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), bt(origin));
    btTransform to(btQuaternion::getIdentity(), bt(origin + dir * maxDistance));
    SweepCallback cb(impl_.get(), from.getOrigin(), to.getOrigin(), mask, hitTriggers, ignore);
    impl_->world.convexSweepTest(&sphere, from, to, cb, 0.0f);
    if (!cb.hasHit()) return false;
    return fillHit(impl_.get(), cb.m_hitCollisionObject, cb.m_hitPointWorld, cb.m_hitNormalWorld,
                   cb.m_closestHitFraction * maxDistance, out);
}

int World::overlapSphere(Vec3 center, float radius, uint32_t mask, std::vector<BodyId>& out,
                         bool hitTriggers) const {
    struct Collect : btBroadphaseAabbCallback {
        const World::Impl* w;
        PlacedShape probe;
        uint32_t mask;
        bool triggers;
        std::vector<BodyId>* out;
        int count = 0;
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (!w->bodyMatches(proxy, mask, triggers, {})) return true;
            const BodySlot& b = w->bodies[o->getUserIndex() - 1];
            Vec3 pos = gl(o->getWorldTransform().getOrigin());
            Quat rot = gl(o->getWorldTransform().getRotation());
            for (const Shape& s : b.desc)
                if (shapesOverlap(place(s, pos, rot), probe)) {
                    out->push_back(w->idOf(uint32_t(o->getUserIndex())));
                    ++count;
                    break;
                }
            return true;
        }
    } cb;
    Shape sphere;
    sphere.type = ShapeType::Sphere;
    sphere.radius = radius;
    cb.w = impl_.get();
    cb.probe = {&sphere, center, Quat(1, 0, 0, 0)};
    cb.mask = mask;
    cb.triggers = hitTriggers;
    cb.out = &out;
    impl_->broadphase.aabbTest(bt(center - Vec3(radius)), bt(center + Vec3(radius)), cb);
    return cb.count;
}

bool World::lineOfSight(Vec3 from, Vec3 to, uint32_t mask) const {
    Vec3 d = to - from;
    float len = glm::length(d);
    if (len < 1e-6f) return true;
    RayHit hit;
    return !raycast(from, d, len, mask, hit, false);
}

bool World::stepProjectile(Vec3& position, Vec3 velocity, float dt, uint32_t mask, RayHit& hit,
                           bool hitTriggers, BodyId ignore) const {
    const float speed = glm::length(velocity);
    const float len = speed * dt;
    if (!(len > 0) || !std::isfinite(len)) return false;
    const float reach = clampDistance(len);
    btVector3 from = bt(position), to = bt(position + velocity * (reach / speed));
    ProjectileRayCallback cb(impl_.get(), from, to, mask, hitTriggers, ignore);
    impl_->world.rayTest(from, to, cb);
    if (cb.hasHit() && fillHit(impl_.get(), cb.m_collisionObject, cb.m_hitPointWorld, cb.m_hitNormalWorld,
                               cb.m_closestHitFraction * reach, hit)) {
        position = hit.point;
        return true;
    }
    position += velocity * dt;
    return false;
}

// ---------------------------------------------------------------- character

namespace {

// Walks the broadphase as the sweep would, and checks that it meets the memo's bodies in the same order,
// none moved or rebuilt. Only the walk: no narrow phase.
bool memoHolds(const World::Impl* w, const btCapsuleShape& shape, const btTransform& from,
               const btTransform& to, const SweepMemo& memo) {
    struct Check : btCollisionWorld::ConvexResultCallback {
        const World::Impl* w;
        const SweepMemo* memo;
        mutable int seen = 0;
        mutable bool same = true;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (!same || !w->bodyMatches(proxy, memo->mask, false, memo->ignore)) return false;
            if (seen >= memo->count) {
                same = memo->stopped; // bodies after a hit at the start never counted
                return false;
            }
            const SweepMemo::Met& m = memo->met[seen++];
            const BodySlot& b = w->bodies[m.slot - 1];
            same = o == m.object && uint32_t(o->getUserIndex()) == m.slot && b.revision == m.revision &&
                   samePose(o->getWorldTransform(), m.pose);
            return false;
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult&, bool) override { return 1; }
    } check;
    check.w = w;
    check.memo = &memo;
    w->world.convexSweepTest(&shape, from, to, check, 0.0f);
    return check.same && check.seen == memo.count;
}

// Sweeps the capsule from p by delta; returns the fraction reached and the blocking normal.
float sweepCapsule(World::Impl* w, const btCapsuleShape& shape, Vec3 p, Vec3 delta, uint32_t mask,
                   BodyId self, Vec3& normal, Vec3* point = nullptr) {
    if (glm::dot(delta, delta) < 1e-12f) return 1.0f;
    btTransform from(btQuaternion::getIdentity(), bt(p));
    btTransform to(btQuaternion::getIdentity(), bt(p + delta));
    const float radius = shape.getRadius(), halfHeight = shape.getHalfHeight();
    // The capsule standing still sweeps from the same place every frame (its ground probe): when nothing it
    // met then has moved since, the hit is the one found then.
    SweepMemo* memo = nullptr;
    for (SweepMemo& m : w->sweeps)
        if (m.kept && m.mask == mask && m.ignore == self && sameBits(m.from, from.getOrigin()) &&
            sameBits(m.to, to.getOrigin()) && sameBits(m.radius, radius) &&
            sameBits(m.halfHeight, halfHeight)) {
            memo = &m;
            break;
        }
    if (!memo || !memoHolds(w, shape, from, to, *memo)) {
        if (!memo) {
            memo = &w->sweeps[w->nextSweep];
            w->nextSweep = (w->nextSweep + 1) % int(std::size(w->sweeps));
        }
        memo->count = 0;
        memo->overflow = false;
        SweepCallback cb(w, from.getOrigin(), to.getOrigin(), mask, false, self);
        cb.record = memo;
        w->world.convexSweepTest(&shape, from, to, cb, 0.0f);
        memo->kept = !memo->overflow;
        memo->radius = radius;
        memo->halfHeight = halfHeight;
        memo->from = from.getOrigin();
        memo->to = to.getOrigin();
        memo->mask = mask;
        memo->ignore = self;
        memo->stopped = cb.m_closestHitFraction == btScalar(0);
        memo->hit = cb.hasHit();
        memo->fraction = cb.m_closestHitFraction;
        memo->normal = cb.m_hitNormalWorld;
        memo->point = cb.m_hitPointWorld;
    }
    if (!memo->hit) return 1.0f;
    normal = gl(memo->normal);
    if (glm::dot(normal, normal) > 0) normal = glm::normalize(normal);
    if (point) *point = gl(memo->point);
    return memo->fraction;
}

} // namespace

uint8_t World::moveCharacter(BodyId id, const CharacterShape& cs, Vec3 delta) {
    BodySlot* body = impl_->get(id);
    if (!body) return kCollidedNone;
    Impl* w = impl_.get();
    float skin = std::max(cs.skinWidth, 1e-3f);
    float r = std::max(cs.radius, 0.01f);
    btCapsuleShape shape(r, std::max(cs.height - 2 * r, 0.0f));
    float minWalkY = std::cos(glm::radians(std::clamp(cs.slopeLimit, 0.0f, 89.0f)));
    uint8_t flags = kCollidedNone;
    // Distance covered by a sweep of length len that stopped at fraction f, kept short of the surface.
    auto reach = [skin](float f, float len) {
        return f >= 1.0f ? len : std::max(f * len - skin * 0.5f, 0.0f);
    };
    Vec3 start = position(id);
    Vec3 p = start;

    // Slides along what it meets, a few times at most; a walkable slope lifts the move onto itself.
    auto slide = [&](Vec3 move, bool horizontal) {
        for (int iter = 0; iter < 4 && glm::dot(move, move) > 1e-10f; ++iter) {
            Vec3 n(0.0f);
            float f = sweepCapsule(w, shape, p, move, cs.mask, id, n);
            float len = glm::length(move);
            float travel = reach(f, len);
            p += move / len * travel;
            if (f >= 1.0f) break;
            if (horizontal) {
                if (n.y >= minWalkY)
                    flags |= kCollidedBelow;
                else if (n.y < -0.1f)
                    flags |= kCollidedAbove;
                else
                    flags |= kCollidedSides;
                // Walls push back horizontally only, so sliding along one never lifts the capsule.
                if (n.y < minWalkY) {
                    n.y = 0;
                    if (glm::dot(n, n) < 1e-8f) break;
                    n = glm::normalize(n);
                }
            }
            Vec3 rest = move / len * (len - travel);
            move = rest - n * glm::dot(rest, n);
        }
    };

    Vec3 horiz(delta.x, 0, delta.z);
    float horizLen = glm::length(horiz);
    bool moving = horizLen > 1e-5f;
    float up = std::max(delta.y, 0.0f);
    float down = std::max(-delta.y, 0.0f);
    float halfHeight = std::max(cs.height * 0.5f, r);

    // Ground under the feet: a walkable normal, or an edge with a walkable top (the round bottom reports
    // edges as steep). An edge behind counts only while it touches the bottom cap no higher than a walkable
    // slope would, so walking off a ledge falls; an edge ahead while stepping up is the step being climbed.
    bool stepping = false;
    auto isGround = [&](Vec3 n, Vec3 at, Vec3 pos) {
        if (n.y >= minWalkY) return true;
        if (n.y <= 0.0f) return false;
        Vec3 outward(at.x - pos.x, 0, at.z - pos.z);
        float ol = glm::length(outward);
        bool ahead = stepping && glm::dot(outward, horiz) > 0.0f &&
                     at.y <= start.y - halfHeight + cs.stepOffset + skin;
        if (!ahead && at.y > pos.y - halfHeight + r * (1.0f - minWalkY) + 0.01f) return false;
        Vec3 probe = at + (ol > 1e-5f ? outward / ol * 0.01f : Vec3(0.0f)) + Vec3(0, 0.05f, 0);
        RayHit under;
        return raycast(probe, {0, -1, 0}, 0.1f, cs.mask, under, false, id) && under.normal.y >= minWalkY;
    };

    // Step up (only when walking), across, then down by the step plus any fall.
    float progress = 0.0f;
    auto attempt = [&](bool useStep) {
        stepping = useStep;
        p = start;
        flags = kCollidedNone;
        float stepUp = 0.0f;
        if (up > 0 || useStep) {
            float rise = up + (useStep ? cs.stepOffset : 0.0f);
            Vec3 n;
            float f = sweepCapsule(w, shape, p, Vec3(0, rise, 0), cs.mask, id, n);
            float got = reach(f, rise);
            if (f < 1.0f && got < up) flags |= kCollidedAbove;
            p.y += got;
            stepUp = std::max(got - up, 0.0f);
        }
        Vec3 before = p;
        if (moving) slide(horiz, true);
        progress = glm::length(Vec3(p.x - before.x, 0, p.z - before.z));
        float drop = stepUp + down;
        if (drop <= 0) return;
        Vec3 n(0.0f), at(0.0f);
        float f = sweepCapsule(w, shape, p, Vec3(0, -drop, 0), cs.mask, id, n, &at);
        float travel = reach(f, drop);
        p.y -= travel;
        if (f >= 1.0f) return;
        if (isGround(n, at, p)) {
            flags |= kCollidedBelow;
            return;
        }
        // A steep surface under the feet: slide off along it, then finish the drop.
        Vec3 rest(0, -(drop - travel), 0);
        slide(rest - n * glm::dot(rest, n), false);
        float left = std::max(drop - (start.y + up + stepUp - p.y), skin);
        f = sweepCapsule(w, shape, p, Vec3(0, -left, 0), cs.mask, id, n, &at);
        p.y -= reach(f, left);
        if (f < 1.0f && isGround(n, at, p)) flags |= kCollidedBelow;
    };
    attempt(moving && cs.stepOffset > 0);
    // A step counts only if it let the capsule get across onto ground; otherwise walk without it.
    if (moving && cs.stepOffset > 0 && p.y > start.y + up + 1e-3f &&
        (progress < 0.5f * horizLen || !(flags & kCollidedBelow)))
        attempt(false);
    moveKinematic(id, p, rotation(id));
    return flags;
}

uint8_t CharacterMotor::move(World& world, BodyId capsule, Vec3 delta, float dt) {
    if (useGravity) {
        verticalSpeed += world.gravity().y * dt;
        delta.y += verticalSpeed * dt;
    }
    // Keep a small downward probe while grounded so walking down a step stays on the ground.
    bool probing = grounded && delta.y <= 0.0f;
    if (probing) delta.y = std::min(delta.y, -shape.stepOffset - shape.skinWidth);
    float yBefore = world.position(capsule).y;
    uint8_t flags = world.moveCharacter(capsule, shape, delta);
    float y = world.position(capsule).y;
    bool nowGrounded = (flags & kCollidedBelow) != 0;
    if (probing && !nowGrounded) {
        // The probe found nothing: we walked off an edge; undo the probe's extra drop.
        Vec3 p = world.position(capsule);
        float wanted = yBefore + (useGravity ? verticalSpeed * dt : 0.0f);
        if (p.y < wanted) {
            p.y = wanted;
            world.setPose(capsule, p, world.rotation(capsule));
            y = p.y;
        }
    }
    landed = false;
    if (!nowGrounded) {
        if (grounded) fallStartY = yBefore;
        fallStartY = std::max(fallStartY, y);
    } else {
        if (!grounded) {
            lastFallDistance = std::max(fallStartY - y, 0.0f);
            landed = true;
        }
        if (verticalSpeed < 0) verticalSpeed = 0;
    }
    if ((flags & kCollidedAbove) && verticalSpeed > 0) verticalSpeed = 0;
    grounded = nowGrounded;
    return flags;
}

} // namespace physics
