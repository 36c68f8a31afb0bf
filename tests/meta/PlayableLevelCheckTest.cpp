/*
 * Writes small levels, most of them around the shared arena, loads each one and compares the fault
 * of the load with the one expected. LoadFault turns a row's objects into a level file, has the
 * engine load it and hands back the message, or an empty string when the level loads. The rows run
 * in turn on one engine and overwrite the same file. An accepted row follows refused ones, so a
 * good load must also leave no earlier fault behind.
 */
#include "support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

struct PlayableLevelCheckTest : GameFixture {
    void SetUp() override { UseContentFrom(GAME_TEST_DATA "/meta"); }

    std::string LoadFault(const std::string &objects) {
        WriteContent("levels/5.json", "{\"objects\": [" + objects + "]}");
        engine->RequestLevel(5);
        engine->RunFrame(kFrame);
        return engine->LoadFault() ? engine->LoadFault()->message : "";
    }
};

struct Case {
    const char *name;
    // The contents of the objects array without its brackets, so an empty string makes a level
    // with no objects.
    std::string objects;
    std::string fault; // empty: the level loads
};

TEST_F(PlayableLevelCheckTest, APlayableLevelHoldsOneOfEachAndAShotIntervalAboveZero) {
    // In the attack speed row the shop starts from an interval of 0.5 s, and four steps of 0.125
    // take off exactly 0.5. Both numbers are exact in binary, so the result is a true 0 and not a
    // tiny remainder: the row tests the limit itself.
    const Case cases[] = {
        {"the shared arena", R"({"template": "meta/Arena"})", ""},
        {"two arenas: two players, two healths, two results screens",
         R"({"template": "meta/Arena"}, {"template": "meta/Arena"})",
         "levels/5.json: a playable level holds exactly one PlayerMovement, one PlayerHealth and one GameOverMenu; "
         "this one holds 2, 2 and 2"},
        {"four purchases bring the interval exactly to 0",
         R"({"template": "meta/Arena", "overrides": {"Canvas/Shop": {"components": {"StartProgress":
             {"attackSpeedProgress": 0.125}}}}})",
         "levels/5.json: Shop > StartProgress.attackSpeedProgress: after four purchases and four choices of attack "
         "speed in a run the shot interval would be 0.000000 s"},
        {"a scene without the shop is not held to the whole",
         R"({"name": "Lone", "components": [{"class": "Follow"}]})", ""},
        {"nothing at all", "",
         "levels/5.json: a level holds the shop (StartProgress) of a playable level or the MainMenu of the start "
         "level; this one holds no behaviour at all, so it can neither be played nor forward"},
        {"objects without a behaviour", R"({"name": "Lone", "components": [{"class": "Camera"}]})",
         "levels/5.json: a level holds the shop (StartProgress) of a playable level or the MainMenu of the start "
         "level; this one holds no behaviour at all"},
        {"the shop beside the start level's forwarding",
         R"({"template": "meta/Arena"}, {"name": "Start", "components": [{"class": "MainMenu"}]})",
         "levels/5.json: a level holds one StartProgress (a playable level) or one MainMenu (the start level); this "
         "one holds 1 and 1"},
        {"no play button",
         R"({"template": "meta/Arena", "overrides": {"Canvas/Shop/PlayButton": {"components": {"UiButton":
             {"operation": "", "target": null}}}}})",
         "levels/5.json: Shop > StartProgress: no UiButton calls its PlayButton, so the run could never start"},
        {"no main camera",
         R"({"template": "meta/Arena", "overrides": {"Camera": {"components": {"Camera": {"isMain": false}}}}})",
         "levels/5.json: a playable level holds a Camera with isMain set; this one holds none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fault = LoadFault(c.objects);
        // An empty expectation needs its own branch, because as a prefix it would match whatever
        // fault came back. The other rows compare only the start, so a message may go on after the
        // expected text.
        if (c.fault.empty())
            EXPECT_EQ(fault, "");
        else
            EXPECT_EQ(fault.substr(0, c.fault.size()), c.fault) << fault;
    }
}

} // namespace
