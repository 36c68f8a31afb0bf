/*
 * Checks how level and template JSON becomes live scene objects: placement, overrides, references,
 * refusals with their exact messages, and loading through the engine. Each test gets its own
 * folder on disk, its own engine and a content library that reads that folder. Templates are
 * written there as files, while levels mostly go in as text through the fixture and come out as a
 * result plus a list of root objects. Success is judged by walking from those roots, failure by
 * the message and the state of the scene. A template has to be written before the load that names
 * it.
 */
#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "support/Probes.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace platform;
using probes::Probe;

namespace {

// A tiny content folder in a temporary directory.
struct ContentFolder {
    std::filesystem::path root;
    ContentFolder() {
        // The test's name keeps different tests out of each other's folders. It comes from the
        // running test, so this object can only be made while a test runs; outside one,
        // current_test_info() is null.
        root = std::filesystem::temp_directory_path() /
               ("content-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was stopped before the destructor leaves its files under the same path. They
        // would mix with this test's files, so the folder starts empty.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "levels");
        std::filesystem::create_directories(root / "templates");
    }
    ~ContentFolder() { std::filesystem::remove_all(root); }
    // Puts text into a file below root, replacing what an earlier call wrote there. The path may
    // name folders that do not exist yet.
    void Write(const std::string &relative, const std::string &text) const {
        std::filesystem::create_directories((root / relative).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the loader can read the file straight after.
        std::ofstream(root / relative) << text;
    }
};

struct LoaderFixture : ::testing::Test {
    // The order of these members matters. The folder comes first because content takes its path on
    // construction, and the engine comes before the reference to its scene. Destruction runs
    // backwards, so the directory is removed last, after the library and the engine are gone.
    ContentFolder folder;
    Engine engine;
    ContentLibrary content{folder.root.string()};
    Scene &scene = engine.GetScene();
    // Load passes this to the library, which puts the level's top objects here in file order. The
    // vector does not own them: a test that wants them gone destroys them through the scene.
    std::vector<SceneObject *> roots;

    void SetUp() override {
        // Ties the library to the engine, so that a requested level is looked up in this test's
        // folder.
        UseContent(engine, content);
        folder.Write("templates/bullet.json", R"({"name": "Bullet", "tag": "Shot",
            "components": [{"class": "Probe", "label": "bullet", "speed": 9}],
            "children": [{"name": "Trail", "components": [{"class": "Probe", "label": "trail"}]}]})");
        // The gun holds both kinds of reference: "bullet" names another template file, and
        // "#muzzle" points by id at an object within this one. When the gun is placed, the second
        // has to lead to the copy's own muzzle.
        folder.Write("templates/gun.json", R"({"name": "Gun", "components": [{"class": "Probe", "label": "gun",
            "spawnTemplate": "bullet", "other": "#muzzle"}],
            "children": [{"id": "muzzle", "name": "Muzzle", "position": [0, 0, 1]}]})");
        // Names itself as the template to spawn. That is a reference and not a placement, so it
        // has to load.
        folder.Write("templates/splitter.json", R"({"name": "Splitter", "components": [{"class": "Probe",
            "spawnTemplate": "splitter"}]})");
        folder.Write("materials.json", R"({"Red": {"color": "#ff0000"}})");
    }

    // Builds a level straight from text. Nothing is written to disk for it; the path is the name
    // that starts the messages, which is why the expected ones begin with levels/1.json.
    Result<void> Load(const std::string &text) {
        return content.BuildLevelFromText("levels/1.json", text, scene, roots);
    }
};

