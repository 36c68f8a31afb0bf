/*
 * Checks what SceneView puts into a FrameDescription for a scene, and what a headless renderer
 * makes of it. Tests build a level from JSON text, wake it, call Describe and inspect the meshes,
 * shadows, impostors and UI items. With a renderer set, distant bodies are drawn as one baked mesh
 * per kind, then in a tiny form without a shadow, and as pictures if the camera allows it. The
 * middle tests call BodyMeshBaker directly to compare baked geometry with its parts. Tests that
 * need a GL context skip themselves where none can be made.
 */
#include "platform/graphics/SceneView.h"

#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/gl/MeshShapes.h"
#include "platform/gl/Renderer.h"
#include "platform/graphics/BodyMeshBaker.h"
#include "platform/graphics/BodyPart.h"
#include "platform/graphics/BodyRenderer.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

using namespace platform;

namespace {

struct ViewFixture : ::testing::Test {
    // One folder per test and process: ctest runs this file's tests in parallel, and other builds' runs share /tmp.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (std::string("scene-view-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
         std::to_string(::getpid()));
    // The order of these members counts: content takes its path from folder, ui is built on
    // engine, and view on engine, ui and content.
    Engine engine;
    ContentLibrary content{folder.string()};
    UiSystem ui{engine};
    SceneView view{engine, ui, content};
    std::vector<SceneObject *> roots;

    // The content library already exists when this runs, so the materials have to be on disk
    // before a test first builds a level or asks for a material. The small screen set here is what
    // the pixel positions and sizes in the tests are worked out from.
    void SetUp() override {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "materials.json") << R"({"Red": {"color": "#ff0000"}, "Glow": {"color": "#202020",
            "emissive": [0, 1, 0]}})";
        ui.SetScreenSize(72, 128);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Takes the objects as a comma-separated list and wraps them in a level. A fault in the text
    // ends Build before Wake, because ASSERT_TRUE returns from this function; the message then
    // names the bad field.
    void Build(const std::string &objects) {
        Result<void> built =
            content.BuildLevelFromText("levels/1.json", "{\"objects\": [" + objects + "]}", engine.GetScene(), roots);
        ASSERT_TRUE(built) << built.Fault().message;
        engine.GetScene().Wake(roots);
    }
};

// The camera stands five units in front of the box, which is at the origin and so falls on the
// centre of the screen. The blue image hangs from the top right corner by its anchors and pivot.
constexpr const char *kCameraAndBox = R"(
    {"name": "Camera", "position": [0, 0, -5], "components": [{"class": "Camera"}]},
    {"id": "box", "name": "Box", "components": [{"class": "MeshRenderer", "mesh": "box", "material": "Red"}]},
    {"name": "Hud", "components": [{"class": "UiCanvas"}], "children": [
        {"name": "Corner", "components": [
            {"class": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [200, 200]},
            {"class": "UiImage", "color": "#0000ff"}]}]})";

TEST_F(ViewFixture, FrameShowsMeshesWithTheirMaterialAndTheScreenUi) {
    Build(kCameraAndBox);
    FrameDescription frame;
    // No renderer is set here: a frame can be described without a GL context.
    view.Describe(frame);
    ASSERT_EQ(frame.meshes.size(), 1u);
    EXPECT_EQ(frame.meshes[0].colour, Color(1, 0, 0, 1));
    EXPECT_EQ(frame.camera.position, Vec3(0, 0, -5));
    ASSERT_EQ(frame.ui.size(), 1u);
    EXPECT_NEAR(frame.ui[0].position.x + frame.ui[0].size.x, 72.0f, 1e-3f) << "anchored to the right edge";

    engine.GetScene().FindByName("Box")->SetOwnActive(false);
    // The same frame is described again, so Describe must clear what the last call left in it, or
    // the box would still be listed.
    view.Describe(frame);
    EXPECT_TRUE(frame.meshes.empty()) << "an inactive object is not drawn";
}

