/*
 * Drives pointer input through a scene of UI elements and compares, as text, the calls that reach
 * bound operations. Tests queue presses, moves and lifts, then run a frame, which finds the
 * element under the press and sends it the drags and the lift. A probe behaviour logs the calls in
 * order, and taking the log empties it, so an expectation covers only what happened since the last
 * one. A table of malformed event sequences, a flood of events and load-time checks of bindings
 * round this off.
 */
#include "UiFixture.h"
#include "UiProbe.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiPointerArea.h"
#include "support/CaseName.h"

#include <algorithm>
#include <cctype>
#include <limits>

using namespace platform;
using namespace uitest;
using uiprobes::UiProbe;

namespace {

using Calls = std::vector<std::string>;
constexpr auto kMouse = PointerInput::kMouse;

// Screen 720 x 1280 (2/3 pixel per reference unit). A joystick area covers the screen; a button sits on top of it
// at pixels (100..300, 100..200).
class PointerFixture : public UiFixture {
protected:
    // Declared before the probe because members are initialised in order, and the next one adds
    // its component to this object.
    SceneObject &probeObject = scene.CreateObject("Probe");
    UiProbe &probe = *probeObject.Add<UiProbe>();

    UiPointerArea &Area(UiRect &rect) {
        UiPointerArea &area = *rect.Object().Add<UiPointerArea>();
        area.pointerDownTarget = &probe;
        area.pointerDownOperation = "PointerDown";
        area.dragTarget = &probe;
        area.dragOperation = "Drag";
        area.pointerUpTarget = &probe;
        area.pointerUpOperation = "PointerUp";
        return area;
    }
    UiButton &Button(UiRect &rect) {
        UiButton &button = *rect.Object().Add<UiButton>();
        button.target = &probe;
        button.operation = "Click";
        return button;
    }
    // Pixel rects: anchored at the bottom-left corner, pivot bottom-left, in pixels at this screen size.
    UiRect &PixelElement(const char *name, Vec2 min, Vec2 size, SceneObject *parent = nullptr) {
        // Layout works in reference units while the tests speak in pixels: 100 pixels become 150
        // units, which 2/3 pixel per unit turns back into 100. At another screen size the factor
        // would no longer hold.
        const float units = 1.5f; // reference units per pixel at 720 x 1280
        return Element(name, {{0, 0}, {0, 0}, {0, 0}, min * units, size * units}, parent);
    }
    // Swapping with an empty vector hands over the log and clears it in one step; otherwise later
    // expectations would see earlier calls again.
    Calls Take() {
        Calls out;
        out.swap(probe.calls);
        return out;
    }
    void Tap(Vec2 p) {
        ui.Input().Down(kMouse, p);
        ui.Input().Up(kMouse, p);
        Frame();
    }
};

// Elements overlap on purpose, so that the points tell the rules apart: higher canvas first, then
// later sibling, then child over parent, skipping what is inactive, disabled or has no pointer
// component. At (280, 280) both "a" (100..300) and "b" (250..450) match, and "b" wins because it
// was made later.
TEST_F(PointerFixture, APressGoesToTheTopmostActiveElementThatTakesPointerEvents) {
    UiRect &back = PixelElement("back", {0, 0}, {720, 1280});
    Area(back);
    UiRect &a = PixelElement("a", {100, 100}, {200, 200});
    Button(a);
    UiRect &aChild = PixelElement("aChild", {0, 0}, {50, 50}, &a.Object());
    Button(aChild);
    UiRect &b = PixelElement("b", {250, 250}, {200, 200});
    Button(b);
    UiRect &hidden = PixelElement("hidden", {0, 0}, {720, 1280});
    Button(hidden);
    hidden.Object().SetOwnActive(false);
    UiRect &switchedOff = PixelElement("switchedOff", {500, 500}, {100, 100});
    // Covers 500..600 in both axes, so the points (550, 550) and (600, 600) fall on this disabled
    // button and must land on "back" instead.
    Button(switchedOff).SetEnabled(false);
    UiRect &decor = PixelElement("decor", {0, 0}, {720, 1280});
    decor.Object().Add<UiImage>();
    // A canvas drawn under the first one, though made after it.
    SceneObject &lowerCanvas = scene.CreateObject("Lower");
    lowerCanvas.Add<UiCanvas>()->sortOrder = -1;
    UiRect &under = PixelElement("under", {0, 0}, {720, 1280}, &lowerCanvas);
    Button(under);
    // A canvas above everything, covering only a strip at the top.
    SceneObject &upperCanvas = scene.CreateObject("Upper");
    upperCanvas.Add<UiCanvas>()->sortOrder = 1;
    Button(PixelElement("strip", {0, 1200}, {720, 80}, &upperCanvas));
    scene.Wake({&canvasObject, &lowerCanvas, &upperCanvas});

    const struct {
        Vec2 point;
        const char *expected;
    } cases[] = {
        {{150, 250}, "a"},      {{110, 110}, "aChild"}, {{280, 280}, "b"},    // later sibling over the child
        {{120, 120}, "aChild"}, {{600, 600}, "back"},   {{550, 550}, "back"}, // switched-off button
        {{10, 1250}, "strip"},  {{300, 100}, "a"},                            // edges count as inside
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        SceneObject *hit = ui.ElementAt(c.point);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->Name(), c.expected);
    }
    // Peels the layers off at one point: without "back" the press falls to the lower canvas, and
    // without that nothing is left, which gives null.
    back.Object().SetOwnActive(false);
    EXPECT_EQ(ui.ElementAt({600, 600})->Name(), "under");
    lowerCanvas.SetOwnActive(false);
    EXPECT_EQ(ui.ElementAt({600, 600}), nullptr);
}

