/*
 * Feeds JSON text to ParsePhysicsLayers and checks what comes out: layer indexes, which pairs
 * collide, masks and separation settings, or else a fault message. Two tests read good tables
 * through the returned Result, and a third goes through bad ones and looks for the message that
 * belongs to each. No scene or world is involved, as the parser works from text alone.
 */
#include "platform/physics/PhysicsLayers.h"

#include <gtest/gtest.h>
#include <string>

namespace platform {
namespace {

TEST(ParsePhysicsLayers, ReadsNamesAndIgnoredPairs) {
    Result<PhysicsLayers> parsed = ParsePhysicsLayers(R"({
        // comments are allowed
        "layers": ["Player", "Enemy", "PlayerBullet"],
        "ignore": [["PlayerBullet", "PlayerBullet"], ["Enemy", "Player"]]})");
    ASSERT_TRUE(parsed) << parsed.Fault().message;
    const PhysicsLayers &layers = *parsed;
    EXPECT_EQ(layers.Find("Default"), 0) << "Default is added first when the list leaves it out";
    const int player = layers.Find("Player"), enemy = layers.Find("Enemy"), bullet = layers.Find("PlayerBullet");
    // These checks end the test on failure because the indexes are used below, where shifting 1u
    // by a negative number would be undefined.
    ASSERT_GE(player, 0);
    ASSERT_GE(enemy, 0);
    ASSERT_GE(bullet, 0);
    EXPECT_FALSE(layers.Collide(bullet, bullet));
    EXPECT_FALSE(layers.Collide(enemy, player));
    EXPECT_FALSE(layers.Collide(player, enemy)) << "ignoring is symmetric";
    EXPECT_TRUE(layers.Collide(bullet, enemy));
    // Ignoring PlayerBullet against itself must not spill over to another layer's own pair. Pairs
    // that are not listed collide, including those with Default at index 0.
    EXPECT_TRUE(layers.Collide(enemy, enemy));
    EXPECT_TRUE(layers.Collide(0, bullet));
    // A mask has the bit at the layer's index set. An unknown name gives an empty mask rather than
    // a failure.
    EXPECT_EQ(layers.Mask("Enemy"), 1u << enemy);
    EXPECT_EQ(layers.Mask("Nobody"), 0u);
    EXPECT_TRUE(layers.separate.empty()) << "without \"separate\" every layer meets itself through contacts";
}

TEST(ParsePhysicsLayers, ReadsSeparatedLayers) {
    Result<PhysicsLayers> parsed = ParsePhysicsLayers(R"({"layers": ["Enemy", "Boss"],
        "separate": [{"layer": "Enemy", "cellSize": 1.2, "strength": 0.5}, {"layer": "Boss", "cellSize": 3}]})");
    ASSERT_TRUE(parsed) << parsed.Fault().message;
    const PhysicsLayers &layers = *parsed;
    const LayerSeparation *enemy = layers.SeparationOf(layers.Find("Enemy"));
    ASSERT_NE(enemy, nullptr);
    EXPECT_FLOAT_EQ(enemy->cellSize, 1.2f);
    EXPECT_FLOAT_EQ(enemy->strength, 0.5f);
    const LayerSeparation *boss = layers.SeparationOf(layers.Find("Boss"));
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->strength, 1.0f) << "strength may be left out";
    // A layer without an entry gives null, so the pointer has to be tested before cellSize or
    // strength is read.
    EXPECT_EQ(layers.SeparationOf(layers.Find("Default")), nullptr);
    EXPECT_TRUE(layers.Collide(layers.Find("Enemy"), layers.Find("Enemy"))) << "separated layers still meet";
}

TEST(ParsePhysicsLayers, RefusesBadTablesWithAClearMessage) {
    std::string many = R"({"layers": [)";
    // Writes names from "L0" on, with a comma before all but the first. The list is exactly
    // kMaxLayers long, and the Default that the parser adds makes it one too many.
    for (int i = 0; i < PhysicsLayers::kMaxLayers; ++i)
        many += (i ? ", \"L" : "\"L") + std::to_string(i) + "\"";
    many += "]}";
    struct Case {
        const char *name;
        std::string text;
        const char *message;
    };
    // Entries in messages count from 0, so ignore[1] is the second pair. The misspelled entry also
    // lacks a cellSize, yet the message has to name the unknown key, which points at the actual
    // slip.
    const Case cases[] = {
        {"not JSON", "{layers", "physics layers: line 1, column 2: syntax error"},
        {"not an object", "[1]", "expected an object"},
        {"no layers", R"({"ignore": []})", "\"layers\" must be an array"},
        {"a name that is not a string", R"({"layers": ["A", 3]})", "layers[1] must be a non-empty name"},
        {"a name listed twice", R"({"layers": ["A", "A"]})", "\"A\" is listed twice"},
        {"too many layers", many, "more than 32 layers"},
        {"ignore not an array", R"({"layers": ["A"], "ignore": {}})", "\"ignore\" must be an array"},
        {"ignore entry not a pair", R"({"layers": ["A"], "ignore": [["A"]]})", "ignore[0] must be a pair"},
        {"unknown name in ignore", R"({"layers": ["A"], "ignore": [["A", "A"], ["A", "B"]]})",
         "ignore[1]: unknown layer \"B\""},
        {"separate not an array", R"({"layers": ["A"], "separate": {"layer": "A"}})", "\"separate\" must be an array"},
        {"separate entry not an object", R"({"layers": ["A"], "separate": ["A"]})", "separate[0] must be an object"},
        {"unknown layer in separate", R"({"layers": ["A"], "separate": [{"layer": "B", "cellSize": 1}]})",
         "separate[0].layer: unknown layer \"B\""},
        {"a layer separated twice",
         R"({"layers": ["A"], "separate": [{"layer": "A", "cellSize": 1}, {"layer": "A", "cellSize": 2}]})",
         "separate[1].layer: \"A\" is separated twice"},
        {"no cell size", R"({"layers": ["A"], "separate": [{"layer": "A"}]})",
         "separate[0].cellSize: expected a number"},
        {"a cell size of 0", R"({"layers": ["A"], "separate": [{"layer": "A", "cellSize": 0}]})",
         "separate[0].cellSize: expected a number above 0"},
        {"a strength above 1", R"({"layers": ["A"], "separate": [{"layer": "A", "cellSize": 1, "strength": 2}]})",
         "separate[0].strength: expected a number above 0 and at most 1"},
        {"a misspelled key", R"({"layers": ["A"], "separate": [{"layer": "A", "cellsize": 1}]})",
         "separate[0]: unknown key \"cellsize\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Result<PhysicsLayers> parsed = ParsePhysicsLayers(c.text);
        // The message below exists for a failed parse, so a case that parses ends the test here
        // and the later cases do not run.
        ASSERT_FALSE(parsed);
        // A substring search, so the full message may carry more text around the expected part.
        EXPECT_NE(parsed.Fault().message.find(c.message), std::string::npos) << parsed.Fault().message;
    }
}

} // namespace
} // namespace platform