TEST_F(ViewFixture, BodyPartsDrawWithTheBodysMaterialSoAFlashRecoloursThemAll) {
    Build(R"({"name": "Enemy", "components": [{"class": "BodyRenderer", "material": "Red"}], "children": [
        {"name": "Torso", "components": [{"class": "BodyPart", "mesh": "capsule"}]},
        {"name": "Head", "components": [{"class": "BodyPart", "mesh": "sphere", "tint": [1, 0.5, 0.5]}]}]})");
    FrameDescription frame;
    view.Describe(frame);
    ASSERT_EQ(frame.meshes.size(), 2u);
    // The material's colour is multiplied by the tint channel by channel: (1, 0, 0) by (1, 0.5,
    // 0.5) is (1, 0, 0).
    EXPECT_EQ(frame.meshes[1].colour, Color(1, 0, 0, 1) * Color(1, 0.5f, 0.5f, 1));
    auto *body = engine.GetScene().FindSingle<BodyRenderer>();
    Result<MaterialRef> glow = content.Material("Glow");
    ASSERT_TRUE(glow);
    // Only the body is given the new material. The parts name none of their own, so both must pick
    // it up at the next Describe.
    body->SetMaterial(*glow);
    view.Describe(frame);
    EXPECT_EQ(frame.meshes[0].emissive, Vec3(0, 1, 0));
    EXPECT_EQ(frame.meshes[1].emissive, Vec3(0, 1, 0));
}

TEST_F(ViewFixture, RenderedFrameShowsTheRedBoxAndTheCornerImage) {
    Result<Renderer> renderer = Renderer::CreateHeadless(72, 128);
    if (!renderer)
        GTEST_SKIP() << "no GL context here: " << renderer.Fault().message;
    Build(kCameraAndBox);
    view.SetRenderer(&*renderer);
    // Nothing calls Describe or Render here: once the view has a renderer, running an engine frame
    // draws the scene, and ReadPixel looks at the result.
    engine.RunFrame(1.0f / 60.0f);
    Result<glm::u8vec4> centre = renderer->ReadPixel(36, 64);
    ASSERT_TRUE(centre);
    // The limits are loose because the box is shaded; they only ask for a pixel that is clearly
    // red.
    EXPECT_GT(centre->r, 100);
    EXPECT_LT(centre->g, 60);
    // Rows count from the bottom, so (70, 126) lies just inside the top right corner of the 72 by
    // 128 image.
    Result<glm::u8vec4> corner = renderer->ReadPixel(70, 126);
    ASSERT_TRUE(corner);
    EXPECT_GT(corner->b, 200);
    EXPECT_LT(corner->r, 60);
}

TEST_F(ViewFixture, TheMainCameraTellsTheRendererHowFarItMaySimplifyACrowd) {
    Build(R"({"name": "Camera", "components": [{"class": "Camera", "coarseBelowPixels": 30, "tinyBelowPixels": 10,
                "triangleBudget": 150000, "budgetTinyBelowPixels": 40, "impostorBelowPixels": 20}]})");
    FrameDescription frame;
    view.Describe(frame);
    EXPECT_EQ(frame.detail.coarseBelowPixels, 30.0f);
    EXPECT_EQ(frame.detail.tinyBelowPixels, 10.0f);
    EXPECT_EQ(frame.detail.triangleBudget, 150000);
    EXPECT_EQ(frame.detail.budgetTinyBelowPixels, 40.0f);
    EXPECT_EQ(frame.detail.impostorBelowPixels, 20.0f);

    // A list of its own, so that the level that fails leaves the fixture's roots alone.
    std::vector<SceneObject *> refused;
    Result<void> bad = content.BuildLevelFromText(
        "levels/2.json",
        R"({"objects": [{"name": "Far", "components": [{"class": "Camera", "impostorBelowPixels": -1}]}]})",
        engine.GetScene(), refused);
    ASSERT_FALSE(bad);
    // The message leads to the value: file, object, component and field, then the allowed range
    // and what was found.
    EXPECT_EQ(bad.Fault().message,
              "levels/2.json: Far > Camera.impostorBelowPixels: must be between 0 and 10000, got -1");
}

