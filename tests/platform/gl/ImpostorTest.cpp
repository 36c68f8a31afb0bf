// Impostors: where each kind's pictures sit in the atlas and which one a viewer sees, what the batcher hands the
// renderer, what the pictures look like drawn, and what happens where the atlas cannot be had.

#include "RenderFixture.h"
#include "platform/gl/GlFunctions.h"
#include "platform/gl/HeadlessGlContext.h"
#include "platform/gl/ImpostorAtlas.h"
#include "platform/gl/ImpostorBatcher.h"
#include "platform/gl/ImpostorTarget.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace platform::testing {
namespace {

// The matrices apply from right to left: the body is scaled, turned about y, and only then moved,
// so its position is neither scaled nor turned.
glm::mat4 Turned(glm::vec3 position, float yawDegrees, float scale = 1.0f) {
    return glm::scale(
        glm::rotate(glm::translate(glm::mat4(1.0f), position), glm::radians(yawDegrees), glm::vec3(0.0f, 1.0f, 0.0f)),
        glm::vec3(scale));
}

// Cells are numbered kind by kind, kCellsPerKind to each, and every kind has a row of the atlas to
// itself. The round trip from a cell to its bake direction and back through CellOf must return the
// same cell, or a body would show a picture taken from another side.
TEST(ImpostorAtlas, EachKindGetsItsOwnCellsUntilTheAtlasIsFull) {
    ImpostorAtlas atlas(32, 3);
    EXPECT_EQ(atlas.SizeInPixels(), glm::ivec2(ImpostorAtlas::kCellsPerKind * 32, 3 * 32));
    EXPECT_EQ(atlas.AddKind(), 0);
    EXPECT_EQ(atlas.AddKind(), 1);
    EXPECT_EQ(atlas.AddKind(), 2);
    // A refused kind gets -1 and leaves the count at 3, so callers have to check the index before
    // using it for a cell.
    EXPECT_EQ(atlas.AddKind(), -1) << "full";
    EXPECT_EQ(atlas.Kinds(), 3);

    std::set<std::pair<int, int>> corners;
    for (int kind = 0; kind < 3; ++kind) {
        for (int view = 0; view < ImpostorAtlas::kCellsPerKind; ++view) {
            const int cell = kind * ImpostorAtlas::kCellsPerKind + view;
            const glm::ivec4 rect = atlas.PixelRect(cell);
            EXPECT_TRUE(corners.insert({rect.x, rect.y}).second) << "cell " << cell << " is nobody else's";
            EXPECT_GE(rect.x, 0);
            EXPECT_GE(rect.y, 0);
            EXPECT_LE(rect.x + rect.z, atlas.SizeInPixels().x);
            EXPECT_LE(rect.y + rect.w, atlas.SizeInPixels().y);
            // Seen from where it was baked, or a little off it, a kind shows that very cell.
            const glm::vec3 baked = atlas.BakeDirection(cell);
            EXPECT_EQ(atlas.CellOf(kind, baked), cell);
            EXPECT_EQ(atlas.CellOf(kind, 5.0f * baked), cell) << "any length";
            // 20 degrees stays under half a yaw step only while there are at most 8 yaws: 360 / 8
            // / 2 = 22.5. With 12 the half step is 15, and this nudge would rightly choose the
            // neighbour.
            const glm::vec3 nudged = glm::vec3(glm::rotate(glm::mat4(1.0f), glm::radians(20.0f), glm::vec3(0, 1, 0)) *
                                               glm::vec4(baked, 0.0f));
            EXPECT_EQ(atlas.CellOf(kind, nudged), cell) << "within half a step around";
            EXPECT_EQ(atlas.Extent(cell), glm::vec4(-1.0f, -1.0f, 1.0f, 1.0f)) << "the whole cell until measured";
            const glm::vec4 uv = atlas.UvRect(cell);
            // The UV rectangle holds a corner and a size as fractions of the atlas, so multiplying
            // by the atlas size gives the pixel rectangle back.
            EXPECT_NEAR(uv.x * static_cast<float>(atlas.SizeInPixels().x), static_cast<float>(rect.x), 1e-3f);
            EXPECT_NEAR(uv.w * static_cast<float>(atlas.SizeInPixels().y), static_cast<float>(rect.w), 1e-3f);
        }
    }
    // The extent runs from -1 to 1 across the cell, so the -2 is clamped to -1 while the other
    // three values stay. Cell 6 shows that the neighbour is untouched.
    atlas.SetExtent(5, {-0.5f, -2.0f, 0.25f, 0.75f});
    EXPECT_EQ(atlas.Extent(5), glm::vec4(-0.5f, -1.0f, 0.25f, 0.75f)) << "kept within the cell";
    EXPECT_EQ(atlas.Extent(6), glm::vec4(-1.0f, -1.0f, 1.0f, 1.0f));
}

// The lookup is made for kind 1, not 0, so that a missing row offset would show. Within a kind the
// lower ring of yaws comes first and the higher ring follows, which is why the same heading seen
// from higher up is kImpostorYaws further on.
TEST(ImpostorAtlas, TheViewAroundAndAboveChoosesTheCell) {
    ImpostorAtlas atlas(32, 2);
    atlas.AddKind();
    atlas.AddKind();
    struct Case {
        const char *name;
        glm::vec3 towardViewer;
        int view;
    };
    // The horizontal part of these directions has length 1, so a height of tan(pitch) gives
    // exactly that pitch: 45 degrees would give a height of 1.
    const float low = std::tan(glm::radians(kImpostorPitchDegrees[0]));
    const float high = std::tan(glm::radians(kImpostorPitchDegrees[1]));
    const Case kCases[] = {
        {"from -z, low", {0.0f, low, -1.0f}, 0},
        {"from -z, high", {0.0f, high, -1.0f}, kImpostorYaws},
        {"from the side, a quarter turn", {1.0f, low, 0.0f}, kImpostorYaws / 4},
        {"from behind", {0.0f, low, 1.0f}, kImpostorYaws / 2},
        {"from the other side", {-1.0f, low, 0.0f}, 3 * kImpostorYaws / 4},
        {"from level ground: the lowest", {0.0f, 0.0f, -1.0f}, 0},
        {"from straight above: the highest", {0.0f, 1.0f, 0.0f}, kImpostorYaws},
        {"from nowhere: as baked first", {0.0f, 0.0f, 0.0f}, 0},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(atlas.CellOf(1, c.towardViewer), ImpostorAtlas::kCellsPerKind + c.view);
    }
}

// A camera at the origin looking along +z.
const glm::mat4 kViewProjection = glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.1f, 300.0f) *
                                  glm::lookAtLH(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0, 1, 0));

