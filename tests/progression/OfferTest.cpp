// The random offer on the upgrade panel and the layout of the upgrade icons.

#include "ProgressionFixture.h"
#include "platform/core/Engine.h"
#include "progression/RandomProgress.h"

using namespace progressiontest;
using platform::Vec2;

namespace {

// Scripts the random draws, opens the panel and checks which button lies on which slot, then takes
// upgrades and checks where their icons lie. The integers must be pushed before the panel opens,
// because the draw uses them up in order at that moment, and each one is an index into the buttons
// still left, not an upgrade number. Icons are read one frame after a choice, once the new layout
// is in place.
class OfferTest : public ProgressionTest {
protected:
    // Where a UI element sits, as the three values a placement copies.
    struct Placement {
        Vec2 anchoredPosition, anchorMin, anchorMax;
        // Exact comparison of floats is right here, since the values are copied and not computed.
        bool operator==(const Placement &) const = default;
    };
    static Placement PlacementOf(const platform::UiRect &rect) {
        return {rect.anchoredPosition, rect.anchorMin, rect.anchorMax};
    }
    static void ExpectPlacedOn(platform::SceneObject &element, const platform::UiRect &on) {
        EXPECT_TRUE(PlacementOf(*element.Get<platform::UiRect>()) == PlacementOf(on)) << element.Name();
    }
};

TEST_F(OfferTest, EachSlotTakesARandomRemainingButtonAndTheRestStayHidden) {
    // Candidates in child order, Damage .. Health. Draw 2 takes MoveSpeed; from the six left, 0 takes Damage; from
    // [AttackSpeed, Bullet, Meteor, Dino, Health], 4 takes Health.
    random.PushInt(2);
    random.PushInt(0);
    random.PushInt(4);
    const Vec2 sizeBefore = RectOf(*Button(kMoveSpeed)).sizeDelta;
    LevelUpNow();
    WaitForPanel();
    ASSERT_TRUE(Panel().OwnActive());
    // Three values for three slots: one left over would mean that a slot was filled without a
    // draw.
    EXPECT_EQ(random.IntsLeft(), 0u);

    const int offered[] = {kMoveSpeed, kDamage, kHealth};
    for (int k = 0; k < kOfferSlots; ++k) {
        EXPECT_TRUE(Button(offered[k])->OwnActive());
        ExpectPlacedOn(*Button(offered[k]), Slot(k));
    }
    EXPECT_EQ(RectOf(*Button(kMoveSpeed)).sizeDelta, sizeBefore) << "a placement keeps the button's size";
    for (int hidden : {kAttackSpeed, kBullet, kMeteor, kDino})
        EXPECT_FALSE(Button(hidden)->OwnActive()) << kUpgradeNames[hidden];
}

TEST_F(OfferTest, NextOpeningDrawsAfreshAndLeavesTheFixedChildrenAlone) {
    platform::SceneObject &holder = Holder();
    // The fixed children are the last ones in the holder, after the upgrade buttons. Their state
    // is recorded before the first opening, so the comparison at the end covers both draws.
    const std::size_t fixedStart = holder.ChildCount() - RandomProgress::kFixedChildren;
    std::vector<bool> fixedActive;
    std::vector<Placement> fixedPlaces;
    for (std::size_t i = fixedStart; i < holder.ChildCount(); ++i) {
        fixedActive.push_back(holder.Child(i)->OwnActive());
        fixedPlaces.push_back(PlacementOf(RectOf(*holder.Child(i))));
    }

    for (int first : {0, 0, 0})
        random.PushInt(first); // Damage, AttackSpeed, MoveSpeed
    LevelUpNow();
    WaitForPanel();
    TapObject(*Button(kDamage));
    EXPECT_TRUE(Button(kAttackSpeed)->OwnActive()) << "offered buttons stay as they are while the panel is hidden";

    // Each index is the last valid one for a list of 7, 6 and then 5 buttons. The 6 is in range
    // only if the three buttons offered last time are candidates again.
    for (int again : {6, 5, 4}) // from the seven: Health, then Dino, then Meteor
        random.PushInt(again);
    LevelUpNow();
    WaitForPanel();
    ASSERT_TRUE(Panel().OwnActive());
    ExpectPlacedOn(*Button(kHealth), Slot(0));
    ExpectPlacedOn(*Button(kDino), Slot(1));
    ExpectPlacedOn(*Button(kMeteor), Slot(2));
    for (int hidden : {kDamage, kAttackSpeed, kMoveSpeed, kBullet})
        EXPECT_FALSE(Button(hidden)->OwnActive()) << "last opening's " << kUpgradeNames[hidden] << " stays hidden";

    for (std::size_t i = fixedStart; i < holder.ChildCount(); ++i) {
        EXPECT_EQ(holder.Child(i)->OwnActive(), fixedActive[i - fixedStart]);
        EXPECT_TRUE(PlacementOf(RectOf(*holder.Child(i))) == fixedPlaces[i - fixedStart]);
    }
}

TEST_F(OfferTest, FewerButtonsThanSlotsOffersEveryButtonAndLeavesTheLastSlotsEmpty) {
    // A holder built in code: two buttons, then the four fixed children; three slots.
    platform::Scene &s = scene();
    platform::SceneObject &canvas = Root("Canvas");
    platform::SceneObject &holder = s.CreateObject("SmallHolder", &canvas);
    // The holder is inactive before the component is added and woken, so the draw waits until
    // SetOwnActive(true) below, when the integers have been pushed.
    holder.SetOwnActive(false);
    std::vector<platform::SceneObject *> buttons;
    // The order of creation matters: the last four children count as fixed, which leaves only A
    // and B to be offered.
    for (const char *name : {"A", "B", "Fixed0", "Fixed1", "Fixed2", "Fixed3"}) {
        platform::SceneObject &child = s.CreateObject(name, &holder);
        child.Add<platform::UiRect>();
        buttons.push_back(&child);
    }
    RandomProgress &offer = *holder.Add<RandomProgress>();
    for (int k = 0; k < kOfferSlots; ++k)
        offer.spawnPoints.emplace_back(&Slot(k));
    s.Wake({&holder});

    // From [A, B], 1 takes B for slot 0; from [A], 0 takes A for slot 1. Nothing is left for slot
    // 2.
    random.PushInt(1);
    random.PushInt(0);
    holder.SetOwnActive(true);
    // Both values are used by now, so a draw for the empty third slot would find the script
    // exhausted and show up in the log.
    EXPECT_EQ(random.IntsLeft(), 0u);
    EXPECT_FALSE(log.Contains("ran out")) << "an empty slot draws nothing";
    ExpectPlacedOn(*buttons[1], Slot(0));
    ExpectPlacedOn(*buttons[0], Slot(1));
    EXPECT_TRUE(buttons[0]->OwnActive());
    EXPECT_TRUE(buttons[1]->OwnActive());
    EXPECT_TRUE(offer.spawnObjects.empty());
}

TEST_F(OfferTest, IconsAreShownFromTheFirstChoiceAndArrangedInUpgradeOrder) {
    TakeUpgrade(kDamage);
    EXPECT_TRUE(Icon(kDamage).OwnActive());
    RunFrames(1);
    // The first number is how many icons are shown and the second is the place among them, so each
    // new icon can move those already there.
    ExpectPlacedOn(Icon(kDamage), ArrangementRect(1, 0));

    TakeUpgrade(kHealth);
    RunFrames(1);
    ExpectPlacedOn(Icon(kDamage), ArrangementRect(2, 0));
    ExpectPlacedOn(Icon(kHealth), ArrangementRect(2, 1));

    // AttackSpeed is chosen last but comes before Health in upgrade order, so it takes the middle
    // place and Health moves from place 1 to place 2.
    TakeUpgrade(kAttackSpeed);
    RunFrames(1);
    ExpectPlacedOn(Icon(kDamage), ArrangementRect(3, 0));
    ExpectPlacedOn(Icon(kAttackSpeed), ArrangementRect(3, 1));
    ExpectPlacedOn(Icon(kHealth), ArrangementRect(3, 2));
    for (int hidden : {kMoveSpeed, kBullet, kMeteor, kDino})
        EXPECT_FALSE(Icon(hidden).OwnActive());
}

TEST_F(OfferTest, ASecondChoiceDoesNotReLayOutAndHiddenParentsDoNotHideIcons) {
    TakeUpgrade(kDamage);
    RunFrames(1);
    // Moved by hand: only the first choice of an upgrade lays the icons out again.
    RectOf(Icon(kDamage)).anchoredPosition = Vec2(-999.0f, -999.0f);
    TakeUpgrade(kDamage);
    RunFrames(1);
    // A new layout would have put the icon back on the single-icon rect, so the odd position
    // surviving proves that none ran.
    EXPECT_EQ(RectOf(Icon(kDamage)).anchoredPosition, Vec2(-999.0f, -999.0f));

    // The icons' parent hidden at the re-layout: the icons still count as shown.
    TakeUpgrade(kMeteor);
    // Hidden after the choice but before the frame that lays the icons out, so the layout meets a
    // hidden parent. Counting by visibility on screen would find no icons and leave Damage at
    // -999; counting by each icon's own flag finds two.
    Ui("Hud/Icons").SetOwnActive(false);
    RunFrames(1);
    ExpectPlacedOn(Icon(kDamage), ArrangementRect(2, 0));
    ExpectPlacedOn(Icon(kMeteor), ArrangementRect(2, 1));
}

} // namespace