// A red body (a sphere tinted half, a capsule) with a dark eye of its own material in front, a part switched off
// and a nested body of its own: only the first three belong to its baked mesh.
std::string Imp(const std::string &name, Vec3 position, const std::string &tint = "[1, 0.5, 0.5]") {
    const std::string at =
        "[" + std::to_string(position.x) + ", " + std::to_string(position.y) + ", " + std::to_string(position.z) + "]";
    // Every imp has children of the same names, so a test that wants one imp's part must look it
    // up from that imp with FindChild, not from the scene. The tint is pasted in as JSON, and
    // another tint makes another kind.
    return R"({"name": ")" + name + R"(", "position": )" + at +
           R"(, "components": [{"class": "BodyRenderer", "material": "Red"}], "children": [
        {"name": "Trunk", "components": [{"class": "BodyPart", "mesh": "sphere", "tint": )" +
           tint + R"(}]},
        {"name": "Arm", "position": [0.6, 0, 0], "scale": [0.2, 0.25, 0.2],
         "components": [{"class": "BodyPart", "mesh": "capsule"}]},
        {"name": "Eye", "position": [0, 0.2, -0.5], "scale": 0.2,
         "components": [{"class": "MeshRenderer", "mesh": "sphere", "material": "Glow"}]},
        {"name": "Off", "active": false, "components": [{"class": "BodyPart", "mesh": "box"}]},
        {"name": "Rider", "components": [{"class": "BodyRenderer", "material": "Red"}], "children": [
            {"name": "Hat", "components": [{"class": "BodyPart", "mesh": "cone"}]}]}]})";
}

// The object must exist in the scene, since the result of FindByName is used without a check.
BodyRenderer *BodyOf(Scene &scene, const std::string &name) {
    return scene.FindByName(name)->Get<BodyRenderer>();
}

TEST_F(ViewFixture, ABakedBodyIsItsPartsInTheirPoseWithTheirOwnColours) {
    Build(Imp("Imp", Vec3(3, 0, 0)) + "," + Imp("Twin", Vec3(-4, 1, 2)) + "," +
          Imp("Pale", Vec3(0, 0, 0), "[1, 1, 1]"));
    Scene &scene = engine.GetScene();
    // The vector holds Euler angles in radians, so this turns the twin by one radian about y. With
    // its different position as well, it shows that the pose of the body itself does not enter
    // into its kind.
    scene.FindByName("Twin")->GetTransform().SetRotation(Quat(Vec3(0.0f, 1.0f, 0.0f)));
    const BodyRenderer &imp = *BodyOf(scene, "Imp");
    EXPECT_EQ(BodyMeshBaker::KindOf(imp), BodyMeshBaker::KindOf(*BodyOf(scene, "Twin")))
        << "one kind wherever it stands";
    EXPECT_NE(BodyMeshBaker::KindOf(imp), BodyMeshBaker::KindOf(*BodyOf(scene, "Pale"))) << "another tint";
    EXPECT_NE(BodyMeshBaker::KindOf(imp), 0u);

    const MeshData baked = BodyMeshBaker(content).Bake(imp, 8);
    // The arm and the eye are details beside the trunk: the fewest segments do for them.
    const MeshData trunk = MakeSphere(0.5f, 8, 4);
    const MeshData arm = MakeCapsule(0.5f, 2.0f, 4, 1);
    const MeshData eye = MakeSphere(0.5f, 4, 4);
    // The baked vertices lie part after part in the order of the children: the trunk up to
    // trunkEnd, the arm up to armEnd, then the eye. The bounds and colours checked below depend on
    // that order.
    const std::size_t trunkEnd = trunk.vertices.size();
    const std::size_t armEnd = trunkEnd + arm.vertices.size();
    ASSERT_EQ(baked.vertices.size(), armEnd + eye.vertices.size()) << "trunk, arm and eye; not the hidden part "
                                                                      "nor the rider's hat";
    EXPECT_EQ(baked.indices.size(), trunk.indices.size() + arm.indices.size() + eye.indices.size());
    // Each part's indices start at 0 in its own mesh and must be shifted past the vertices before
    // it when the parts are joined.
    EXPECT_TRUE(std::all_of(baked.indices.begin(), baked.indices.end(),
                            [&](std::uint32_t i) { return i < baked.vertices.size(); }));

    auto boundsOf = [&](std::size_t from, std::size_t to) {
        // The box starts inside out, so the first vertex sets both corners; an empty range would
        // leave it that way.
        Vec3 low(1e9f), high(-1e9f);
        for (std::size_t i = from; i < to; ++i) {
            low = glm::min(low, baked.vertices[i].position);
            high = glm::max(high, baked.vertices[i].position);
        }
        return std::pair(low, high);
    };
    const auto [trunkLow, trunkHigh] = boundsOf(0, trunkEnd);
    EXPECT_NEAR(trunkHigh.y, 0.5f, 1e-4f) << "in the body's own space, not the world's";
    // In world space this would be 2.5, as the imp stands at x = 3.
    EXPECT_NEAR(trunkLow.x, -0.5f, 1e-4f);
    const auto [armLow, armHigh] = boundsOf(trunkEnd, armEnd);
    // The capsule has radius 0.5 and height 2. Scaled by 0.2 and placed at x = 0.6, it starts at
    // 0.6 - 0.1 = 0.5; scaled by 0.25 in height, it reaches 0.25.
    EXPECT_NEAR(armLow.x, 0.5f, 1e-4f);
    EXPECT_NEAR(armHigh.y, 0.25f, 1e-4f);
    const auto [eyeLow, eyeHigh] = boundsOf(armEnd, baked.vertices.size());
    // A sphere of radius 0.5 scaled by 0.2 reaches 0.1 from its centre at (0, 0.2, -0.5), so to z
    // = -0.6 and y = 0.3.
    EXPECT_NEAR(eyeLow.z, -0.6f, 1e-4f);
    EXPECT_NEAR(eyeHigh.y, 0.3f, 1e-4f);

    // Half of 255 rounds up to 128. The fourth byte is not an opacity: it marks whether the vertex
    // takes the colour of the drawn item, as body parts do, or keeps its own, as the eye does with
    // the 32s of #202020.
    EXPECT_EQ(baked.vertices[0].colour, glm::u8vec4(255, 128, 128, kTakesItemColour)) << "the trunk's tint";
    EXPECT_EQ(baked.vertices[trunkEnd].colour, glm::u8vec4(255, 255, 255, kTakesItemColour)) << "untinted arm";
    EXPECT_EQ(baked.vertices.back().colour, glm::u8vec4(32, 32, 32, kOwnLitColour)) << "the eye's own material";
    // The arm is scaled unevenly, by 0.2, 0.25 and 0.2, so its normals keep unit length only if
    // they are normalised after the transform.
    for (const MeshVertex &vertex : baked.vertices)
        EXPECT_NEAR(glm::length(vertex.normal), 1.0f, 1e-4f);
}

