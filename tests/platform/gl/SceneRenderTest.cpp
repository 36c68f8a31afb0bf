/*
 * Draws small scenes off screen and judges them by the pixels read back and by the renderer's
 * counters. Each test starts from `FrontView`, changes only what it is about, renders, and then
 * reads the centre or another computed point. The `SceneTest` cases share one renderer, which the
 * fixture sets back to 96 x 128 before each test, so a test may resize it freely. `FlavourTest`
 * makes its own renderer, because it has to choose the GL flavour. Pixel row 0 is the bottom of
 * the frame, and expected colours are the 0..1 inputs times 255.
 */
#include "RenderFixture.h"
#include "platform/core/Log.h"
#include "platform/gl/HeadlessGlContext.h"

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

namespace platform::testing {
namespace {

const glm::vec4 kRed(1.0f, 0.0f, 0.0f, 1.0f);
const glm::vec4 kGreen(0.0f, 1.0f, 0.0f, 1.0f);

// Both flavours: the ES one proves every shader stays inside GLSL ES 3.00, which Mesa enforces there.
class FlavourTest : public ::testing::TestWithParam<GlFlavour> {};

// The creation and flavour checks are fatal because a renderer that failed, or fell back to the
// other flavour, would make the pixel checks meaningless.
TEST_P(FlavourTest, RedBoxInFrontOfTheCameraShowsLitRedOverTheSky) {
    auto renderer = Renderer::CreateHeadless(64, 64, GetParam());
    ASSERT_TRUE(renderer.Ok()) << renderer.Fault().message;
    ASSERT_EQ(renderer->Flavour(), GetParam());
    FrameDescription frame = FrontView();
    frame.meshes.push_back(Item(kBoxMesh, {0.0f, 0.0f, 0.0f}, kRed));
    renderer->Render(frame);

    auto centre = renderer->ReadPixel(32, 32);
    ASSERT_TRUE(centre.Ok());
    // Lit face-on: ambient 0.3 + diffuse 0.6 of pure red.
    EXPECT_NEAR(centre->r, 230, 6);
    EXPECT_LE(centre->g, 5);
    EXPECT_LE(centre->b, 5);
    // The box covers only the middle of the frame, so the corner must still show the plain sky.
    auto corner = renderer->ReadPixel(0, 0);
    ASSERT_TRUE(corner.Ok());
    EXPECT_TRUE(Near({corner->r, corner->g, corner->b}, ToRgb(kSkyColour), 2));
}

// The lambda gives each instance a readable suffix in the test's name in place of an index.
INSTANTIATE_TEST_SUITE_P(Flavours, FlavourTest, ::testing::Values(GlFlavour::Desktop, GlFlavour::Embedded),
                         [](const auto &info) { return info.param == GlFlavour::Desktop ? "Gl33" : "Gles30"; });

using SceneTest = RenderTest;

TEST_F(SceneTest, LightOnTheFacingSideIsBrighterThanLightFromBehind) {
    FrameDescription frame = FrontView();
    frame.meshes.push_back(Item(kBoxMesh, {0.0f, 0.0f, 0.0f}, kRed));
    renderer().Render(frame);
    const Rgb litFront = Centre();
    // The light now travels towards the camera, so the face the camera sees gets no diffuse part
    // and keeps only the ambient 0.3 x 255, about 77. Lit from the front it reaches about 230,
    // well over the required gap of 100.
    frame.lighting.lightDirection = {0.0f, 0.0f, -1.0f};
    renderer().Render(frame);
    const Rgb litBehind = Centre();
    EXPECT_TRUE(Near(litBehind, {77, 0, 0}, 3)) << litBehind << " should be ambient only";
    EXPECT_GT(litFront.r, litBehind.r + 100) << litFront;
}

// Every standard mesh, seen from outside with the light behind the camera, must show its lit outer surface at
// the centre: a wrong winding would cull it and show the dark inside, a wrong normal would show it unlit.
TEST_F(SceneTest, EveryStandardMeshShowsItsLitOutsideToTheCamera) {
    struct Case {
        const char *name;
        MeshId mesh;
        glm::vec3 cameraPosition;
    };
    // The plane lies flat, so it is looked at from above. Its camera stands 0.01 off the vertical
    // axis to keep the view direction from being exactly vertical.
    const Case cases[] = {
        {"box", kBoxMesh, {0, 0, -5}},         {"sphere", kSphereMesh, {0, 0, -5}},
        {"capsule", kCapsuleMesh, {0, 0, -5}}, {"cylinder", kCylinderMesh, {0, 0, -5}},
        {"cone", kConeMesh, {0, 0, -5}},       {"torus", kTorusMesh, {0, 0, -5}},
        {"quad", kQuadMesh, {0, 0, -5}},       {"plane", kPlaneMesh, {0, 5, 0.01f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameDescription frame = FrontView();
        frame.camera.position = c.cameraPosition;
        // The light travels from the camera to the origin, whichever side the camera is on.
        frame.lighting.lightDirection = -c.cameraPosition;
        frame.meshes.push_back(Item(c.mesh, {0.0f, 0.0f, 0.0f}, glm::vec4(1.0f)));
        renderer().Render(frame);
        // A face turned straight to the light gives about 230 and ambient light alone about 77.
        // The limit of 190 leaves room for surfaces that slant away, such as a cone's side.
        EXPECT_GT(Centre().r, 190) << Centre();
    }
}

TEST_F(SceneTest, ItemsOutOfViewOrBehindOthersDoNotShow) {
    struct Case {
        const char *name;
        std::vector<MeshItem> items;
        Rgb centre;
        int culled;
    };
    const Rgb sky = ToRgb(kSkyColour);
    // `culled` counts items outside the view only. A box hidden by a nearer one is still submitted
    // and loses the depth test, and an item without a mesh is skipped without being counted, so
    // both expect 0.
    const Case cases[] = {
        {"behind the camera", {Item(kBoxMesh, {0, 0, -8}, kRed)}, sky, 1},
        {"far to the side", {Item(kBoxMesh, {40, 0, 0}, kRed)}, sky, 1},
        {"beyond the far plane", {Item(kBoxMesh, {0, 0, 400}, kRed)}, sky, 1},
        {"behind a nearer box", {Item(kBoxMesh, {0, 0, 2}, kRed), Item(kBoxMesh, {0, 0, -1}, kGreen)}, {0, 230, 0}, 0},
        {"nearer box listed first",
         {Item(kBoxMesh, {0, 0, -1}, kGreen), Item(kBoxMesh, {0, 0, 2}, kRed)},
         {0, 230, 0},
         0},
        {"no mesh", {Item(MeshId{}, {0, 0, 0}, kRed)}, sky, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameDescription frame = FrontView();
        frame.meshes = c.items;
        renderer().Render(frame);
        EXPECT_TRUE(Near(Centre(), c.centre)) << Centre();
        EXPECT_EQ(renderer().Stats().culledItems, c.culled);
    }
}

TEST_F(SceneTest, ManyItemsOfOneMeshCostNoMoreDrawCallsThanAFew) {
    // Lays the boxes out in rows of 25, so 500 of them fill x from -12 to 12 and y from -10 to 9.
    // From 60 units away all of that is in view, which the instance count confirms: a culled box
    // would make the comparison of draw calls unfair.
    auto drawCallsFor = [&](int boxes) {
        FrameDescription frame = FrontView();
        frame.camera.position = {0.0f, 0.0f, -60.0f};
        for (int i = 0; i < boxes; ++i)
            frame.meshes.push_back(Item(kBoxMesh,
                                        {static_cast<float>(i % 25) - 12.0f, static_cast<float>(i / 25) - 10.0f, 0.0f},
                                        kRed, glm::vec3(0.5f)));
        // The sphere adds a second mesh, so the expected count is two rather than one.
        frame.meshes.push_back(Item(kSphereMesh, {0.0f, 0.0f, 5.0f}, kGreen));
        renderer().Render(frame);
        EXPECT_EQ(renderer().Stats().meshInstances, boxes + 1);
        return renderer().Stats().drawCalls;
    };
    const int few = drawCallsFor(5);
    EXPECT_EQ(drawCallsFor(500), few);
    EXPECT_EQ(few, 2); // one per mesh; a plain sky is a clear, not a draw
}

TEST_F(SceneTest, SmallLookingRoundItemsDrawTheirCoarseMeshAndStillShow) {
    renderer().Resize(480, 480); // the near sphere then spans about 80 pixels, the far one about 12
    // The camera stands at z = -5, so depths 0 and 30 are 5 and 35 units away from it.
    auto trianglesAt = [&](MeshId mesh, float depth) {
        FrameDescription frame = FrontView();
        frame.meshes.push_back(Item(mesh, {0, 0, depth}, kRed));
        renderer().Render(frame);
        EXPECT_GT(Centre().r, 150) << "at depth " << depth;
        return renderer().Stats().meshTriangles;
    };
    const int near = trianglesAt(kSphereMesh, 0.0f);
    const int far = trianglesAt(kSphereMesh, 30.0f);
    EXPECT_GT(far, 0);
    EXPECT_LT(far, near / 2);
    // An added mesh comes without coarser levels and so keeps all its triangles at a distance.
    // Comparing it with `near` relies on 16 by 12 giving as many triangles as the standard
    // sphere's finest level; change the two together.
    const MeshId noCoarse = renderer().AddMesh(MakeSphere(0.5f, 16, 12));
    EXPECT_EQ(trianglesAt(noCoarse, 30.0f), near);
}

TEST_F(SceneTest, SeeThroughItemsBlendOverWhatIsBehindThemWhateverTheListOrder) {
    FrameDescription frame = FrontView();
    // The nearer, see-through blue box is listed first on purpose. Drawn in list order it would
    // blend with the sky and then hide the red box by depth; drawn last it gives half blue over
    // half red.
    frame.meshes.push_back(Item(kBoxMesh, {0, 0, -2}, {0.0f, 0.0f, 1.0f, 0.5f}));
    frame.meshes.push_back(Item(kBoxMesh, {0, 0, 1}, kRed));
    // Full ambient light and no directional light show the item colours unchanged, so the blend
    // can be worked out exactly.
    frame.lighting.ambientColour = glm::vec3(1.0f);
    frame.lighting.lightColour = glm::vec3(0.0f);
    renderer().Render(frame);
    EXPECT_TRUE(Near(Centre(), {128, 0, 128}, 4)) << Centre();
}

TEST_F(SceneTest, UnlitAndEmissiveItemsIgnoreTheLight) {
    FrameDescription frame = FrontView();
    frame.lighting.lightDirection = {0.0f, 0.0f, -1.0f}; // from behind: lit items would show ambient only
    MeshItem unlit = Item(kBoxMesh, {-1.0f, 0, 0}, {0.2f, 0.6f, 0.4f, 1.0f}, glm::vec3(0.8f));
    unlit.unlit = true;
    // The base colour is black, so any blue that shows can come only from the emissive part.
    MeshItem glowing = Item(kBoxMesh, {1.0f, 0, 0}, {0.0f, 0.0f, 0.0f, 1.0f}, glm::vec3(0.8f));
    glowing.emissive = {0.0f, 0.0f, 1.0f};
    frame.meshes = {unlit, glowing};
    renderer().Render(frame);
    const glm::ivec2 size = renderer().FrameSize();
    // One unit either side of the centre at 5 units with a 60-degree view: 0.17 of the height.
    const int offset = static_cast<int>(0.173f * static_cast<float>(size.y));
    EXPECT_TRUE(Near(PixelAt(size.x / 2 - offset, size.y / 2), {51, 153, 102}, 2));
    EXPECT_TRUE(Near(PixelAt(size.x / 2 + offset, size.y / 2), {0, 0, 255}, 2));
}

TEST_F(SceneTest, FogHidesFarItemsAndLeavesNearOnes) {
    FrameDescription frame = FrontView();
    frame.lighting.fogColour = {1.0f, 1.0f, 1.0f};
    frame.lighting.fogStart = 10.0f;
    frame.lighting.fogEnd = 30.0f;
    // The front of the box is about 40 units from the camera, past `fogEnd`, so it must be all fog
    // colour. The sky is not white, so a white centre also proves that the box was drawn there.
    frame.meshes.push_back(Item(kBoxMesh, {0, 0, 40}, kRed, glm::vec3(10.0f)));
    renderer().Render(frame);
    EXPECT_TRUE(Near(Centre(), {255, 255, 255}, 2)) << Centre();
    // At about 5 units this box is nearer than `fogStart` and must keep its lit colour untouched.
    frame.meshes = {Item(kBoxMesh, {0, 0, 0}, kRed)};
    renderer().Render(frame);
    EXPECT_TRUE(Near(Centre(), {230, 0, 0})) << Centre();
}

TEST_F(SceneTest, SkyGradientRunsFromBottomColourToTopColour) {
    FrameDescription frame = FrontView();
    frame.sky.bottomColour = {1.0f, 0.0f, 0.0f};
    frame.sky.topColour = {0.0f, 0.0f, 1.0f};
    renderer().Render(frame);
    const glm::ivec2 size = renderer().FrameSize();
    EXPECT_TRUE(Near(PixelAt(size.x / 2, 0), {255, 0, 0}, 4));
    EXPECT_TRUE(Near(PixelAt(size.x / 2, size.y - 1), {0, 0, 255}, 4));
    EXPECT_TRUE(Near(PixelAt(size.x / 2, size.y / 2), {128, 0, 128}, 4));
    // Unlike a plain sky, a gradient costs one draw call.
    EXPECT_EQ(renderer().Stats().drawCalls, 1);
}

TEST_F(SceneTest, ShadowsParticlesLinesAndWorldQuadsDrawWhereTheyArePlaced) {
    // `fill` is a plain function pointer, so the lambdas in the table cannot capture anything.
    struct Case {
        const char *name;
        void (*fill)(FrameDescription &);
        Rgb centre;
    };
    const Case cases[] = {
        {"blob shadow darkens a white floor",
         [](FrameDescription &frame) {
             // Looking down on a fully lit white floor makes the shadow's strength readable: 0.5
             // of 255 leaves 128.
             frame.camera.position = {0.0f, 5.0f, 0.01f};
             frame.lighting.ambientColour = glm::vec3(1.0f);
             frame.lighting.lightColour = glm::vec3(0.0f);
             frame.meshes.push_back(Item(kPlaneMesh, {0, 0, 0}, glm::vec4(1.0f), glm::vec3(10.0f)));
             frame.shadows.push_back({{0, 0, 0}, 1.0f, 0.5f});
         },
         {128, 128, 128}},
        {"additive particle adds its colour to the sky",
         [](FrameDescription &frame) {
             // The sky is (51, 77, 102); adding half red and half green gives about (179, 204,
             // 102).
             frame.particles.push_back({{0, 0, 0}, 1.0f, {0.5f, 0.5f, 0.0f, 1.0f}, ParticleBlend::Additive});
         },
         {179, 204, 102}},
        {"alpha particle covers the sky",
         [](FrameDescription &frame) {
             frame.particles.push_back({{0, 0, 0}, 1.0f, {1, 1, 0, 1}, ParticleBlend::Alpha});
         },
         {255, 255, 0}},
        {"line across the view",
         [](FrameDescription &frame) {
             const glm::vec3 points[] = {{-3, 0, 0}, {0, 0, 0}, {3, 0, 0}};
             frame.AddLine(points, 0.2f, {0, 1, 1, 1});
         },
         {0, 255, 255}},
        {"world quad filled past the middle shows its fill colour",
         [](FrameDescription &frame) {
             // The centre pixel sits at 0.5 of the quad's width. A fill of 0.75 reaches past it
             // and shows green; the 0.25 of the next case stops short and shows the black
             // background.
             frame.worldQuads.push_back(
                 {{0, 0, 0}, {40, 10}, WorldQuadSizing::Pixels, {0, 0, 0, 1}, {0, 1, 0, 1}, 0.75f});
         },
         {0, 255, 0}},
        {"world quad filled short of the middle shows its background",
         [](FrameDescription &frame) {
             frame.worldQuads.push_back(
                 {{0, 0, 0}, {1, 0.2f}, WorldQuadSizing::World, {0, 0, 0, 1}, {0, 1, 0, 1}, 0.25f});
         },
         {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameDescription frame = FrontView();
        c.fill(frame);
        renderer().Render(frame);
        EXPECT_TRUE(Near(Centre(), c.centre, 8)) << Centre();
    }
}

TEST_F(SceneTest, WorldQuadSizedInPixelsKeepsItsScreenSizeAtAnyDistance) {
    // Counts the white pixels along the middle row. The sky is far from white, so only the quad is
    // counted.
    auto widthAt = [&](float depth) {
        FrameDescription frame = FrontView();
        frame.worldQuads.push_back({{0, 0, depth}, {40, 10}, WorldQuadSizing::Pixels, {1, 1, 1, 1}, {}, 0.0f});
        renderer().Render(frame);
        int width = 0;
        for (int x = 0; x < renderer().FrameSize().x; ++x)
            width += Near(PixelAt(x, renderer().FrameSize().y / 2), {255, 255, 255}, 8) ? 1 : 0;
        return width;
    };
    EXPECT_NEAR(widthAt(0.0f), 40, 1);
    // This quad is 55 units away instead of 5, so a size in world units would shrink to an
    // eleventh, under 4 pixels.
    EXPECT_NEAR(widthAt(50.0f), 40, 1);
}

TEST_F(SceneTest, AddedMeshDrawsAndAnUnknownMeshIsSkippedWithOneLogLine) {
    const MeshId wide = renderer().AddMesh(MakeBox({4.0f, 0.2f, 0.2f}));
    // Only "greater than" is checked, because the shared renderer may already hold a mesh another
    // test added.
    EXPECT_GT(wide.value, kStandardMeshCount);
    EXPECT_TRUE(renderer().AddMesh(MeshData{}).IsNone());

    FrameDescription frame = FrontView();
    frame.meshes.push_back(Item(wide, {0, 0, 0}, kRed));
    renderer().Render(frame);
    const glm::ivec2 size = renderer().FrameSize();
    // This point is 24 pixels right of the centre. The wide box reaches about 45 pixels, while a
    // unit box would end near 12.
    EXPECT_GT(PixelAt(size.x / 2 + size.x / 4, size.y / 2).r, 200);

    // The capture starts before the first frame with the unknown mesh. Two frames are drawn to
    // show that the message is not repeated for each one.
    LogCapture log;
    frame.meshes = {Item(MeshId{9999}, {0, 0, 0}, kRed)};
    renderer().Render(frame);
    renderer().Render(frame);
    EXPECT_TRUE(Near(Centre(), ToRgb(kSkyColour)));
    EXPECT_EQ(log.Count("does not have"), 1);
}

TEST_F(SceneTest, ResizeChangesTheFrameAndReadPixelRefusesPointsOutsideIt) {
    renderer().Resize(40, 30);
    FrameDescription frame = FrontView();
    renderer().Render(frame);
    EXPECT_EQ(renderer().FrameSize(), glm::ivec2(40, 30));
    // Valid points run from 0 to size minus one, so (39, 29) is the last one in a 40 x 30 frame.
    EXPECT_TRUE(renderer().ReadPixel(39, 29).Ok());
    EXPECT_FALSE(renderer().ReadPixel(40, 0).Ok());
    EXPECT_FALSE(renderer().ReadPixel(0, -1).Ok());
}

} // namespace
} // namespace platform::testing
