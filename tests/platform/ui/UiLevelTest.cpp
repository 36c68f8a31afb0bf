/*
 * Takes UI content through level loading: the fixture writes controller and level JSON to a
 * temporary folder, has the engine load level 1, and the tests inspect the outcome. One test sends
 * pointer events and reads the calls recorded by the probe the level binds to. The other expects a
 * load fault with an exact text. Their levels differ only in the drag operation passed to Level.
 */
#include "UiProbe.h"
#include "platform/animation/AnimationController.h"
#include "platform/content/ContentLibrary.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

using namespace platform;
using uiprobes::UiProbe;

namespace {

// A level as content writes it: a joystick area over the lower half of the screen and a play button, bound to a
// behaviour; a character whose animator names its controller file.
std::string Level(const char *dragOperation) {
    // The operation name is pasted in without escaping, so it must be text that can stand inside a
    // JSON string.
    return std::string(R"({"objects": [
      {"id": "input", "name": "Input", "components": [{"class": "UiProbe"}]},
      {"name": "Canvas", "components": [{"class": "UiCanvas", "match": "height"}], "children": [
        {"name": "Joystick", "components": [
          {"class": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 0.5], "sizeDelta": [0, 0]},
          {"class": "UiPointerArea", "pointerDownTarget": "#input:UiProbe", "pointerDownOperation": "PointerDown",
           "dragTarget": "#input:UiProbe", "dragOperation": ")") +
           dragOperation + R"(",
           "pointerUpTarget": "#input:UiProbe", "pointerUpOperation": "PointerUp"}]},
        {"name": "Play", "components": [
          {"class": "UiRect", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [300, 150]},
          {"class": "UiButton", "target": "#input:UiProbe", "operation": "Click"}]}]},
      {"name": "Hero", "components": [{"class": "AnimationController", "controller": "hero"}],
       "children": [{"name": "Body"}]}
    ]})";
}

class UiLevelFixture : public ::testing::Test {
protected:
    uitest::TempContent files;
    Engine engine;
    UiSystem ui{engine};
    ContentLibrary content{files.Folder()};

    void SetUp() override {
        UseContent(engine, content);
        files.Write("animation/hero.json", R"({"default": "Idle", "states": {"Idle": {"clip": "idle"}},
            "clips": {"idle": {"channels": [{"path": "Body", "kind": "bob", "amplitude": 0.1}]}}})");
    }
    void Load(const char *dragOperation) {
        files.Write("levels/1.json", Level(dragOperation));
        // The request needs the frame after it; only then do the tests read the new scene or the
        // fault.
        engine.RequestLevel(1);
        engine.RunFrame(1.0f / 60.0f);
    }
};

TEST_F(UiLevelFixture, ALoadedLevelTakesPointerEventsAndPlaysItsAnimations) {
    Load("Drag");
    // The message is evaluated only if the assertion fails, and then the fault is not null.
    ASSERT_EQ(engine.LoadFault(), nullptr) << engine.LoadFault()->message;
    UiProbe *input = engine.GetScene().FindSingle<UiProbe>();
    ASSERT_NE(input, nullptr);
    ui.Input().Down(PointerInput::kMouse, {100, 200});
    ui.Input().Move(PointerInput::kMouse, {150, 260});
    ui.Input().Up(PointerInput::kMouse, {150, 260});
    // This press hits the Play button, which covers (260, 590) to (460, 690) at 720 x 1280; a
    // release one pixel away still counts as a click.
    ui.Input().Down(PointerInput::kMouse, {360, 640});
    ui.Input().Up(PointerInput::kMouse, {361, 641});
    engine.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(input->calls,
              (std::vector<std::string>{"down 100 200", "drag 150 260 from 100 200", "up 150 260", "click"}));
    EXPECT_EQ(engine.GetScene().FindSingle<AnimationController>()->CurrentState(), "Idle");
}

TEST_F(UiLevelFixture, ABadBindingIsRefusedAtLoadNamingFileObjectAndField) {
    // The same level binds PointerUp validly to the pointer up event, so the name does resolve;
    // the refusal comes from the drag event needing an operation that takes an argument.
    Load("PointerUp");
    ASSERT_NE(engine.LoadFault(), nullptr);
    EXPECT_EQ(engine.LoadFault()->message,
              "levels/1.json: Canvas/Joystick > UiPointerArea.dragOperation: UiProbe.PointerUp takes no arguments, "
              "but this event needs one that takes a PointerEvent");
}

} // namespace