// The crowd form stands in for the body at a few dozen pixels, the tiny form at a handful: each coloured piece
// (trunk, arm, eye) keeps its place and size, with fewer triangles; in the tiny form no piece has more than twelve.
TEST_F(ViewFixture, TheCrowdAndTinyFormsKeepEachPiecesPlaceSizeAndColour) {
    Build(Imp("Imp", Vec3(3, 0, 0)));
    const BodyRenderer &imp = *BodyOf(engine.GetScene(), "Imp");
    const BodyMeshBaker baker(content);
    // All three forms come from the same body, and the first two from the same segment count, so
    // only the way of simplifying differs.
    const MeshData fine = baker.Bake(imp, 6);
    const MeshData crowd = baker.Bake(imp, 6, true);
    const MeshData tiny = baker.BakePlainest(imp);
    struct Piece {
        Vec3 low;
        Vec3 high;
        std::size_t triangles = 0;
    };
    // Splits a mesh into its pieces by vertex colour, with a bounding box and a triangle count for
    // each. It works because trunk, arm and eye differ in colour; two pieces of one colour would
    // be merged.
    auto pieces = [](const MeshData &mesh) {
        std::map<std::array<int, 4>, Piece> boxes;
        for (const MeshVertex &vertex : mesh.vertices) {
            // The first vertex of a colour sets both corners of its box; later ones only widen it.
            const auto [at, fresh] = boxes.try_emplace(
                {vertex.colour.r, vertex.colour.g, vertex.colour.b, vertex.colour.a}, vertex.position, vertex.position);
            at->second.low = glm::min(at->second.low, vertex.position);
            at->second.high = glm::max(at->second.high, vertex.position);
        }
        for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
            // The first corner speaks for the whole triangle, since no triangle joins two pieces.
            // Its colour is already in the map from the loop above.
            const glm::u8vec4 colour = mesh.vertices[mesh.indices[i]].colour;
            ++boxes[{colour.r, colour.g, colour.b, colour.a}].triangles;
        }
        return boxes;
    };
    const auto finePieces = pieces(fine);
    struct Form {
        const char *name;
        const MeshData &mesh;
        // Both limits count indices, not triangles, so twelve triangles are written as 3 * 12 and
        // the piece's count is multiplied by 3 before it is compared. SIZE_MAX means no limit per
        // piece.
        std::size_t fewerThan;
        std::size_t mostPerPiece;
    };
    const Form kForms[] = {{"crowd", crowd, fine.indices.size(), SIZE_MAX},
                           {"tiny", tiny, crowd.indices.size(), 3 * 12}};
    for (const Form &form : kForms) {
        SCOPED_TRACE(form.name);
        EXPECT_LT(form.mesh.indices.size(), form.fewerThan);
        const auto formPieces = pieces(form.mesh);
        ASSERT_EQ(formPieces.size(), finePieces.size()) << "every colour of the body is still there";
        for (const auto &[colour, box] : finePieces) {
            const auto found = formPieces.find(colour);
            ASSERT_NE(found, formPieces.end());
            // The allowance grows with the piece, so the small eye is held to the same relative
            // accuracy as the trunk. A box one unit wide each way has a diagonal of 1.73, which
            // allows a corner to move by 0.26.
            const float size = glm::length(box.high - box.low);
            EXPECT_LT(glm::length(found->second.low - box.low), 0.15f * size);
            EXPECT_LT(glm::length(found->second.high - box.high), 0.15f * size);
            EXPECT_LE(3 * found->second.triangles, form.mostPerPiece);
        }
    }
    for (const MeshVertex &vertex : tiny.vertices)
        EXPECT_NEAR(glm::length(vertex.normal), 1.0f, 1e-4f);
}

