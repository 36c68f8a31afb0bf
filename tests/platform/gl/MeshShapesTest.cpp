/*
 * Checks the vertices and indices the shape generators return, without drawing anything. One test
 * compares each mesh's bounding box with its expected corners and checks that indices form whole
 * triangles, stay in range and come with unit normals. The other checks that normals face
 * outwards. Both walk tables of named cases, so a failure names its shape.
 */
#include "platform/gl/MeshShapes.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace platform {
namespace {

// `low` and `high` are the expected corners of the bounding box; the outward-normal test leaves
// them empty.
struct ShapeCase {
    const char *name;
    MeshData mesh;
    glm::vec3 low;
    glm::vec3 high;
};

// Sizes are what physics and game code will assume: a capsule's height includes its caps, like a physics one.
TEST(MeshShapesTest, ShapesHaveTheirStatedExtentsAndUnitOutwardNormals) {
    // A capsule of radius 0.5 and height 0.4 has no room for its two caps, which need 1.0, so its
    // expected box is that of a sphere of radius 0.5.
    const ShapeCase cases[] = {
        {"box", MakeBox({2, 4, 6}), {-1, -2, -3}, {1, 2, 3}},
        {"sphere", MakeSphere(1.5f), glm::vec3(-1.5f), glm::vec3(1.5f)},
        {"capsule", MakeCapsule(0.5f, 3.0f), {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}},
        {"capsule shorter than its caps", MakeCapsule(0.5f, 0.4f), glm::vec3(-0.5f), glm::vec3(0.5f)},
        {"cylinder", MakeCylinder(0.5f, 2.0f), {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {"cone", MakeCone(0.5f, 1.0f), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"plane", MakePlane({4, 2}), {-2, 0, -1}, {2, 0, 1}},
        {"quad", MakeQuad({2, 1}), {-1, -0.5f, 0}, {1, 0.5f, 0}},
        {"torus", MakeTorus(1.0f, 0.25f), {-1.25f, -0.25f, -1.25f}, {1.25f, 0.25f, 1.25f}},
    };
    for (const ShapeCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.mesh.indices.empty());
        EXPECT_EQ(c.mesh.indices.size() % 3, 0u);
        // The corners start inside out so that the first vertex replaces both.
        glm::vec3 low(1e9f);
        glm::vec3 high(-1e9f);
        for (const MeshVertex &vertex : c.mesh.vertices) {
            low = glm::min(low, vertex.position);
            high = glm::max(high, vertex.position);
            EXPECT_NEAR(glm::length(vertex.normal), 1.0f, 1e-4f);
        }
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(low[axis], c.low[axis], 1e-4f) << "axis " << axis;
            EXPECT_NEAR(high[axis], c.high[axis], 1e-4f) << "axis " << axis;
        }
        for (std::uint32_t index : c.mesh.indices)
            ASSERT_LT(index, c.mesh.vertices.size());
    }
}

TEST(MeshShapesTest, ClosedShapesHaveNormalsPointingAwayFromTheirInside) {
    const ShapeCase cases[] = {{"box", MakeBox(), {}, {}},
                               {"sphere", MakeSphere(), {}, {}},
                               {"capsule", MakeCapsule(), {}, {}},
                               {"cylinder", MakeCylinder(), {}, {}},
                               {"cone", MakeCone(), {}, {}}};
    for (const ShapeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // These shapes are convex around the origin, so an outward normal never points against its
        // vertex's position; the small negative limit allows for rounding.
        for (const MeshVertex &vertex : c.mesh.vertices)
            EXPECT_GE(glm::dot(vertex.normal, vertex.position), -1e-5f);
    }
    // The torus's inside is its tube: normals point away from the ring through the tube's centre.
    for (const MeshVertex &vertex : MakeTorus(1.0f, 0.25f).vertices) {
        // The ring has radius 1, so normalising the flattened position gives the nearest point on
        // it. The vertex lies 0.25 from there along its normal; an inward normal would give -0.25.
        const glm::vec3 ringPoint = glm::normalize(glm::vec3(vertex.position.x, 0.0f, vertex.position.z));
        EXPECT_NEAR(glm::dot(vertex.normal, vertex.position - ringPoint), 0.25f, 1e-4f);
    }
}

} // namespace
} // namespace platform