// The press fixes the receiver until the lift. The button under the later positions gets nothing,
// and each drag carries the original press position, (100, 120), next to the current one.
TEST_F(PointerFixture, DragAndLiftGoToThePressedElementEvenOutsideIt) {
    Area(PixelElement("stick", {0, 0}, {360, 640}));
    Button(PixelElement("other", {400, 400}, {200, 200}));
    Wake();
    ui.Input().Down(kMouse, {100, 120});
    Frame();
    EXPECT_EQ(Take(), (Calls{"down 100 120"}));
    ui.Input().Move(kMouse, {450, 450}); // over the button
    // This frame between the two moves matters: moves within one frame merge into the last, and
    // the first drag would be missing.
    Frame();
    ui.Input().Move(kMouse, {5000, -20}); // off the screen: clamped to its edge
    ui.Input().Up(kMouse, {500, 500});
    Frame();
    EXPECT_EQ(Take(), (Calls{"drag 450 450 from 100 120", "drag 720 0 from 100 120", "up 500 500"}));
    EXPECT_EQ(ui.PressedElement(), nullptr);
}

// Each case takes the pressed element away and then sends a move and a lift. The log must hold the
// press alone: no drag, no lift, and no made-up lift in place of the cancelled one.
TEST_F(PointerFixture, APressWhoseElementGoesAwayIsDroppedHarmlessly) {
    const struct {
        const char *name;
        void (*takeAway)(Scene &, SceneObject &);
        bool sameFrame;
    } cases[] = {
        {"removed", [](Scene &s, SceneObject &o) { s.Remove(o); }, false},
        {"removal asked while the press is delivered", [](Scene &s, SceneObject &o) { s.Remove(o); }, true},
        {"deactivated", [](Scene &, SceneObject &o) { o.SetOwnActive(false); }, false},
        {"area switched off", [](Scene &, SceneObject &o) { o.Get<UiPointerArea>()->SetEnabled(false); }, false},
    };
    Wake();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UiRect &stick = PixelElement("stick", {0, 0}, {720, 1280});
        Area(stick);
        scene.Wake({&stick.Object()});
        // Held as a reference that can come back null, since some cases destroy the object while
        // the loop still has to ask about it.
        const ObjectRef element(&stick.Object());
        // The hook captures this round's locals by reference, which is why it is cleared before
        // the round ends.
        if (c.sameFrame)
            probe.onDown = [&] { c.takeAway(scene, *element); };
        ui.Input().Down(kMouse, {10, 10});
        if (c.sameFrame)
            ui.Input().Move(kMouse, {20, 20});
        Frame();
        if (!c.sameFrame) {
            c.takeAway(scene, *element);
            Frame();
        }
        // Brought back where it can be, the element still does not get the abandoned press.
        if (SceneObject *o = element.Get(); o && !o->RemovalPending()) {
            o->SetOwnActive(true);
            o->Get<UiPointerArea>()->SetEnabled(true);
        }
        ui.Input().Move(kMouse, {30, 30});
        ui.Input().Up(kMouse, {40, 40});
        Frame();
        EXPECT_EQ(Take(), (Calls{"down 10 10"}));
        EXPECT_EQ(ui.PressedElement(), nullptr);
        probe.onDown = nullptr;
        // The deactivated and switched-off cases leave their object in the scene. It has to go
        // before the next round puts another full-screen element in the same place.
        if (SceneObject *o = element.Get())
            scene.Remove(*o);
        Frame();
    }
}