// Imps casting shadows, as seen from z = -5 by the tests below: one near, one in the middle, eight far in a row.
std::string ShadowedImps() {
    // Adds a shadow radius to the first body renderer in the text, which is the imp's own; the
    // rider's comes later and stays without a shadow. If Imp stopped writing exactly this text,
    // replace would throw std::out_of_range.
    const auto shadowed = [](std::string imp) {
        const std::string body = R"("material": "Red"})";
        return imp.replace(imp.find(body), body.size(), R"("material": "Red", "shadowRadius": 0.5})");
    };
    std::string imps = shadowed(Imp("Near", Vec3(0, 0, -3.5f))) + "," + shadowed(Imp("Middle", Vec3(1, 0, 1)));
    for (int i = 0; i < 8; ++i)
        imps += "," + shadowed(Imp("Far" + std::to_string(i), Vec3(static_cast<float>(i) - 3.5f, 0, 40.0f)));
    return imps;
}

// A body drawn tiny leaves its shadow out, and the renderer is told to draw it tiny; nearer bodies keep theirs.
TEST_F(ViewFixture, BodiesDrawnTinyCastNoShadow) {
    Result<Renderer> renderer = Renderer::CreateHeadless(72, 128);
    if (!renderer)
        GTEST_SKIP() << "no GL context here: " << renderer.Fault().message;
    // Seen from z = -5, about 55 pixels across its radius near, 14 in the middle (drawn whole, not tiny), 2 far.
    const std::string objects =
        R"({"name": "Camera", "position": [0, 0, -5], "components": [{"class": "Camera"}]},)" + ShadowedImps();
    // The distances from the camera are 1.5, 6 and 45 units, and size falls in proportion: 55
    // pixels near become 55 / 4, about 14, in the middle and 55 / 30, about 2, in the far row.
    Build(objects);
    view.SetRenderer(&*renderer);
    FrameDescription frame;
    view.Describe(frame);
    std::vector<float> shadowsAt;
    for (const BlobShadow &shadow : frame.shadows)
        shadowsAt.push_back(shadow.position.z);
    // Sorted so that the check does not depend on the order in which bodies are visited. The
    // values can be compared exactly because -3.5 and 1 have exact float forms.
    std::sort(shadowsAt.begin(), shadowsAt.end());
    EXPECT_EQ(shadowsAt, (std::vector<float>{-3.5f, 1.0f}));
    // Ids above kStandardMeshCount belong to meshes added to the renderer, here the baked bodies,
    // while single parts use the standard shapes. Column 3 of the model matrix is the position, so
    // z over 30 picks the far row.
    const auto imps = std::count_if(frame.meshes.begin(), frame.meshes.end(), [&](const MeshItem &item) {
        return item.mesh.value > kStandardMeshCount && item.model[3].z > 30.0f;
    });
    const auto tinyImps = std::count_if(frame.meshes.begin(), frame.meshes.end(), [&](const MeshItem &item) {
        return item.mesh.value > kStandardMeshCount && item.model[3].z > 30.0f && item.leastDetail == 2;
    });
    EXPECT_EQ(imps, 16) << "the far imps and their riders";
    EXPECT_EQ(tinyImps, 16);
    // The rider sits at its imp's own position, so this may find either of the two; both are
    // expected to be baked and drawn at full detail.
    const auto middle = std::find_if(frame.meshes.begin(), frame.meshes.end(), [](const MeshItem &item) {
        return item.mesh.value > kStandardMeshCount && std::abs(item.model[3].z - 1.0f) < 1e-4f;
    });
    ASSERT_NE(middle, frame.meshes.end()) << "the middle imp is drawn whole";
    EXPECT_EQ(middle->leastDetail, 0);
}

