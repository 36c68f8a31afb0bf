#pragma once
// Everything BulletPhysicsWorld keeps behind its face: the Bullet world, the tables of collider and body entries, and
// the scratch of separation, contacts and queries. Its operations are grouped by concept, each group in the file
// named above it.

#include "platform/core/Behaviour.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BulletPhysicsWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/bullet/BodyEntry.h"
#include "platform/physics/bullet/BodySlab.h"
#include "platform/physics/bullet/ColliderEntry.h"
#include "platform/physics/bullet/ContactOrder.h"
#include "platform/physics/bullet/ContactPair.h"
#include "platform/physics/bullet/CrowdBroadphase.h"
#include "platform/physics/bullet/CrowdMember.h"
#include "platform/physics/bullet/CrowdPairing.h"
#include "platform/physics/bullet/DynamicsWorld.h"
#include "platform/physics/bullet/GrowingSolver.h"
#include "platform/physics/bullet/HotCollider.h"
#include "platform/physics/bullet/PairFilter.h"
#include "platform/physics/bullet/SavedMotion.h"
#include "platform/physics/bullet/SeparationGrid.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct BulletPhysicsWorld::Impl {
    // WorldState.cpp: the Bullet world is made with the state and taken down before it.
    Impl(BulletPhysicsWorld &owner, PhysicsSettings worldSettings);
    ~Impl();

    // WorldStep.cpp: one physics step, and the components that acted before this world was the engine's.
    void Step(float seconds);
    void Adopt();

    // EntryRegistry.cpp: colliders and bodies that start or stop acting take or give back an entry; an entry whose
    // Bullet side must change is marked, and the change is made by Flush.
    void AddCollider(Collider &collider);
    void RemoveCollider(Collider &collider);
    void AddBody(RigidBody &rigidBody);
    void RemoveBody(RigidBody &rigidBody);
    void MarkCollider(int index);
    void MarkBody(int index);
    void MarkCollidersBelow(const SceneObject &object);
    void Detach(int index);
    // Takes the body out of the Bullet world (and out of the crowd) until it is rebuilt.
    void LeaveWorld(int index);
    int OwnerOf(const Collider &collider) const;
    int LayerIndex(const Collider &collider);

    // PendingChanges.cpp: marked entries join the Bullet world, on their body or as objects of their own.
    void Flush();
    void Resolve(int index);
    void CreateOwnObject(int index, int body);

    // ColliderShapes.cpp: a collider's Bullet shape from its component's fields and scale.
    bool BuildShape(bullet::ColliderEntry &c);

    // BodyRebuild.cpp: a body's shape from its solid colliders, its settings, and its place in separation.
    void Rebuild(int index);
    int SeparationOf(const bullet::BodyEntry &b, int layer) const;
    void ApplySettings(bullet::BodyEntry &b);

    // TransformSync.cpp: code moves reach the Bullet objects before the step; bodies write their pose back after.
    void SyncBodiesBeforeStep();
    void Teleport(bullet::BodyEntry &b);
    void Rescale(int index);
    void SyncChildParts(int index);
    void SyncOwnObjectsBeforeStep();
    void SyncBodiesAfterStep(float seconds);
    void WriteBack(bullet::BodyEntry &b);
    // A body's Bullet pose: a crowd member's row, or its btRigidBody.
    btTransform PoseOf(const bullet::BodyEntry &b) const;
    // The crowd row of an entry whose state is in it, else null (the btRigidBody has it).
    bullet::CrowdMember *RowOf(int index);

    // BodyMoves.cpp: RigidBody::MoveToPosition, stepped as a kinematic move.
    void BeginMove(bullet::BodyEntry &b);
    void EndMove(bullet::BodyEntry &b, float seconds);
    // The saved motion of an entry's move, made if there is none.
    bullet::SavedMotion &SavedMotionOf(int entry);

    // Separation.cpp: the separated layers' bodies pushed apart after Bullet's step.
    void Separate();

    // ContactCollection.cpp: the step's touching pairs, sorted, and the triggers that entered.
    void CollectContacts();
    int EntryOf(const btCollisionObject &object, int child) const;

    // ContactDelivery.cpp: the collected pairs go to the listening behaviours of both sides.
    using Callback = void (Behaviour::*)(Collider &);
    // One delivery of a pair: both sides are checked once, and again after every callback, since only a callback can
    // remove, disable or spawn anything (entries are reached by index: spawning may grow the tables).
    struct Delivery {
        int self;
        std::uint32_t selfSerial;
        int other;
        std::uint32_t otherSerial;
        Callback callback;
        bool called;
    };
    void DeliverContacts();
    void Deliver(const bullet::ContactPair &pair, Callback callback);
    bool Notify(Delivery &d);
    bool Call(Delivery &d, std::size_t k);
    bool Live(int index, std::uint32_t serial) const;

    // Queries.cpp: OverlapSphere, through the broadphase's trees and the crowd's leaves, then the exact shapes.
    struct Found {
        std::uint32_t serial;
        Collider *collider;
    };
    struct QueryCollector : btDbvt::ICollide {
        Impl *impl = nullptr;
        btVector3 center{0, 0, 0};
        float radius = 0.0f;
        std::uint32_t mask = 0;
        bool triggers = true;
        void Process(const btDbvtNode *leaf) override;
    };
    void OverlapSphere(Vec3 center, float radius, std::uint32_t mask, std::vector<Collider *> &out, bool triggers);
    void TestQuery(const btCollisionObject &object, const QueryCollector &query);
    void TestCollider(int index, const btTransform &frame, const QueryCollector &query);

    BulletPhysicsWorld &self;
    PhysicsSettings settings;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<bullet::CrowdBroadphase> broadphase;
    std::unique_ptr<bullet::GrowingSolver> solver;
    std::unique_ptr<bullet::DynamicsWorld> world;
    btEmptyShape emptyShape;
    bullet::PairFilter filter;
    bullet::CrowdPairing crowdPairing{filter};
    PhysicsLayers layers;
    std::vector<std::string> reportedLayers;

    // Declared before the entries, which end their bodies in it.
    bullet::BodySlab bodySlab;
    std::vector<bullet::ColliderEntry> colliders;
    std::vector<bullet::HotCollider> hot;
    std::vector<int> freeColliders;
    std::vector<int> ownObjects;
    std::vector<bullet::BodyEntry> bodies;
    std::vector<int> freeBodies;
    std::vector<int> pendingColliders;
    std::vector<int> pendingBodies;
    std::uint32_t nextSerial = 0;
    bool adopted = false;

    std::vector<bullet::ContactPair> triggerPairs;
    std::vector<bullet::ContactPair> stayPairs;
    std::vector<bullet::ContactPair> silentPairs;
    std::vector<bullet::ContactPair> enters;
    bullet::ContactOrder contactOrder;
    std::vector<std::uint64_t> triggerBefore;
    std::size_t touchingPairs = 0;

    // One grid per entry of the layer table's "separate", and the body entry behind each of its bodies.
    std::vector<bullet::SeparationGrid> grids;
    std::vector<std::vector<int>> gridBodies;
    // One slot per body entry; the crowd's members have a grid, and most of them their pose, velocity and force.
    std::vector<bullet::CrowdMember> crowd;
    // The dynamic bodies on a MoveToPosition: what they get back when it ends.
    std::vector<bullet::SavedMotion> savedMotions;
    // How far a body may be from where the broadphase last saw it (the step's motion and separation's push): queries
    // widen their broadphase search by it.
    float queryMargin = 0.0f;

    btAlignedObjectArray<const btDbvtNode *> queryStack;
    std::vector<Found> found;
};

} // namespace platform