// Six items go in and three come out. They are listed out of depth order on purpose, at 20, 10 and
// 15 along z, so the nearest-first order has to come from the batcher.
TEST(ImpostorBatcher, EachBodyShowsItsKindsCellForItsTurnInItsColourNearestFirst) {
    ImpostorAtlas atlas(32, 2);
    atlas.AddKind();
    atlas.AddKind();
    // Mesh ids count from 1 and these tables from 0: mesh 1 has the first bounds and kind 1, mesh
    // 2 has kind 0.
    const std::vector<MeshBounds> bounds{
        {glm::vec3(0.0f, 1.0f, 0.0f), 0.5f}, {glm::vec3(0.0f), 2.0f}, {glm::vec3(0.0f), 1.0f}};
    const std::vector<int> kinds{1, 0, -1}; // mesh 3 has no impostor
    std::vector<ImpostorItem> items;
    items.push_back({MeshId{1}, Turned({0, 0, 20}, 0.0f), {1, 0, 0, 1}, {0, 0, 0}});
    // The bounds' centre (0, 1, 0) doubles to (0, 2, 0), the turn about y leaves it there, and the
    // move puts it at (0, 2, 10). The radius 0.5 doubles to 1.
    items.push_back({MeshId{1}, Turned({0, 0, 10}, 90.0f, 2.0f), {1, 1, 1, 1}, {0, 1, 0}});
    items.push_back({MeshId{2}, Turned({1, 0, 15}, 180.0f), {0, 0, 1, 1}, {0, 0, 0}});
    items.push_back({MeshId{3}, Turned({0, 0, 12}, 0.0f), {1, 1, 0, 1}, {0, 0, 0}});
    items.push_back({MeshId{1}, Turned({0, 0, -10}, 0.0f), {1, 1, 0, 1}, {0, 0, 0}});
    // Id 9 lies past the end of both tables and must be skipped, not looked up.
    items.push_back({MeshId{9}, Turned({0, 0, 11}, 0.0f), {1, 1, 0, 1}, {0, 0, 0}});

    const glm::vec4 measured(-0.5f, -0.75f, 0.5f, 0.25f);
    // This is the low view from behind of kind 0, the cell that the half-turned body of mesh 2
    // should choose, so its measured extent must reach that instance.
    atlas.SetExtent(kImpostorYaws / 2, measured);
    ImpostorBatcher batcher;
    batcher.Build(items, kinds, bounds, atlas, Frustum(kViewProjection), glm::vec3(0.0f));
    const auto instances = batcher.Instances();
    ASSERT_EQ(instances.size(), 3u) << "no impostor, behind the camera and an unknown mesh: skipped";

    // Nearest first.
    EXPECT_LT(glm::distance(glm::vec3(instances[0].centreRadius), {0.0f, 2.0f, 10.0f}), 1e-5f)
        << "the bounds' centre, turned and scaled";
    EXPECT_FLOAT_EQ(instances[0].centreRadius.w, 1.0f);
    EXPECT_LT(glm::distance(glm::vec3(instances[1].centreRadius), {1.0f, 0.0f, 15.0f}), 1e-5f);
    EXPECT_LT(glm::distance(glm::vec3(instances[2].centreRadius), {0.0f, 1.0f, 20.0f}), 1e-5f);

    // The camera stands on each body's -z side before it turns: a quarter turn shows another side, half a turn
    // its back, each in its own kind's row.
    auto cellOf = [&](const ImpostorInstance &instance) {
        for (int cell = 0; cell < atlas.Kinds() * ImpostorAtlas::kCellsPerKind; ++cell)
            if (atlas.UvRect(cell) == instance.cell)
                return cell;
        return -1;
    };
    EXPECT_EQ(cellOf(instances[2]), ImpostorAtlas::kCellsPerKind + 0);
    // The viewer is on the body's -z side in the world. Undoing the body's 90 degree turn brings
    // that direction to +x in its own space, which is the quarter-turn view.
    EXPECT_EQ(cellOf(instances[0]), ImpostorAtlas::kCellsPerKind + kImpostorYaws / 4);
    EXPECT_EQ(cellOf(instances[1]), kImpostorYaws / 2);
    EXPECT_EQ(instances[1].extent, measured) << "only the part of its cell the body covers";
    EXPECT_EQ(instances[0].extent, glm::vec4(-1.0f, -1.0f, 1.0f, 1.0f));

    // The item's colour and emissive, as a mesh item's: a flash recolours the picture.
    EXPECT_EQ(instances[2].colour, glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(instances[0].colour, glm::u8vec4(255, 255, 255, 255));
    // Emissive has three components, so the fourth byte is filled with 0, unlike the colour's
    // alpha of 255.
    EXPECT_EQ(instances[0].emissive, glm::u8vec4(0, 255, 0, 0));
    EXPECT_EQ(instances[1].colour, glm::u8vec4(0, 0, 255, 255));
    EXPECT_EQ(instances[1].emissive, glm::u8vec4(0, 0, 0, 0));
}

class ImpostorRender : public RenderTest {};

// Draws the same item first as a mesh and then as an impostor, and compares the same pixels. The
// mesh frame is the reference, so no lit colours are written down here, and the tolerance of 24
// leaves room for what a small baked picture loses.
TEST_F(ImpostorRender, APictureLooksLikeItsMeshInTheItemsColourAndKeepsItsOwnColours) {
    // A ball that takes the item's colour on its left, and keeps its own unlit green on its right.
    MeshData ball = MakeSphere(0.5f, 16, 12);
    // The limit is a little above 0, so vertices on the middle seam stay on the item's side even
    // if rounding puts them slightly off it. The mark in the fourth byte makes a vertex keep its
    // own colour.
    for (MeshVertex &vertex : ball.vertices)
        if (vertex.position.x > 0.05f)
            vertex.colour = {0, 255, 0, kOwnUnlitColour};
    const MeshId mesh = renderer().AddMesh(ball);
    ASSERT_TRUE(renderer().AddImpostor(mesh)) << "the headless renderer can bake";
    EXPECT_TRUE(renderer().HasImpostor(mesh));
    // Asking again for a mesh that already has its pictures succeeds, so callers need not check
    // HasImpostor first.
    EXPECT_TRUE(renderer().AddImpostor(mesh)) << "baked once, asked again";
    EXPECT_FALSE(renderer().HasImpostor(kSphereMesh));

    const glm::mat4 model = glm::scale(glm::mat4(1.0f), glm::vec3(3.0f));
    const int x = renderer().FrameSize().x / 2;
    const int y = renderer().FrameSize().y / 2;
    struct Case {
        const char *name;
        glm::vec4 colour;
        glm::vec3 emissive;
        glm::vec3 lightDirection;
    };
    // The light from behind the camera, then from the left: the pictures are drawn again in the new light.
    const Case kCases[] = {{"red", {1, 0, 0, 1}, {0, 0, 0}, {0, 0, 1}},
                           {"a white flash", {1, 1, 1, 1}, {0, 0, 0}, {0, 0, 1}},
                           {"glowing", {0.2f, 0.2f, 0.2f, 1}, {0, 0, 0.6f}, {0, 0, 1}},
                           {"lit from the left", {1, 1, 1, 1}, {0, 0, 0}, {1, 0, 0.3f}}};
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        FrameDescription frame = FrontView();
        frame.lighting.lightDirection = c.lightDirection;
        frame.meshes.push_back({mesh, model, c.colour, c.emissive});
        renderer().Render(frame);
        // Both pixels are read now because the next Render replaces the frame.
        const Rgb meshCentre = PixelAt(x, y);
        const Rgb meshEdge = PixelAt(x - 12, y);

        // Starting from a new description drops the mesh item. Left in, it would be drawn as well
        // and could hide a wrong impostor.
        frame = FrontView();
        frame.lighting.lightDirection = c.lightDirection;
        frame.impostors.push_back({mesh, model, c.colour, c.emissive});
        renderer().Render(frame);
        EXPECT_EQ(renderer().Stats().impostors, 1);
        // The whole ball now costs two triangles, those of its quad.
        EXPECT_EQ(renderer().Stats().meshTriangles, 2);
        EXPECT_TRUE(Near(PixelAt(x, y), meshCentre, 24)) << PixelAt(x, y) << " against the mesh's " << meshCentre;
        EXPECT_TRUE(Near(PixelAt(x - 12, y), meshEdge, 24)) << PixelAt(x - 12, y) << " against " << meshEdge;
        // This pixel must be the same green in all four cases, since neither the item's colour and
        // glow nor the light may touch the ball's own unlit part.
        EXPECT_TRUE(Near(PixelAt(x + 14, y), {0, 255, 0})) << "its own green: " << PixelAt(x + 14, y);
        // 28 pixels along both axes is about 40 from the centre, beyond the ball's round outline,
        // so the picture's empty part has to be see-through.
        EXPECT_TRUE(Near(PixelAt(x - 28, y - 28), ToRgb(kSkyColour))) << "the quad's corner shows the sky";
    }
}