TEST_F(LoaderFixture, LevelPlacesTemplatesOverridesFieldsAndResolvesReferences) {
    // "#arm:Probe" means a component of an object that comes later in the file, so it cannot be
    // settled while hero is being read. "#arm/Muzzle" reaches a child inside a placed template,
    // and "#hero" offers a live object as a template. In overrides, "Muzzle" picks a child by name
    // and the empty key picks the template's root.
    Result<void> loaded = Load(R"({"objects": [
        // comments are allowed in level files
        {"id": "hero", "name": "Hero", "position": [1, 2, 3], "rotation": [0, 90, 0],
         "components": [{"class": "Probe", "label": "hero", "peer": "#arm:Probe", "numbers": [4, 5]}]},
        {"id": "arm", "template": "gun", "position": [5, 0, 0],
         "overrides": {"Muzzle": {"active": false, "components": {}}, "": {"components": {"Probe": {"speed": 2}}}},
         "children": [{"name": "Extra", "components": [{"class": "Probe", "label": "extra"}]}]},
        {"name": "Tip", "components": [{"class": "Probe", "other": "#arm/Muzzle", "spawnTemplate": "#hero"}]}
    ]})");
    ASSERT_TRUE(loaded) << loaded.Fault().message;
    ASSERT_EQ(roots.size(), 3u);
    scene.Wake(roots);
    SceneObject &hero = *roots[0];
    EXPECT_EQ(hero.Name(), "Hero");
    // A turn of 90 degrees about y takes the forward axis +z onto +x.
    EXPECT_NEAR(hero.GetTransform().Forward().x, 1.0f, 1e-5f);
    SceneObject &gun = *roots[1];
    EXPECT_EQ(gun.Name(), "Gun") << "a placement keeps the template's name unless it gives one";
    auto *gunProbe = gun.Get<Probe>();
    // The gun's file gives no speed; 2 comes from the override with the empty key.
    EXPECT_EQ(gunProbe->speed, 2.0f);
    EXPECT_EQ(gunProbe->other.Get(), gun.FindChild("Muzzle")) << "a reference inside the template follows the copy";
    ASSERT_TRUE(gunProbe->spawnTemplate);
    // The bullet comes from a template file, so its root is marked as a prototype.
    EXPECT_TRUE(gunProbe->spawnTemplate.root->IsPrototype());
    EXPECT_FALSE(gun.FindChild("Muzzle")->OwnActive());
    // Children given by the placement are added to the template's own, so Extra sits beside
    // Muzzle.
    EXPECT_NE(gun.FindChild("Extra"), nullptr);
    EXPECT_EQ(hero.Get<Probe>()->numbers, (std::vector<int>{4, 5}));
    EXPECT_EQ(hero.Get<Probe>()->peer.Get(), gunProbe);
    EXPECT_EQ(roots[2]->Get<Probe>()->other.Get(), gun.FindChild("Muzzle"));
    EXPECT_EQ(roots[2]->Get<Probe>()->spawnTemplate.root.Get(), &hero) << "a live object can be a template";

    // The copy has to carry the values from bullet.json: speed 9 and the tag Shot. Quat takes w
    // first, so this rotation is the identity.
    SceneObject &shot = scene.Spawn(*gunProbe->spawnTemplate.root, {0, 0, 0}, Quat(1, 0, 0, 0));
    EXPECT_EQ(shot.Get<Probe>()->speed, 9.0f);
    EXPECT_EQ(shot.CompareTag("Shot"), true);
}

TEST_F(LoaderFixture, TemplateChecksCountWhereTheTemplateIsUsedAsItStands) {
    // The label "unset" is what the Probe's check refuses, as the message below shows. Loading the
    // file must not fail at once, since a placement may still replace the label.
    folder.Write("templates/hud.json", R"({"name": "Hud", "components": [{"class": "Probe", "label": "unset"}]})");
    Result<void> placed =
        Load(R"({"objects": [{"template": "hud", "overrides": {"": {"components": {"Probe": {"label": "set"}}}}}]})");
    EXPECT_TRUE(placed) << "the placement sets what the template lacks: " << placed.Fault().message;
    // Takes the first level out of the scene, so the next loads start without its objects.
    for (SceneObject *root : roots)
        scene.DestroyNow(*root);

    // spawnTemplate uses the hud without placing it, so no override can fill in the label and the
    // template is checked as written. The message chains the places passed on the way: level file,
    // object and field, then template file, object and field.
    Result<void> unset = Load(R"({"objects": [{"name": "Spawner", "components": [{"class": "Probe",
        "spawnTemplate": "hud"}]}]})");
    ASSERT_FALSE(unset);
    EXPECT_EQ(unset.Fault().message,
              "levels/1.json: Spawner > Probe.spawnTemplate: templates/hud.json: Hud > Probe.label: must be set by the "
              "placement");
    EXPECT_FALSE(Load(R"({"objects": [{"template": "hud"}]})")) << "placed without the override, the copy fails";
}