TEST_F(PointerFixture, AButtonFiresWhenThePressIsLiftedInsideIt) {
    UiPointerArea &back = Area(PixelElement("back", {0, 0}, {720, 1280}));
    // With its press operation unbound, the area behind logs only an "up", which shows that it,
    // and not the button, received the press.
    back.pointerDownOperation.clear();
    back.pointerDownTarget = {};
    UiButton &button = Button(PixelElement("play", {100, 100}, {200, 100}));
    Wake();

    Tap({150, 150});
    EXPECT_EQ(Take(), (Calls{"click"}));
    // Lifted outside: no press.
    ui.Input().Down(kMouse, {150, 150});
    ui.Input().Move(kMouse, {400, 400});
    ui.Input().Up(kMouse, {400, 400});
    Frame();
    EXPECT_TRUE(Take().empty());
    // Pressed beside it and lifted on it: the lift belongs to the element under the press.
    ui.Input().Down(kMouse, {500, 500});
    ui.Input().Up(kMouse, {150, 150});
    Frame();
    EXPECT_EQ(Take(), (Calls{"up 150 150"}));
    // Not interactable: it still takes the press (nothing falls through to the area behind) but never fires.
    button.interactable = false;
    Tap({150, 150});
    EXPECT_TRUE(Take().empty());
    button.interactable = true;
    button.SetEnabled(false);
    // Disabled differs from not interactable: the press now passes through to the area behind,
    // which logs the lift.
    Tap({150, 150});
    EXPECT_EQ(Take(), (Calls{"up 150 150"}));
}

TEST_F(PointerFixture, HandlersSeeThePointerPositionOfTheEventBeingDelivered) {
    Area(PixelElement("stick", {0, 0}, {720, 1280}));
    Wake();
    ui.Input().Down(kMouse, {1, 2});
    ui.Input().Up(kMouse, {3, 4});
    ui.Input().Down(kMouse, {5, 6});
    // All three events are delivered in this one frame. The handlers take no argument and ask for
    // the position themselves, so it has to be set anew before each call; setting it once per
    // frame would log 5 6 three times.
    Frame();
    EXPECT_EQ(Take(), (Calls{"down 1 2", "up 3 4", "down 5 6"}));
    EXPECT_EQ(UiSystem::PointerPosition(), Vec2(5, 6));
}

TEST_F(PointerFixture, PointerDownAndUpMayTakeTheEvent) {
    UiPointerArea &area = Area(PixelElement("stick", {0, 0}, {720, 1280}));
    area.pointerUpOperation = "UpWithEvent";
    ASSERT_TRUE(area.CheckContent());
    Wake();
    Tap({70, 80});
    EXPECT_EQ(Take(), (Calls{"down 70 80", "up-event 70 80"}));
}

// Bad input --------------------------------------------------------------------------------------------------------

struct RawEvent {
    enum Kind { Down, Move, Up } kind;
    PointerInput::Source source;
    Vec2 position;
};

