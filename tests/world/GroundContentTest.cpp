/*
 * Checks that a level whose ground spawner points at a malformed tile template is refused by the
 * content check, with a message naming the field and the fault. Each row of a table is written out
 * as the template, next to a level that uses it, and the level is then checked without running a
 * frame.
 */
#include "WorldFixture.h"

namespace {

class GroundContentTest : public WorldFixture {};

// A broken tile template is refused at load with the field and the fault, before it could grow wrong ground.
TEST_F(GroundContentTest, ABrokenTileTemplateIsRefusedAtLoad) {
    // Each child gets a valid PivotCollision, so the row's own mistake is the only fault to
    // report.
    const std::string pivot = R"({"class": "PivotCollision"})";
    auto child = [&](const char *name) {
        return std::string(R"({"name": ")") + name + R"(", "components": [)" + pivot + "]}";
    };
    struct Case {
        const char *name;
        std::string tile;
        const char *message;
    };
    // Each row breaks one rule. In the third, children 1 and 2 are swapped, so child 1 is the
    // first to mismatch; in the last, the id "t" lets entry 0 resolve, which leaves the null entry
    // 1 as the one reported.
    const Case cases[] = {
        {"no GroundGeneration",
         R"({"name": "Tile", "children": [)" + child("PivotLeft") + "," + child("PivotRight") + "," +
             child("PivotTop") + "," + child("PivotDown") + "]}",
         "GroundSpawner.groundTemplate: the tile has no GroundGeneration"},
        {"three pivots",
         R"({"name": "Tile", "components": [{"class": "GroundGeneration"}], "children": [)" + child("PivotLeft") + "," +
             child("PivotRight") + "," + child("PivotTop") + "]}",
         "GroundSpawner.groundTemplate: the tile needs its four pivots as children 0 to 3, it has 3 children"},
        {"pivots out of order",
         R"({"name": "Tile", "components": [{"class": "GroundGeneration"}], "children": [)" + child("PivotLeft") + "," +
             child("PivotTop") + "," + child("PivotRight") + "," + child("PivotDown") + "]}",
         "GroundSpawner.groundTemplate: child 1 is \"PivotTop\", expected \"PivotRight\""},
        {"a pivot left unset",
         R"({"id": "t", "name": "Tile", "components": [{"class": "GroundGeneration", "pivotPoints": ["#t/PivotLeft", null]}],
             "children": [)" +
             child("PivotLeft") + "," + child("PivotRight") + "," + child("PivotTop") + "," + child("PivotDown") + "]}",
         "GroundGeneration.pivotPoints: entry 1 is not set"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteContent("templates/world/Broken.json", c.tile);
        WriteContent(
            "levels/3.json",
            R"({"objects": [{"name": "Ground", "components": [{"class": "GroundSpawner", "groundTemplate": "world/Broken"}]}]})");
        // A new library for each row, because a library keeps the templates it has loaded and
        // Broken.json is rewritten every time.
        platform::ContentLibrary library(ContentFolder());
        platform::Scene scratch;
        auto checked = library.CheckLevel(3, scratch);
        ASSERT_FALSE(checked.Ok());
        // Looks for the text anywhere in the message, so the loader may put context around it.
        EXPECT_NE(checked.Fault().message.find(c.message), std::string::npos) << checked.Fault().message;
    }
}

} // namespace