TEST_F(ViewFixture, FarBodiesDrawAsOneItemOfTheirKindAndStillFlash) {
    Result<Renderer> renderer = Renderer::CreateHeadless(72, 128);
    if (!renderer)
        GTEST_SKIP() << "no GL context here: " << renderer.Fault().message;
    // The camera looks along +z from z = -5: the near imp is about 40 pixels across its radius, the far ones 2.
    std::string objects = R"({"name": "Camera", "position": [0, 0, -5], "components": [{"class": "Camera"}]},)" +
                          Imp("Near", Vec3(0, 0, -3.5f));
    // Forty imps in five rows of eight: i % 8 spreads x from -3.5 to 3.5, and the integer division
    // i / 8 moves z from 40 to 44.
    for (int i = 0; i < 40; ++i)
        objects += "," + Imp("Far" + std::to_string(i), Vec3(static_cast<float>(i % 8) - 3.5f, 0, 40.0f + i / 8));
    Build(objects);
    view.SetRenderer(&*renderer);
    FrameDescription frame;
    view.Describe(frame);

    // Each imp's rider is a body of its own, of another kind; the near imp and its rider draw their parts one by one.
    auto isBaked = [](const MeshItem &item) { return item.mesh.value > kStandardMeshCount; };
    EXPECT_EQ(std::count_if(frame.meshes.begin(), frame.meshes.end(), isBaked), 80) << "one item per far body";
    // The 80 are forty imps and forty riders. The near imp adds its trunk, arm and eye, and its
    // rider one hat.
    EXPECT_EQ(frame.meshes.size(), 80u + 3u + 1u);
    const auto bakedItem = std::find_if(frame.meshes.begin(), frame.meshes.end(), isBaked);
    EXPECT_EQ(bakedItem->colour, Color(1, 0, 0, 1)) << "the body's material; the tints are in the mesh";
    EXPECT_EQ(std::count_if(frame.meshes.begin(), frame.meshes.end(),
                            [&](const MeshItem &item) { return item.mesh == bakedItem->mesh; }),
              40)
        << "a kind is baked once";

    renderer->Render(frame);
    // The 84 items hold just two baked kinds besides the near pair's four parts, so the count
    // stays low only if items that share a mesh are drawn together.
    EXPECT_LE(renderer->Stats().drawCalls, 8) << "a crowd of one kind is one draw";

    // Reads the frame by reference, so each call counts what the last Describe wrote. The near
    // imp's eye glows too, but it is drawn with a standard mesh and is left out; the far eyes are
    // part of their baked mesh and do not show in the item's emissive.
    auto glowing = [&] {
        return std::count_if(frame.meshes.begin(), frame.meshes.end(), [](const MeshItem &item) {
            return item.emissive == Vec3(0, 1, 0) && item.mesh.value > kStandardMeshCount;
        });
    };
    EXPECT_EQ(glowing(), 0);
    Result<MaterialRef> glow = content.Material("Glow");
    ASSERT_TRUE(glow);
    // The rider is a body with its own material, so one item changes and not two.
    BodyOf(engine.GetScene(), "Far3")->SetMaterial(*glow);
    view.Describe(frame);
    EXPECT_EQ(glowing(), 1) << "the flash reaches the far body";
}

