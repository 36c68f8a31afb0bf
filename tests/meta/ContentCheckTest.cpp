// What the meta behaviours expect of level data is refused at load with a message naming the field.

#include "MetaFixture.h"

#include <string>

namespace metatest {
namespace {

// One way of breaking the arena, with the complaint expected for it. A row overrides a single
// object and leaves the rest as the template has it, so the fault points at that change.
struct BadLevel {
    const char *name;
    // Overrides of the arena's objects.
    const char *overrides;
    // Looked for anywhere inside the fault's message, so the load may put more text around it.
    // Indexes count from 0: DamageTag, the second entry of progressButtons, is reported as
    // progressButtons[1].
    const char *message;
};

const BadLevel kBadLevels[] = {
    {"two price tags",
     R"("Canvas/Shop": {"components": {"StartProgress": {"moneyContainers": ["#arena/Canvas/Shop/DamageTag",
        "#arena/Canvas/Shop/HealthTag"]}}})",
     "StartProgress.moneyContainers: needs 3 price tags"},
    {"a button without a level label",
     R"("Canvas/Shop": {"components": {"StartProgress": {"progressButtons": ["#arena/Canvas/Shop/DamageButton",
        "#arena/Canvas/Shop/DamageTag", "#arena/Canvas/Shop/HealthButton"]}}})",
     "StartProgress.progressButtons[1]: needs a child 1 with a UiText"},
    {"a price tag without its image",
     R"("Canvas/Shop": {"components": {"StartProgress": {"moneyContainers": ["#arena/Canvas/Shop/DamageTag",
        "#arena/Canvas/Shop/AttackSpeedTag", "#arena/Canvas/Shop/HealthButton"]}}})",
     "StartProgress.moneyContainers[2]: needs a child 0 with a UiImage"},
    {"no sprite", R"("Canvas/Shop": {"components": {"StartProgress": {"enoughMoneySprite": ""}}})",
     "StartProgress.enoughMoneySprite: not set"},
    {"a negative first price", R"("Canvas/Shop": {"components": {"StartProgress": {"defaultPrice": -100}}})",
     "StartProgress.defaultPrice: must be between 0 and 1e+06, got -100"},
    {"a falling price", R"("Canvas/Shop": {"components": {"StartProgress": {"increasePriceValue": -1}}})",
     "StartProgress.increasePriceValue: must be between 0 and 1e+06, got -1"},
    {"no shop panel", R"("Canvas/Shop": {"components": {"StartProgress": {"progressPanel": null}}})",
     "StartProgress.progressPanel: not set"},
    {"no money label", R"("Canvas/Shop/Total": {"components": {"Money": {"moneyText": null}}})",
     "Money.moneyText: not set"},
    {"a win panel shown from the start", R"("Canvas/Results/WinMenu": {"active": true})",
     "GameOverMenu.winMenu: must be inactive at load"},
    {"no lose panel", R"("Canvas/Results": {"components": {"GameOverMenu": {"loseMenu": null}}})",
     "GameOverMenu.loseMenu: not set"},
    {"an unset kills label", R"("Canvas/Results": {"components": {"GameOverMenu": {"killsText": [null]}}})",
     "GameOverMenu.killsText[0]: not set"},
};

class ContentCheckTest : public MetaTest {};

TEST_F(ContentCheckTest, LevelDataTheMetaBehavioursCannotWorkWithIsRefusedAtLoad) {
    for (const BadLevel &c : kBadLevels) {
        SCOPED_TRACE(c.name);
        // The row's fragment is the inside of the overrides object, without its braces; the
        // closing text ends the overrides, the arena object, the list and the file, in that order.
        // The id is what the rows' #arena/ paths start from. Each row overwrites the same file, so
        // it has to be loaded before the next one is written.
        WriteContent("levels/2.json", std::string(R"({"objects": [{"id": "arena", "name": "Arena",
            "template": "meta/Arena", "overrides": {)") +
                                          c.overrides + "}}]}");
        engine->RequestLevel(2);
        engine->RunFrame(kFrame);
        // The next line reads through this pointer, so a row that loads without a fault ends the
        // whole test here and the rows after it are not tried.
        ASSERT_NE(engine->LoadFault(), nullptr);
        EXPECT_NE(engine->LoadFault()->message.find(c.message), std::string::npos) << engine->LoadFault()->message;
    }
}

} // namespace
} // namespace metatest
