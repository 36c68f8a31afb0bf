#include "platform/graphics/BodyMeshBaker.h"

#include "platform/core/SceneObject.h"
#include "platform/graphics/BodyPart.h"
#include "platform/graphics/BodyRenderer.h"
#include "platform/graphics/MeshRenderer.h"

#include <algorithm>
#include <cstring>
#include <glm/matrix.hpp>

namespace platform {
namespace {

// Visits `object` and below it, leaving out what is inactive and what belongs to a nested body.
template <typename F> void ForEachPartObject(const SceneObject &object, bool isBody, int depth, F &&visit) {
    if (!object.ActiveInHierarchy() || (!isBody && object.Get<BodyRenderer>()))
        return;
    visit(object, depth);
    for (std::size_t i = 0; i < object.ChildCount(); ++i)
        ForEachPartObject(*object.Child(i), false, depth + 1, visit);
}

constexpr std::uint64_t kFnvPrime = 1099511628211ull;

void Mix(std::uint64_t &hash, std::uint64_t value) {
    hash = (hash ^ value) * kFnvPrime;
}

void MixColour(std::uint64_t &hash, Color colour) {
    for (int i = 0; i < 4; ++i) {
        std::uint32_t bits = 0; // the web build's library has no std::bit_cast
        std::memcpy(&bits, &colour[i], sizeof bits);
        Mix(hash, bits);
    }
}

MeshData ShapeMesh(MeshShape shape, int segments) {
    // An even number of rings, so spheres keep their equator and reach their full width; never fewer than four, so
    // a small sphere (an eye) still looks round from the front rather than a diamond.
    const int rings = std::max(4, (segments * 2 / 3) & ~1);
    switch (shape) {
    case MeshShape::Box:
        return MakeBox();
    case MeshShape::Sphere:
        return MakeSphere(0.5f, segments, rings);
    case MeshShape::Capsule:
        return MakeCapsule(0.5f, 2.0f, segments, 1);
    case MeshShape::Cylinder:
        return MakeCylinder(0.5f, 2.0f, segments);
    case MeshShape::Cone:
        return MakeCone(0.5f, 1.0f, segments);
    case MeshShape::Plane:
        return MakePlane();
    case MeshShape::Quad:
        return MakeQuad();
    case MeshShape::Torus:
        return MakeTorus(0.5f, 0.15f, std::max(6, segments), rings);
    case MeshShape::None:
        break;
    }
    return {};
}

constexpr float kDetailShare = 0.4f;
constexpr int kDetailSegments = 4;

MeshData FewestDetailMesh(MeshShape shape) {
    switch (shape) {
    case MeshShape::Sphere:
        return MakeSphere(0.5f, 4, 2);
    case MeshShape::Cone:
        return MakeCone(0.5f, 1.0f, 3);
    case MeshShape::Cylinder:
        return MakeCylinder(0.5f, 2.0f, 3);
    default:
        return ShapeMesh(shape, kDetailSegments);
    }
}

// Big parts' spheres with six sides, so the body's mass keeps most of its round outline; details with four.
MeshData PlainestMesh(MeshShape shape, bool detail) {
    switch (shape) {
    case MeshShape::Sphere:
        return MakeSphere(0.5f, detail ? 4 : 6, 2);
    case MeshShape::Capsule:
        return MakeCapsule(0.5f, 2.0f, 3, 1);
    case MeshShape::Torus:
        return MakeTorus(0.5f, 0.15f, 4, 3);
    default:
        return FewestDetailMesh(shape);
    }
}

// How big a pose makes a unit shape: its longest axis.
float SizeOf(const Mat4 &pose) {
    return std::max({glm::length(Vec3(pose[0])), glm::length(Vec3(pose[1])), glm::length(Vec3(pose[2]))});
}

std::uint8_t ToByte(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void Append(MeshData &into, const MeshData &shape, const Mat4 &pose, glm::u8vec4 colour) {
    const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(pose)));
    // A mirroring pose turns the triangles inside out: wind them the other way to keep them facing out.
    const bool mirrored = glm::determinant(glm::mat3(pose)) < 0.0f;
    const auto first = static_cast<std::uint32_t>(into.vertices.size());
    for (const MeshVertex &vertex : shape.vertices)
        into.vertices.push_back(
            {Vec3(pose * glm::vec4(vertex.position, 1.0f)), glm::normalize(normals * vertex.normal), colour});
    for (std::size_t i = 0; i + 2 < shape.indices.size(); i += 3) {
        into.indices.push_back(first + shape.indices[i]);
        into.indices.push_back(first + shape.indices[mirrored ? i + 2 : i + 1]);
        into.indices.push_back(first + shape.indices[mirrored ? i + 1 : i + 2]);
    }
}

// The size of the body's largest part, in the body's own space.
float LargestPart(const BodyRenderer &body) {
    const Mat4 toBody = glm::inverse(body.GetTransform().WorldMatrix());
    float largest = 0.0f;
    ForEachPartObject(body.Object(), true, 0, [&](const SceneObject &object, int) {
        largest = std::max(largest, SizeOf(toBody * object.GetTransform().WorldMatrix()));
    });
    return largest;
}

} // namespace

