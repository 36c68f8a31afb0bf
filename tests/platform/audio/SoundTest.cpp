/*
 * Checks sounds from two sides: the component that plays a clip from a scene object, and the JSON
 * library that fills the audio with clips. In the scene tests a template object is spawned, its
 * copy plays through the engine's audio, and the recorded plays are counted. In the library tests
 * JSON text is parsed into descriptions, which reach the audio only if the whole file is valid.
 * Errors must name the file, the sound and the field.
 */
#include "platform/audio/SilentAudio.h"
#include "platform/audio/SoundLibrary.h"
#include "platform/audio/SoundSource.h"
#include "platform/core/Engine.h"
#include "support/CaseName.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class SoundFixture : public ::testing::Test {
protected:
    Engine engine;
    SilentAudio audio;
    // Refers into engine, so engine has to be declared above it.
    Scene &scene = engine.GetScene();

    void SetUp() override {
        audio.AddClip("shot", SoundDesc{});
        engine.SetAudio(&audio);
    }
    // Builds the object that tests spawn copies from. The clip name matches the one added in
    // SetUp, and the volume of 0.4 differs from full so a copied value can be told from a fixed
    // one.
    SceneObject &SoundTemplate(bool playOnSpawn) {
        SceneObject &prototype = scene.CreateObject("ShotSound", nullptr, true);
        SoundSource &sound = *prototype.Add<SoundSource>();
        sound.clip = "shot";
        sound.volume = 0.4f;
        sound.playOnSpawn = playOnSpawn;
        return prototype;
    }
};

TEST_F(SoundFixture, ASpawnedSoundPlaysOnceWhenItFirstStartsActing) {
    SceneObject &prototype = SoundTemplate(true);
    EXPECT_TRUE(audio.Plays().empty()); // the template itself never plays
    SceneObject &copy = scene.Spawn(prototype, Vec3(0), Quat(1, 0, 0, 0));
    // The play is already recorded when Spawn returns, with no frame run in between.
    ASSERT_EQ(audio.Plays().size(), 1u);
    EXPECT_EQ(audio.Plays()[0].clip, "shot");
    EXPECT_FLOAT_EQ(audio.Plays()[0].volume, 0.4f);
    // Shown again later: no second spawn sound.
    copy.SetOwnActive(false);
    copy.SetOwnActive(true);
    // A frame is run before counting, so a repeat play put off until the next update would be
    // caught as well.
    engine.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(audio.Plays().size(), 1u);
    // The once-only rule covers the spawn sound alone; an explicit Play adds another each time it
    // is called here.
    copy.Get<SoundSource>()->Play();
    EXPECT_EQ(audio.Plays().size(), 2u);
    // Each copy plays its own.
    scene.Spawn(prototype, Vec3(0), Quat(1, 0, 0, 0));
    EXPECT_EQ(audio.Plays().size(), 3u);
}

TEST_F(SoundFixture, PlaysOnlyOnDemandWithoutPlayOnSpawnAndNothingWithoutAudio) {
    SceneObject &copy = scene.Spawn(SoundTemplate(false), Vec3(0), Quat(1, 0, 0, 0));
    EXPECT_TRUE(audio.Plays().empty());
    // With no audio set, both the explicit Play and the spawn sound must do nothing rather than
    // fail. The record is still readable because the fixture owns the audio object.
    engine.SetAudio(nullptr);
    copy.Get<SoundSource>()->Play();
    scene.Spawn(SoundTemplate(true), Vec3(0), Quat(1, 0, 0, 0));
    EXPECT_TRUE(audio.Plays().empty());
}

TEST_F(SoundFixture, ContentCheckRefusesAMissingClipOrAVolumeOutOfRange) {
    SoundSource &sound = *SoundTemplate(true).Get<SoundSource>();
    EXPECT_TRUE(sound.CheckContent());
    sound.volume = 1.5f;
    EXPECT_EQ(sound.CheckContent().Fault().message, "volume: must be between 0 and 1");
    // The volume goes back in range before the clip is emptied, so the message can only be about
    // the clip.
    sound.volume = 1.0f;
    sound.clip.clear();
    EXPECT_EQ(sound.CheckContent().Fault().message, "clip: must name a sound");
}