// Bodies drawn tiny that look smaller than the camera's impostorBelowPixels become pictures of their kind, in their
// body's colour and without a shadow; the rest, and every body with the field at 0, stay meshes.
TEST_F(ViewFixture, TinyBodiesUnderTheImpostorSizeDrawAsPicturesThatStillFlash) {
    Result<Renderer> renderer = Renderer::CreateHeadless(72, 128);
    if (!renderer)
        GTEST_SKIP() << "no GL context here: " << renderer.Fault().message;
    // As above: about 55 pixels across its radius near, 14 in the middle (drawn whole, not tiny), 2 far.
    const std::string objects = R"({"name": "Camera", "position": [0, 0, -5],
                              "components": [{"class": "Camera", "impostorBelowPixels": 6}]},)" +
                                ShadowedImps();
    Build(objects);
    view.SetRenderer(&*renderer);
    FrameDescription frame;
    view.Describe(frame);

    auto isFarBaked = [](const MeshItem &item) {
        return item.mesh.value > kStandardMeshCount && item.model[3].z > 30.0f;
    };
    // The limit of 6 pixels lies between the far bodies at about 2 and the middle one at 14, so
    // the eight far imps and their eight riders become pictures.
    ASSERT_EQ(frame.impostors.size(), 16u) << "the far imps and their riders";
    for (const ImpostorItem &picture : frame.impostors) {
        EXPECT_GT(picture.model[3].z, 30.0f);
        // A picture refers to its kind by the id of the baked mesh, and the renderer must already
        // hold an impostor for that id when the frame is drawn.
        EXPECT_TRUE(renderer->HasImpostor(picture.mesh));
        EXPECT_EQ(picture.colour, Color(1, 0, 0, 1)) << "the body's material; the tints are in the picture";
    }
    EXPECT_EQ(std::count_if(frame.meshes.begin(), frame.meshes.end(), isFarBaked), 0) << "pictures, not meshes too";
    EXPECT_EQ(std::count_if(frame.meshes.begin(), frame.meshes.end(),
                            [](const MeshItem &item) {
                                return item.mesh.value > kStandardMeshCount && std::abs(item.model[3].z - 1.0f) < 1e-4f;
                            }),
              2)
        << "the middle imp and its rider are meshes";
    // Going from tiny mesh to picture must not bring a shadow back: again only the near and the
    // middle imp have one.
    std::vector<float> shadowsAt;
    for (const BlobShadow &shadow : frame.shadows)
        shadowsAt.push_back(shadow.position.z);
    std::sort(shadowsAt.begin(), shadowsAt.end());
    EXPECT_EQ(shadowsAt, (std::vector<float>{-3.5f, 1.0f}));
    renderer->Render(frame);
    EXPECT_EQ(renderer->Stats().impostors, 16);

    Result<MaterialRef> glow = content.Material("Glow");
    ASSERT_TRUE(glow);
    BodyOf(engine.GetScene(), "Far3")->SetMaterial(*glow);
    view.Describe(frame);
    EXPECT_EQ(std::count_if(frame.impostors.begin(), frame.impostors.end(),
                            [](const ImpostorItem &picture) { return picture.emissive == Vec3(0, 1, 0); }),
              1)
        << "the flash reaches the picture";

    // Changed on the live component, so Describe has to read the limit anew each time. At 0 no
    // picture is used, although the impostors have already been made.
    engine.GetScene().FindSingle<Camera>()->impostorBelowPixels = 0.0f;
    view.Describe(frame);
    EXPECT_TRUE(frame.impostors.empty());
    EXPECT_EQ(std::count_if(frame.meshes.begin(), frame.meshes.end(), isFarBaked), 16) << "tiny meshes again";
}

// Where the renderer has no impostor to give (here its atlas is already full), the bodies keep their tiny meshes,
// and the reason is logged once.
TEST_F(ViewFixture, BodiesWhoseKindGetsNoImpostorStayTinyMeshes) {
    Result<Renderer> renderer = Renderer::CreateHeadless(72, 128);
    if (!renderer)
        GTEST_SKIP() << "no GL context here: " << renderer.Fault().message;
    Result<void> room = Success();
    // Each box is a new mesh of a slightly different size and asks for an impostor of its own. The
    // loop stops at the first refusal, which has to come within 64 boxes. All this happens before
    // the view gets the renderer, so the imps find no room left.
    for (int kind = 0; kind < 64 && room; ++kind)
        room = renderer->AddImpostor(renderer->AddMesh(MakeBox(glm::vec3(1.0f + 0.01f * static_cast<float>(kind)))));
    ASSERT_FALSE(room) << "the atlas is full";
    std::string objects = R"({"name": "Camera", "position": [0, 0, -5],
                              "components": [{"class": "Camera", "impostorBelowPixels": 6}]})";
    for (int i = 0; i < 8; ++i)
        objects += "," + Imp("Far" + std::to_string(i), Vec3(static_cast<float>(i) - 3.5f, 0, 40.0f));
    Build(objects);
    view.SetRenderer(&*renderer);
    // Must exist before the first Describe, or the message would be missed.
    LogCapture log;
    FrameDescription frame;
    view.Describe(frame);
    // Two kinds over two frames give four chances to log the refusal, yet the count below must be
    // 1.
    view.Describe(frame);
    EXPECT_TRUE(frame.impostors.empty());
    EXPECT_EQ(std::count_if(
                  frame.meshes.begin(), frame.meshes.end(),
                  [](const MeshItem &item) { return item.mesh.value > kStandardMeshCount && item.leastDetail == 2; }),
              16)
        << "the imps and their riders, at their tiny level";
    EXPECT_EQ(log.Count("the impostor atlas is full"), 1) << "logged once, not per kind or frame";
}

