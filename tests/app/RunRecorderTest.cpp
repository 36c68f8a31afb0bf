// The run record of a level in the meta arena: its tally as the results panel showed and paid it, its frames and
// timings, and the report and timeline made of it.

#include "app/RunRecorder.h"

#include "meta/MetaFixture.h"

#include <fstream>
#include <string>

namespace {

// Plays levels frame by frame with a recorder looking at each finished frame, then compares its
// records with what the results panel showed. A test launches first, starts recording on that
// engine, and only then runs frames. A run gets its closed record either from the load of the next
// level or from Finish. Each frame is reported as the same 0.25 ms, so median and 95th percentile
// must come out at exactly that value whatever the real speed.
constexpr double kFrameMilliseconds = 0.25;

class RunRecorderTest : public metatest::MetaTest {
protected:
    // Frames as the program runs them: the recorder looks after each.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            engine->RunFrame(kFrame);
            recorder->AfterFrame(kFrameMilliseconds);
        }
    }
    // Dereferences the engine, so Launch has to come first.
    void StartRecording(bool timeline = false) { recorder = std::make_unique<RunRecorder>(*engine, 0.0f, timeline); }
    void TapPlay() {
        const platform::Vec2 at = Ui("Shop/PlayButton").Get<platform::UiRect>()->ScreenRect().Center();
        Press(at);
        Release(at);
        Frames(1);
    }

    // Null until StartRecording; Frames and TapPlay use it unchecked.
    std::unique_ptr<RunRecorder> recorder;
};

TEST_F(RunRecorderTest, KillsAndMoneyAreThoseThePanelShowedAndPaidNotTheTallyAfterTheLoss) {
    Launch();
    StartRecording();
    Frames(1);
    TapPlay();
    Frames(10);
    GameOverMenu::_kills += 7;
    GameOverMenu::_money += 9;
    Frames(1);
    PlayerDies();
    Frames(1);
    // Frames so far: 1, 1 in TapPlay, 10, 1 and 1, so the loss is at frame 14.
    const std::int64_t lossFrame = recorder->Frames();
    // Enemies left standing after a loss still die to what is in flight; the results are already shown.
    GameOverMenu::_kills += 5;
    GameOverMenu::_money += 5;
    Frames(metatest::kLoseFrames + 5);
    ASSERT_TRUE(Shown("Results/LoseMenu"));
    ASSERT_EQ(Text("Results/LoseMenu/Kills"), "7");
    // The live tally is now 7 + 5 = 12 while the panel still says 7, so a recorder reading the
    // tally at the end would be caught.
    ASSERT_EQ(GameOverMenu::_kills, 12);
    // Taken before the reload, because the frame that loads the next level must not count towards
    // the old run.
    const std::int64_t runFrames = recorder->Frames();
    engine->RequestLevel(1);
    Frames(1);

    ASSERT_EQ(recorder->Runs().size(), 1u);
    const RunRecord &run = recorder->Runs()[0];
    EXPECT_EQ(run.result, "lose");
    EXPECT_EQ(run.kills, 7);
    EXPECT_EQ(run.runMoney, 9);
    EXPECT_EQ(run.storedMoneyAfter, 9) << "what was paid";
    EXPECT_EQ(run.endedAtFrame, lossFrame);
    EXPECT_EQ(run.frames, runFrames) << "every frame since the recorder's first belongs to the level's run";
    EXPECT_DOUBLE_EQ(run.simMsMedian, kFrameMilliseconds);
    EXPECT_GT(run.wallSeconds, 0.0);
    ASSERT_NE(recorder->Current(), nullptr) << "the reload starts the next run";
    EXPECT_EQ(recorder->Current()->kills, 0);
}

TEST_F(RunRecorderTest, AnUnfinishedRunEndsAtItsLastFrameAndTheReportCarriesEveryField) {
    Launch();
    StartRecording();
    Frames(1);
    TapPlay();
    Frames(20);
    GameOverMenu::_kills += 3;
    Frames(1);
    recorder->Finish(true);
    ASSERT_EQ(recorder->Runs().size(), 1u);
    const RunRecord &run = recorder->Runs()[0];
    EXPECT_EQ(run.result, "unfinished");
    EXPECT_EQ(run.kills, 3) << "no results: the tally as it stood";
    // 1 + 1 + 20 + 1 frames; with no results shown, the end is simply the last frame.
    EXPECT_EQ(run.endedAtFrame, 23);
    EXPECT_EQ(run.frames, 23);

    const std::string report = recorder->ReportJson(5, "v1.2-3-gabc", "00ff00ff00ff00ff");
    // Fragments are matched instead of the whole text because wall time differs between runs. The
    // last one starts at the bracket closing the runs, so it checks the totals.
    for (const char *field :
         {"{\"seed\":5, \"version\":\"v1.2-3-gabc\", \"content_hash\":\"00ff00ff00ff00ff\", \"runs\":[{\"level\":1, ",
          "\"kills\":3, ", "\"frames\":23, \"ended_at_frame\":23, \"wall_seconds\":", "\"sim_ms_median\":0.2500, ",
          "], \"frames\":23, \"sim_ms_median\":0.2500, \"sim_ms_p95\":0.2500, \"peak_enemies\":"})
        EXPECT_NE(report.find(field), std::string::npos) << field << " not in " << report;
}

TEST_F(RunRecorderTest, TimelineIsAPngAndAnUnwritablePathIsAnError) {
    Launch();
    StartRecording(true);
    TapPlay();
    Frames(120);
    PlayerDies();
    Frames(2);
    recorder->Finish(true);
    const std::string path = ContentFolder() + "/timeline.png";
    ASSERT_TRUE(recorder->WriteTimeline(path));
    std::ifstream png(path, std::ios::binary);
    char signature[8] = {};
    png.read(signature, sizeof signature);
    // A PNG begins with a non-text byte followed by these three letters, so the comparison skips
    // the first byte.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");

    const platform::Result<void> refused = recorder->WriteTimeline(ContentFolder() + "/no/such/folder/t.png");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.Fault().message.find("no/such/folder/t.png"), std::string::npos) << refused.Fault().message;
}

} // namespace