TEST(ImpostorFallback, WhereTheAtlasCannotBeHadBodiesStayMeshes) {
    auto context = HeadlessGlContext::Create();
    // A machine without GL skips the test instead of failing it. The context must be current
    // before the functions are loaded and used.
    if (!context)
        GTEST_SKIP() << "no GL context here: " << context.Fault().message;
    ASSERT_TRUE(context.Value()->MakeCurrent());
    auto gl = GlFunctions::Load(*context.Value());
    ASSERT_TRUE(gl) << gl.Fault().message;
    EXPECT_TRUE(ImpostorTarget::Create(*gl, {64, 64}));
    Result<ImpostorTarget> huge = ImpostorTarget::Create(*gl, {1 << 20, 1 << 20});
    ASSERT_FALSE(huge) << "no driver makes a texture a million pixels wide";
    EXPECT_NE(huge.Fault().message.find("impostor"), std::string::npos) << huge.Fault().message;
    EXPECT_FALSE(ImpostorTarget::Create(*gl, {0, 64}));

    // A renderer whose atlas is full keeps drawing the meshes it has no room for; an impostor item of one draws
    // nothing, rather than another kind's picture.
    auto made = Renderer::CreateHeadless(32, 32);
    ASSERT_TRUE(made) << made.Fault().message;
    Renderer &renderer = made.Value();
    MeshId last;
    Result<void> added = Success();
    int kinds = 0;
    // The condition is tested after each attempt, so on leaving the loop last is the very mesh
    // that was refused. If none is refused, the limit of 64 ends the loop and the assertion below
    // fails.
    for (; kinds < 64 && added; ++kinds) {
        last = renderer.AddMesh(MakeBox(glm::vec3(1.0f + 0.01f * static_cast<float>(kinds))));
        added = renderer.AddImpostor(last);
    }
    ASSERT_FALSE(added) << "the atlas has room for a few kinds, not 64";
    EXPECT_NE(added.Fault().message.find("full"), std::string::npos) << added.Fault().message;
    EXPECT_FALSE(renderer.HasImpostor(last));
    FrameDescription frame = FrontView();
    // The item names a valid mesh that has no pictures. It is dropped instead of being drawn as a
    // mesh, so choosing between the two lists is up to whoever fills the frame.
    frame.impostors.push_back({last, glm::mat4(1.0f), {1, 0, 0, 1}, {0, 0, 0}});
    renderer.Render(frame);
    EXPECT_EQ(renderer.Stats().impostors, 0);
}

} // namespace
} // namespace platform::testing