// The error field holds the start of the expected message, not necessarily all of it, so a case
// can stop before a long list of known fields.
struct LibraryCase {
    const char *name;
    const char *json;
    const char *error;
};

// Columns count from 1: in the syntax case, column 19 is the closing brace standing where a value
// should be. The out-of-range case puts a valid sound beside the bad one to show that the message
// names the right entry.
const LibraryCase kLibraryErrors[] = {
    {"syntax", R"({"shot": {"wave": })", "sounds.json: line 1, column 19: syntax error"},
    {"not an object", R"([1, 2])", "sounds.json: expected an object of sounds by name"},
    {"entry not an object", R"({"shot": 3})", "sounds.json: shot: expected an object of sound fields"},
    {"unknown field", R"({"shot": {"startHz": 880}})", "sounds.json: shot.startHz: unknown field (known: wave, sweep"},
    {"number as text", R"({"shot": {"duration": "short"}})", "sounds.json: shot.duration: expected a number"},
    {"unknown wave", R"({"shot": {"wave": "pulse"}})",
     "sounds.json: shot.wave: expected one of sine, square, triangle, saw, noise, got \"pulse\""},
    {"fractional steps", R"({"shot": {"arpeggioSteps": 2.5}})", "sounds.json: shot.arpeggioSteps: expected a whole"},
    {"out of range", R"({"ok": {}, "hit": {"duration": 12}})",
     "sounds.json: hit.duration: must be between 0 and 10 s, got 12"},
    {"negative interval", R"({"gem": {"minInterval": -0.1}})",
     "sounds.json: gem.minInterval: must be between 0 and 10 s, got -0.1"},
};

class SoundLibraryErrors : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(SoundLibraryErrors, NameTheSoundAndTheField) {
    auto parsed = ParseSoundLibrary("sounds.json", GetParam().json);
    ASSERT_FALSE(parsed);
    // rfind with position 0 can match only at the very start, so a result of 0 means the message
    // begins with the expected text.
    EXPECT_EQ(parsed.Fault().message.rfind(GetParam().error, 0), 0u) << parsed.Fault().message;
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundLibraryErrors, ::testing::ValuesIn(kLibraryErrors), uitest::CaseName());

TEST(SoundLibrary, LoadsEverySoundOrNone) {
    uitest::TempContent files;
    ContentLibrary content(files.Folder());
    SilentAudio audio;
    // Nothing has been written yet, so the load must fail and name the file. The same content
    // object then has to find the file once it exists.
    EXPECT_NE(LoadSoundLibrary(content, audio).Fault().message.find("sounds.json"), std::string::npos);

    files.Write("sounds.json", R"({
        "shot": {"wave": "square", "startFrequency": 880, "endFrequency": 440, "sweep": "linear", "duration": 0.1},
        "coin": {"wave": "triangle", "arpeggioSteps": 3, "arpeggioSemitones": 4, "volume": 0.3}
    })");
    ASSERT_TRUE(LoadSoundLibrary(content, audio));
    EXPECT_TRUE(audio.HasClip("shot"));
    EXPECT_TRUE(audio.HasClip("coin"));
    auto parsed = ParseSoundLibrary("sounds.json", R"({"shot": {"wave": "square", "startFrequency": 880,
        "endFrequency": 440, "sweep": "linear", "duration": 0.1, "arpeggioSteps": 3}})");
    ASSERT_TRUE(parsed);
    const SoundDesc &shot = parsed.Value().effects[0].second;
    EXPECT_EQ(shot.wave, Wave::Square);
    EXPECT_EQ(shot.sweep, Sweep::Linear);
    EXPECT_EQ(shot.startFrequency, 880.0f);
    EXPECT_EQ(shot.endFrequency, 440.0f);
    EXPECT_FLOAT_EQ(shot.duration, 0.1f);
    EXPECT_EQ(shot.arpeggioSteps, 3);
    EXPECT_EQ(shot.attack, SoundDesc{}.attack); // missing keys keep the defaults

    SilentAudio fresh;
    files.Write("sounds.json", R"({"good": {}, "bad": {"volume": 2}})");
    EXPECT_FALSE(LoadSoundLibrary(content, fresh));
    // The entry is valid by itself, yet it must not be added: one bad volume refuses the whole
    // file, and the audio is left as it was.
    EXPECT_FALSE(fresh.HasClip("good"));
}

} // namespace