TEST_F(LoaderFixture, AnOverrideMayRenameAnObjectOfTheTemplate) {
    Result<void> loaded = Load(R"({"objects": [{"template": "gun", "overrides": {"Muzzle": {"name": "Barrel"}}}]})");
    ASSERT_TRUE(loaded) << loaded.Fault().message;
    // Children are found by their current name, so the old name must no longer match.
    EXPECT_NE(roots[0]->FindChild("Barrel"), nullptr);
    EXPECT_EQ(roots[0]->FindChild("Muzzle"), nullptr);
    EXPECT_FALSE(Load(R"({"objects": [{"template": "gun", "overrides": {"Muzzle": {"name": 3}}}]})"));
}

TEST_F(LoaderFixture, TemplateMayReferToItself) {
    Result<SceneObject *> splitter = content.Template("splitter", scene);
    ASSERT_TRUE(splitter) << splitter.Fault().message;
    // Both sides must be the same object: a template named while it is still loading resolves to
    // itself. Loading it afresh at each mention would never end.
    EXPECT_EQ((*splitter)->Get<Probe>()->spawnTemplate.root.Get(), *splitter);
}

// One level that must be refused. The text and message are std::string because several cases build
// them at run time.
struct BadLevel {
    const char *name;
    std::string text;
    std::string message;
};