// Each body keeps its kind between frames: a part switched on or off, or added, makes it another kind at once.
TEST_F(ViewFixture, ABodyWhosePartsChangeIsBakedAsItsNewKind) {
    Result<Renderer> renderer = Renderer::CreateHeadless(72, 128);
    if (!renderer)
        GTEST_SKIP() << "no GL context here: " << renderer.Fault().message;
    std::string objects = R"({"name": "Camera", "position": [0, 0, -5], "components": [{"class": "Camera"}]})";
    for (int i = 0; i < 8; ++i)
        objects += "," + Imp("Far" + std::to_string(i), Vec3(static_cast<float>(i) - 3.5f, 0, 40.0f));
    Build(objects);
    view.SetRenderer(&*renderer);
    FrameDescription frame;
    Scene &scene = engine.GetScene();
    SceneObject &far3 = *scene.FindByName("Far3");
    // The imps' kind and their riders'.
    view.Describe(frame);
    // Relies on the first item being Far0's own mesh and not its rider's. Otherwise the counts
    // below would follow the riders, which stay at eight whatever happens to the parts of Far3.
    const MeshId common = frame.meshes.front().mesh;
    std::vector<MeshId> first;
    // Collects each baked mesh once. The list is then the set of known kinds, against which a new
    // one is recognised.
    for (const MeshItem &item : frame.meshes)
        if (item.mesh.value > kStandardMeshCount && std::find(first.begin(), first.end(), item.mesh) == first.end())
            first.push_back(item.mesh);
    ASSERT_EQ(first.size(), 2u);
    // How many bodies draw the imps' kind, and the one new kind if there is one.
    auto kinds = [&] {
        view.Describe(frame);
        int ofCommon = 0;
        MeshId other;
        for (const MeshItem &item : frame.meshes) {
            if (item.mesh == common)
                ++ofCommon;
            else if (item.mesh.value > kStandardMeshCount &&
                     std::find(first.begin(), first.end(), item.mesh) == first.end())
                other = item.mesh;
        }
        return std::pair(ofCommon, other);
    };
    ASSERT_EQ(kinds().first, 8);

    SceneObject &off = *far3.FindChild("Off");
    // The stamp is compared only for being different: it must move when a part is switched, with
    // no Describe in between.
    const std::uint32_t before = BodyOf(scene, "Far3")->PartsStamp();
    off.SetOwnActive(true);
    EXPECT_NE(BodyOf(scene, "Far3")->PartsStamp(), before);
    const auto [withBox, boxKind] = kinds();
    // Seven, because Far3 alone has left the common kind; the other imps keep sharing their mesh.
    EXPECT_EQ(withBox, 7);
    ASSERT_FALSE(boxKind.IsNone()) << "the imp with its box shown is a kind of its own";

    off.SetOwnActive(false);
    EXPECT_EQ(kinds().first, 8) << "and the common kind again once the box is off";

    // The mesh name is set after Add has returned, so the next Describe has to take in the name as
    // well as the new component. The arm keeps its capsule, and the cone is drawn in addition.
    far3.FindChild("Arm")->Add<MeshRenderer>()->mesh = "cone";
    const auto [withCone, coneKind] = kinds();
    EXPECT_EQ(withCone, 7);
    EXPECT_FALSE(coneKind.IsNone());
    EXPECT_NE(coneKind, boxKind);

    // This switches off the component and not its object, unlike the box above, and must count as
    // a change just the same. The cone is still on the arm, so the missing trunk is all that sets
    // this kind apart from the last one.
    far3.FindChild("Trunk")->Get<BodyPart>()->SetEnabled(false);
    const auto [withoutTrunk, thinKind] = kinds();
    EXPECT_EQ(withoutTrunk, 7);
    EXPECT_NE(thinKind, coneKind) << "a part switched off is left out of the kind";
}

} // namespace