struct BadInputCase {
    const char *name;
    std::vector<RawEvent> events;
    Calls expected;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A bad position drops a press or a move, but a lift is still honoured, at the last good position:
// after a move to (30, 40) a NaN lift logs "up 30 40". A second press by the same source first
// lifts the old one where it last was, hence "up 15 15" before "down 50 60". While one source is
// pressed the others are ignored.
const BadInputCase kBadInput[] = {
    {"lift without press", {{RawEvent::Up, kMouse, {10, 10}}}, {}},
    {"move without press", {{RawEvent::Move, kMouse, {10, 10}}}, {}},
    {"NaN press", {{RawEvent::Down, kMouse, {kNaN, 10}}, {RawEvent::Up, kMouse, {10, 10}}}, {}},
    {"infinite move mid-press",
     {{RawEvent::Down, kMouse, {10, 10}}, {RawEvent::Move, kMouse, {kInf, 5}}, {RawEvent::Up, kMouse, {20, 20}}},
     {"down 10 10", "up 20 20"}},
    {"NaN lift still lets go at the last good position",
     {{RawEvent::Down, kMouse, {10, 10}}, {RawEvent::Move, kMouse, {30, 40}}, {RawEvent::Up, kMouse, {kNaN, kNaN}}},
     {"down 10 10", "drag 30 40 from 10 10", "up 30 40"}},
    {"press off the screen is clamped", {{RawEvent::Down, kMouse, {-50, 2000}}}, {"down 0 1280"}},
    {"second press without a lift restarts",
     {{RawEvent::Down, kMouse, {10, 10}}, {RawEvent::Move, kMouse, {15, 15}}, {RawEvent::Down, kMouse, {50, 60}}},
     {"down 10 10", "drag 15 15 from 10 10", "up 15 15", "down 50 60"}},
    {"second finger ignored",
     {{RawEvent::Down, 1, {10, 10}},
      {RawEvent::Down, 2, {200, 200}},
      {RawEvent::Move, 2, {210, 210}},
      {RawEvent::Up, 2, {220, 220}},
      {RawEvent::Move, 1, {12, 14}},
      {RawEvent::Up, 1, {12, 14}},
      {RawEvent::Move, 2, {230, 230}}},
     {"down 10 10", "drag 12 14 from 10 10", "up 12 14"}},
    {"mouse ignored during a touch",
     {{RawEvent::Down, 0, {10, 10}}, {RawEvent::Up, kMouse, {99, 99}}, {RawEvent::Up, 0, {11, 11}}},
     {"down 10 10", "up 11 11"}},
    {"moves in a frame coalesce",
     {{RawEvent::Down, kMouse, {10, 10}},
      {RawEvent::Move, kMouse, {11, 11}},
      {RawEvent::Move, kMouse, {12, 12}},
      {RawEvent::Move, kMouse, {13, 13}}},
     {"down 10 10", "drag 13 13 from 10 10"}},
};

class BadPointerInput : public PointerFixture, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadPointerInput, IsHarmless) {
    Area(PixelElement("stick", {0, 0}, {720, 1280}));
    Wake();
    for (const RawEvent &e : GetParam().events) {
        if (e.kind == RawEvent::Down)
            ui.Input().Down(e.source, e.position);
        else if (e.kind == RawEvent::Move)
            ui.Input().Move(e.source, e.position);
        else
            ui.Input().Up(e.source, e.position);
    }
    Frame();
    EXPECT_EQ(Take(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Ui, BadPointerInput, ::testing::ValuesIn(kBadInput), uitest::CaseName());

// The area stops at y = 1000 and the button starts at 1200, so the taps and the later presses have
// one receiver each and their logs do not mix.
TEST_F(PointerFixture, AStormOfEventsStaysBoundedAndNeverLeavesThePointerStuck) {
    Area(PixelElement("stick", {0, 0}, {720, 1000}));
    Button(PixelElement("button", {600, 1200}, {100, 60}));
    Wake();
    PointerInput &input = ui.Input();
    input.Down(kMouse, {10, 10});
    for (int i = 0; i < 10000; ++i)
        input.Move(kMouse, {static_cast<float>(i % 700), 20.0f});
    // One press plus one merged move, however many moves came in. The last has i = 9999, and 9999
    // % 700 is 199, which the drag below reports.
    EXPECT_EQ(input.QueuedCount(), 2u);
    input.Up(kMouse, {5, 5});
    Frame();
    EXPECT_EQ(Take(), (Calls{"down 10 10", "drag 199 20 from 10 10", "up 5 5"}));

    // Thousands of taps in one frame: the queue keeps its size and every press that got in is a whole tap.
    for (int i = 0; i < 5000; ++i) {
        input.Down(kMouse, {650, 1230});
        input.Move(kMouse, {651, 1231});
        input.Up(kMouse, {650, 1230});
    }
    EXPECT_LE(input.QueuedCount(), PointerInput::kCapacity);
    Frame();
    const Calls taps = Take();
    EXPECT_GE(taps.size(), 1u);
    EXPECT_LE(taps.size(), PointerInput::kCapacity / 2);
    EXPECT_EQ(std::count(taps.begin(), taps.end(), "click"), static_cast<long>(taps.size()));
    EXPECT_EQ(ui.PressedElement(), nullptr); // the last press that got in was lifted too

    // Thousands of presses that lose their lifts: each is cancelled, and the last one is still let go.
    for (int i = 0; i < 5000; ++i)
        input.Down(kMouse, {static_cast<float>(i % 500), 100.0f});
    // This lift arrives after the flood and still has to end the press, even if the queue had no
    // room left for all the events before it.
    input.Up(kMouse, {7, 7});
    EXPECT_LE(input.QueuedCount(), PointerInput::kCapacity);
    Frame();
    EXPECT_FALSE(input.Pressed());
    EXPECT_EQ(ui.PressedElement(), nullptr);
    const Calls presses = Take();
    // The first letter is enough to tell the calls apart: "drag" starts with d as well, but no
    // move was queued here.
    const auto downs = std::count_if(presses.begin(), presses.end(), [](const std::string &s) { return s[0] == 'd'; });
    const auto ups = std::count_if(presses.begin(), presses.end(), [](const std::string &s) { return s[0] == 'u'; });
    EXPECT_GT(downs, 1);
    EXPECT_EQ(downs, ups);
    EXPECT_EQ(presses.back().substr(0, 2), "up");
}

// Binding checks ---------------------------------------------------------------------------------------------------

struct BindingCase {
    const char *name;
    const char *operation;
    bool withTarget;
    const char *error; // empty: accepted
};

// Runs the load check directly, with no frame or wake. A button with neither target nor operation
// is fine, but one without the other is refused, and the operation must exist and take no
// arguments.
TEST_F(PointerFixture, ButtonBindingsAreCheckedAtLoad) {
    const BindingCase cases[] = {
        {"no-argument operation", "Click", true, ""},
        {"inert button", "", false, ""},
        {"unknown operation", "Clik", true, "operation: UiProbe has no operation \"Clik\""},
        {"operation taking an event", "Drag", true, "operation: UiProbe.Drag takes a PointerEvent"},
        {"operation without target", "Click", false, "target: must be set"},
        {"target without operation", "", true, "operation: empty"},
    };
    UiButton &button = Button(PixelElement("b", {0, 0}, {10, 10}));
    for (const BindingCase &c : cases) {
        SCOPED_TRACE(c.name);
        button.target = c.withTarget ? Ref<Behaviour>(&probe) : Ref<Behaviour>();
        button.operation = c.operation;
        Result<void> checked = button.CheckContent();
        EXPECT_EQ(checked.Ok(), std::string(c.error).empty());
        if (!checked) {
            EXPECT_NE(checked.Fault().message.find(c.error), std::string::npos) << checked.Fault().message;
        }
    }
    // A button template leaves its target to the level that places it; its operation is still checked once set.
    SceneObject &prototype = scene.CreateObject("UpgradeButton", nullptr, true);
    UiButton &templated = *prototype.Add<UiButton>();
    templated.operation = "Click";
    EXPECT_TRUE(templated.CheckContent());
    templated.target = &probe;
    templated.operation = "Clik";
    EXPECT_FALSE(templated.CheckContent());
}

// Each round starts from a complete binding and overwrites one field. A press or lift operation
// may take the event or nothing; a drag operation must take it.
TEST_F(PointerFixture, PointerAreaBindingsAreCheckedAtLoad) {
    struct AreaCase {
        const char *name;
        // A pointer to member lets a row choose which of the operations to overwrite while the
        // loop stays the same.
        std::string UiPointerArea::*operation;
        const char *value;
        const char *error;
    };
    const AreaCase cases[] = {
        {"all three bound", &UiPointerArea::dragOperation, "Drag", ""},
        {"drag without the event", &UiPointerArea::dragOperation, "PointerUp",
         "dragOperation: UiProbe.PointerUp takes no arguments, but this event needs one that takes a PointerEvent"},
        {"down taking the event", &UiPointerArea::pointerDownOperation, "UpWithEvent", ""},
        {"unknown down", &UiPointerArea::pointerDownOperation, "PointerDwn",
         "pointerDownOperation: UiProbe has no operation \"PointerDwn\""},
        {"unknown up", &UiPointerArea::pointerUpOperation, "Release",
         "pointerUpOperation: UiProbe has no operation \"Release\""},
    };
    UiRect &rect = PixelElement("area", {0, 0}, {10, 10});
    for (const AreaCase &c : cases) {
        SCOPED_TRACE(c.name);
        UiPointerArea &area = Area(rect);
        area.*c.operation = c.value;
        Result<void> checked = area.CheckContent();
        EXPECT_EQ(checked.Ok(), std::string(c.error).empty());
        if (!checked) {
            EXPECT_EQ(checked.Fault().message, c.error);
        }
    }
    UiPointerArea &unbound = Area(rect);
    unbound.dragTarget = {};
    EXPECT_EQ(unbound.CheckContent().Fault().message, "dragTarget: must be set to a behaviour for operation \"Drag\"");
}

} // namespace