TEST_F(LoaderFixture, BadLevelsAreRefusedWithOneClearMessageAndLeaveNothingBehind) {
    // A child that places its own template would need endless copies, so this is an error where
    // the splitter's reference to itself is not.
    folder.Write("templates/loop.json", R"({"name": "Loop", "children": [{"template": "loop"}]})");
    folder.Write("templates/broken.json", R"({"name": "Broken", "components": [{"class": "Probe", "speed": "x"}]})");
    folder.Write("templates/single.json", R"({"name": "Single", "components": [{"class": "SingleProbe"}]})");
    // The JSON part is 15 characters long, so the padding brings the file to 16777216 + 1 bytes,
    // one over the limit. Spaces keep it valid JSON, which leaves the size as its only fault.
    folder.Write("templates/big.json", "{\"name\": \"Big\"}" + std::string((16u << 20) + 1 - 15, ' '));
    // A directory with a template's file name does exist, so it must be told apart from a template
    // that is missing.
    std::filesystem::create_directories(folder.root / "templates" / "folder.json");
    // 31 levels below its root: placed two deep, its last object lies 34 deep.
    std::string tower = R"({"name": "Tower")";
    // The first loop opens 31 nested children and the second closes them. With its root the tower
    // is a chain of 32 objects, which the limit still allows; placed below two parents the chain
    // is 34 long.
    for (int i = 0; i < 31; ++i)
        tower += R"(, "children": [{"name": "t")";
    for (int i = 0; i < 31; ++i)
        tower += "}]";
    folder.Write("templates/tower.json", tower + "}");
    // Each template places the next one. chain17 names a chain18 that does not exist, but loading
    // stops at chain16, so that is never reported.
    for (int i = 0; i <= 17; ++i)
        folder.Write("templates/chain" + std::to_string(i) + ".json",
                     R"({"name": "Chain", "children": [{"template": "chain)" + std::to_string(i + 1) + R"("}]})");
    // Messages are compared in full, so a change of wording in the loader shows up here. Columns
    // count from 1: in the syntax error's second line, two spaces, a brace, the quoted key, a
    // colon and a space put the stray brace at 12. In "nesting past the limit" the text before the
    // run is 13 characters long and already opens 2 levels, so the 255th bracket of the run is the
    // first too deep, at column 13 + 255 = 268.
    const BadLevel cases[] = {
        {"syntax error", "{\"objects\": [\n  {\"name\": }\n]}",
         "levels/1.json: line 2, column 12: syntax error while parsing value - unexpected '}'; expected '[', '{', or a "
         "literal"},
        {"no objects", R"({"things": []})", "levels/1.json: unknown key \"things\""},
        {"unknown class", R"({"objects": [{"name": "Gate", "components": [{"class": "Door"}]}]})",
         "levels/1.json: Gate > Door: unknown class \"Door\""},
        {"unknown field", R"({"objects": [{"name": "Gate", "components": [{"class": "Probe", "sped": 1}]}]})",
         "levels/1.json: Gate > Probe.sped: unknown field"},
        {"wrong type", R"({"objects": [{"name": "Gate", "components": [{"class": "Probe", "speed": "two"}]}]})",
         "levels/1.json: Gate > Probe.speed: expected a number, got \"two\""},
        {"float overflow", R"({"objects": [{"name": "G", "components": [{"class": "Probe", "speed": 1e39}]}]})",
         "levels/1.json: G > Probe.speed: expected a number, got 1e+39"},
        {"int overflow", R"({"objects": [{"name": "G", "components": [{"class": "Probe", "numbers": [3000000000]}]}]})",
         "levels/1.json: G > Probe.numbers[0]: 3000000000 does not fit a 32-bit integer"},
        {"fraction for int", R"({"objects": [{"name": "G", "components": [{"class": "Probe", "numbers": [1.5]}]}]})",
         "levels/1.json: G > Probe.numbers[0]: expected an integer, got 1.5"},
        {"dangling reference", R"({"objects": [{"name": "G", "components": [{"class": "Probe", "other": "#nope"}]}]})",
         "levels/1.json: G > Probe.other: no object with id \"nope\" in this file"},
        {"missing child", R"({"objects": [{"id": "g", "template": "gun"}, {"name": "H", "components": [{"class":
         "Probe", "other": "#g/Barrel"}]}]})",
         "levels/1.json: H > Probe.other: \"g\" has no child \"Barrel\""},
        {"missing component", R"({"objects": [{"id": "g", "name": "G"}, {"name": "H", "components": [{"class":
         "Probe", "peer": "#g"}]}]})",
         "levels/1.json: H > Probe.peer: \"#g\" has no Probe"},
        {"missing template", R"({"objects": [{"name": "G", "template": "nothing"}]})",
         "levels/1.json: G.template: templates/nothing.json: no such template"},
        {"template cycle", R"({"objects": [{"name": "G", "template": "loop"}]})",
         "levels/1.json: G.template: templates/loop.json: Loop/Object.template: templates/loop.json: placed inside "
         "itself (loop -> loop)"},
        {"broken template", R"({"objects": [{"name": "G", "template": "broken"}]})",
         "levels/1.json: G.template: templates/broken.json: Broken > Probe.speed: expected a number, got \"x\""},
        {"duplicate id", R"({"objects": [{"id": "a"}, {"id": "a"}]})", "levels/1.json: a: the id \"a\" is used twice"},
        {"bad vector", R"({"objects": [{"name": "G", "position": [1, 2]}]})",
         "levels/1.json: G.position: expected an array of 3 numbers, got [1,2]"},
        {"unknown object key", R"({"objects": [{"name": "G", "colour": 1}]})", "levels/1.json: G.colour: unknown key"},
        {"deep nesting",
         [] {
             // The 80 nested objects make the text 2 + 2 * 80 + 1 = 163 brackets deep. That is
             // below the 256 allowed for JSON nesting, so it is the limit on objects that refuses
             // this level.
             std::string t = R"({"objects": [)";
             for (int i = 0; i < 80; ++i)
                 t += R"({"name": "n", "children": [)";
             t += "{}";
             for (int i = 0; i < 80; ++i)
                 t += "]}";
             return t + "]}";
         }(),
         [] {
             // The path names 33 objects: a chain of 32 is allowed, and the message names the
             // first object beyond it.
             std::string path = "n";
             for (int i = 0; i < 32; ++i)
                 path += "/n";
             return "levels/1.json: " + path + ": objects nested deeper than 32 (placed templates included)";
         }()},
        {"a template's objects count where it is placed", R"({"objects": [{"name": "a", "children": [{"name": "b",
         "children": [{"name": "c", "template": "tower"}]}]}]})",
         [] {
             // a, b, the tower's root and 30 of its children make 33, so the limit falls at the
             // same depth as without templates. After the template's file name the path starts
             // again at the template's own root.
             std::string path = "Tower";
             for (int i = 0; i < 30; ++i)
                 path += "/t";
             return "levels/1.json: a/b/c.template: templates/tower.json: " + path +
                    ": objects nested deeper than 32 (placed templates included)";
         }()},
        {"templates placing templates too many deep", R"({"objects": [{"name": "G", "template": "chain0"}]})",
         [] {
             // chain0 to chain15 are 16 templates loading one inside the other, and chain16 would
             // be the 17th. Each adds its file and the place inside it to the message. The placing
             // child shows as Object because it is given no name.
             std::string message = "levels/1.json: G.template: ";
             for (int i = 0; i < 16; ++i)
                 message += "templates/chain" + std::to_string(i) + ".json: Chain/Object.template: ";
             return message + "templates/chain16.json: templates load one another more than 16 deep";
         }()},
        {"override of a missing child", R"({"objects": [{"name": "G", "template": "gun", "overrides": {"X": {}}}]})",
         "levels/1.json: G.overrides: no child \"X\" in the template"},
        // Nesting is refused before anything recurses over it, with the place of the first bracket too deep.
        {"nesting past the limit", R"({"objects": [)" + std::string(300, '[') + std::string(300, ']') + "]}",
         "levels/1.json: line 1, column 268: arrays and objects nested deeper than 256"},
        // Numbers that fit a float but not the game.
        {"speed above its range", R"({"objects": [{"name": "G", "components": [{"class": "Probe", "speed": 1e30}]}]})",
         "levels/1.json: G > Probe.speed: must be between 0 and 1000, got 1e+30"},
        {"negative speed", R"({"objects": [{"name": "G", "components": [{"class": "Probe", "speed": -1}]}]})",
         "levels/1.json: G > Probe.speed: must be between 0 and 1000, got -1"},
        {"array element out of range",
         R"({"objects": [{"name": "G", "components": [{"class": "Probe", "numbers": [1, 2000000]}]}]})",
         "levels/1.json: G > Probe.numbers[1]: must be between -1e+06 and 1e+06, got 2000000"},
        {"huge scale", R"({"objects": [{"name": "G", "scale": 1e38}]})",
         "levels/1.json: G.scale: must be between -1000 and 1000, got 1e+38"},
        {"far position", R"({"objects": [{"name": "G", "position": [0, 0, -100001]}]})",
         "levels/1.json: G.position: must be between -100000 and 100000, got [0,0,-100001]"},
        {"rotation of many turns", R"({"objects": [{"name": "G", "rotation": [0, 1e9, 0]}]})",
         "levels/1.json: G.rotation: must be between -3600 and 3600 degrees, got [0,1000000000.0,0]"},
        {"huge scale in an override", R"({"objects": [{"name": "G", "template": "gun", "overrides": {"Muzzle":
         {"scale": [1, 1, 3e38]}}}]})",
         "levels/1.json: G/Muzzle.scale: must be between -1000 and 1000, got [1,1,3e+38]"},
        // One of a kind per object.
        {"two of one kind", R"({"objects": [{"name": "G", "components": [{"class": "SingleProbe"},
         {"class": "SingleProbe"}]}]})",
         "levels/1.json: G > SingleProbe: an object holds at most one SingleProbe, and this one already has one"},
        {"a derived kind beside its base", R"({"objects": [{"name": "G", "components": [{"class": "SingleProbe"},
         {"class": "Probe"}, {"class": "DerivedSingleProbe"}]}]})",
         "levels/1.json: G > DerivedSingleProbe: an object holds at most one SingleProbe, and this one already has a "
         "SingleProbe"},
        {"a placement adding a second", R"({"objects": [{"name": "G", "template": "single",
         "components": [{"class": "SingleProbe"}]}]})",
         "levels/1.json: G > SingleProbe: an object holds at most one SingleProbe, and this one already has one"},
        // Long texts are quoted cut short, wherever the message quotes them.
        {"long unknown key", R"({"objects": [], ")" + std::string(1 << 20, 'k') + R"(": 1})",
         "levels/1.json: unknown key \"" + std::string(36, 'k') + "..."},
        {"long class name",
         R"({"objects": [{"name": "G", "components": [{"class": ")" + std::string(1 << 20, 'C') + R"("}]}]})",
         "levels/1.json: G > " + std::string(37, 'C') + "...: unknown class \"" + std::string(36, 'C') + "..."},
        {"long name and reference",
         R"({"objects": [{"name": ")" + std::string(1 << 20, 'n') +
             R"(", "components": [{"class": "Probe", "other": "#)" + std::string(1 << 20, 'r') + R"("}]}]})",
         "levels/1.json: " + std::string(37, 'n') + "... > Probe.other: no object with id \"" + std::string(36, 'r') +
             "..." + " in this file"},
        {"long string in a number field",
         R"({"objects": [{"name": "G", "components": [{"class": "Probe", "speed": ")" + std::string(1 << 20, 's') +
             R"("}]}]})",
         "levels/1.json: G > Probe.speed: expected a number, got \"" + std::string(36, 's') + "..."},
        // A template that cannot be read is not "no such template".
        {"template too large", R"({"objects": [{"name": "G", "template": "big"}]})",
         "levels/1.json: G.template: templates/big.json: too large (16777217 bytes; at most 16 MB)"},
        {"template that is a folder", R"({"objects": [{"name": "G", "template": "folder"}]})",
         "levels/1.json: G.template: templates/folder.json: not a regular file"},
    };
    // The cases share one scene, so anything a failed load left behind would also show in the
    // cases after it. Long texts appear in the expected messages as 40 characters: a quote mark,
    // 36 characters and three dots, or 37 characters and three dots for a bare name.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Result<void> loaded = Load(c.text);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.Fault().message, c.message);
        std::vector<SceneObject *> live;
        // Asks the scene itself, because roots alone would not show objects that a failed load had
        // created and left there.
        scene.Roots(live);
        EXPECT_TRUE(live.empty()) << "nothing of a failed level stays in the scene";
    }
}

