#include "platform/graphics/SceneView.h"

#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/gl/Renderer.h"
#include "platform/graphics/BodyPart.h"
#include "platform/graphics/BodyRenderer.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/ui/UiSystem.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace platform;

namespace {

struct ViewFixture : ::testing::Test {
    // One folder per test: ctest runs the tests of this file in parallel processes.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (std::string("scene-view-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Engine engine;
    ContentLibrary content{folder.string()};
    UiSystem ui{engine};
    SceneView view{engine, ui, content};
    std::vector<SceneObject *> roots;

    void SetUp() override {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "materials.json") << R"({"Red": {"color": "#ff0000"}, "Glow": {"color": "#202020",
            "emissive": [0, 1, 0]}})";
        ui.SetScreenSize(72, 128);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void Build(const std::string &objects) {
        Result<void> built =
            content.BuildLevelFromText("levels/1.json", "{\"objects\": [" + objects + "]}", engine.GetScene(), roots);
        ASSERT_TRUE(built) << built.Fault().message;
        engine.GetScene().Wake(roots);
    }
};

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
    view.Describe(frame);
    ASSERT_EQ(frame.meshes.size(), 1u);
    EXPECT_EQ(frame.meshes[0].colour, Color(1, 0, 0, 1));
    EXPECT_EQ(frame.camera.position, Vec3(0, 0, -5));
    ASSERT_EQ(frame.ui.size(), 1u);
    EXPECT_NEAR(frame.ui[0].position.x + frame.ui[0].size.x, 72.0f, 1e-3f) << "anchored to the right edge";

    engine.GetScene().FindByName("Box")->SetOwnActive(false);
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
    EXPECT_EQ(frame.meshes[1].colour, Color(1, 0, 0, 1) * Color(1, 0.5f, 0.5f, 1));
    auto *body = engine.GetScene().FindSingle<BodyRenderer>();
    Result<MaterialRef> glow = content.Material("Glow");
    ASSERT_TRUE(glow);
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
    engine.RunFrame(1.0f / 60.0f);
    Result<glm::u8vec4> centre = renderer->ReadPixel(36, 64);
    ASSERT_TRUE(centre);
    EXPECT_GT(centre->r, 100);
    EXPECT_LT(centre->g, 60);
    Result<glm::u8vec4> corner = renderer->ReadPixel(70, 126);
    ASSERT_TRUE(corner);
    EXPECT_GT(corner->b, 200);
    EXPECT_LT(corner->r, 60);
}

TEST_F(ViewFixture, TheMainCameraTellsTheRendererHowFarItMaySimplifyACrowd) {
    Build(R"({"name": "Camera", "components": [{"class": "Camera", "coarseBelowPixels": 30, "tinyBelowPixels": 10,
                "triangleBudget": 150000}]})");
    FrameDescription frame;
    view.Describe(frame);
    EXPECT_EQ(frame.detail.coarseBelowPixels, 30.0f);
    EXPECT_EQ(frame.detail.tinyBelowPixels, 10.0f);
    EXPECT_EQ(frame.detail.triangleBudget, 150000);
}

} // namespace