std::uint64_t BodyMeshBaker::KindOf(const BodyRenderer &body) {
    std::uint64_t hash = 14695981039346656037ull;
    bool any = false;
    ForEachPartObject(body.Object(), true, 0, [&](const SceneObject &object, int depth) {
        Mix(hash, static_cast<std::uint64_t>(depth));
        if (const auto *part = object.Get<BodyPart>(); part && part->IsActive()) {
            any = true;
            Mix(hash, 1 + static_cast<std::uint64_t>(part->Shape()));
            MixColour(hash, part->tint);
        }
        if (const auto *mesh = object.Get<MeshRenderer>(); mesh && mesh->IsActive()) {
            any = true;
            Mix(hash, 101 + static_cast<std::uint64_t>(mesh->Shape()));
            Mix(hash, static_cast<std::uint64_t>(mesh->material.index + 1));
            MixColour(hash, mesh->tint);
        }
    });
    return any ? std::max<std::uint64_t>(hash, 1) : 0;
}

MeshData BodyMeshBaker::Bake(const BodyRenderer &body, int segments, bool fewestDetails) const {
    // Details (eyes, spikes, claws) are a few pixels across when the whole body is: the fewest segments do for them.
    const float largest = LargestPart(body);
    return BakeWith(body, [&](MeshShape shape, const Mat4 &pose) {
        const bool detail = SizeOf(pose) < kDetailShare * largest;
        if (detail && fewestDetails)
            return FewestDetailMesh(shape);
        return ShapeMesh(shape, detail ? std::min(segments, kDetailSegments) : segments);
    });
}

MeshData BodyMeshBaker::BakePlainest(const BodyRenderer &body) const {
    const float largest = LargestPart(body);
    return BakeWith(body, [&](MeshShape shape, const Mat4 &pose) {
        return PlainestMesh(shape, SizeOf(pose) < kDetailShare * largest);
    });
}

template <typename MeshOf> MeshData BodyMeshBaker::BakeWith(const BodyRenderer &body, MeshOf &&meshOf) const {
    MeshData baked;
    const Mat4 toBody = glm::inverse(body.GetTransform().WorldMatrix());
    ForEachPartObject(body.Object(), true, 0, [&](const SceneObject &object, int) {
        const Mat4 pose = toBody * object.GetTransform().WorldMatrix();
        if (const auto *part = object.Get<BodyPart>(); part && part->IsActive())
            Append(baked, meshOf(part->Shape(), pose), pose,
                   {ToByte(part->tint.r), ToByte(part->tint.g), ToByte(part->tint.b), kTakesItemColour});
        if (const auto *mesh = object.Get<MeshRenderer>(); mesh && mesh->IsActive()) {
            const MaterialDesc *material = _content.MaterialAt(mesh->material);
            const Color colour = (material ? material->baseColor : Color(1.0f)) * mesh->tint;
            const bool unlit = material && material->unlit;
            Append(baked, meshOf(mesh->Shape(), pose), pose,
                   {ToByte(colour.r), ToByte(colour.g), ToByte(colour.b), unlit ? kOwnUnlitColour : kOwnLitColour});
        }
    });
    return baked;
}

} // namespace platform