TEST_F(LoaderFixture, EngineLoadsTheRequestedLevelAtTheNextFrameAndReportsFaults) {
    folder.Write("levels/1.json", R"({"objects": [{"name": "A", "components": [{"class": "Probe"}]}]})");
    folder.Write("levels/2.json", R"({"objects": [{"name": "B", "components": [{"class": "Nope"}]}]})");
    // The request is only noted, and the scene has to stay as it is until the next frame. Unlike
    // Load, this way reads levels/1.json from the folder.
    engine.RequestLevel(1);
    EXPECT_EQ(scene.FindSingle<Probe>(), nullptr);
    engine.RunFrame(1.0f / 60.0f);
    ASSERT_NE(scene.FindSingle<Probe>(), nullptr);
    EXPECT_EQ(engine.LevelIndex(), 1);
    engine.RequestLevel(2);
    // The failure is read from the engine after the frame: it keeps the fault and asks to quit.
    engine.RunFrame(1.0f / 60.0f);
    ASSERT_NE(engine.LoadFault(), nullptr);
    EXPECT_EQ(engine.LoadFault()->message, "levels/2.json: B > Nope: unknown class \"Nope\"");
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(LoaderFixture, ContentPathsCannotLeaveTheFolder) {
    // The paths cover a step above the root, an absolute path, an empty path and an empty part
    // between slashes. "a/../../b" goes one step down and two up, so it ends above the root
    // although it does not start with dots.
    for (const char *path : {"../etc/passwd", "/etc/passwd", "a/../../b", "", "a//b"})
        EXPECT_FALSE(content.ReadFile(path)) << path;
    // A plain path still has to work, so the refusals above cannot come from a reader that refuses
    // everything. SetUp wrote this file.
    EXPECT_TRUE(content.ReadFile("materials.json"));
}

} // namespace
