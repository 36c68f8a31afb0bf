// The "cannot save" notice: shown while the store's commits fail, hidden again once progress reaches the file.

#include "meta/SaveFailedNotice.h"

#include "platform/core/SceneObject.h"
#include "support/GameFixture.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class SaveFailedNoticeTest : public GameFixture {
protected:
    void SetUp() override {
        // The game's own notice, on a canvas of its own.
        fs::create_directories(fs::path(ContentFolder()) / "templates" / "ui");
        fs::copy_file(GAME_CONTENT_DIR "/templates/ui/SaveNotice.json",
                      fs::path(ContentFolder()) / "templates" / "ui" / "SaveNotice.json");
        WriteContent("levels/1.json", R"({"objects": [{"name": "Canvas",
            "components": [{"class": "UiCanvas", "referenceResolution": [1080, 1920], "match": "height"}],
            "children": [{"name": "SaveNotice", "template": "ui/SaveNotice"}]}]})");
    }

    bool NoticeShown() {
        platform::SceneObject *notice = scene().FindByName("Canvas")->FindChild("SaveNotice/Notice");
        EXPECT_NE(notice, nullptr);
        return notice && notice->ActiveInHierarchy();
    }

    // The save file goes, and a folder takes its place, so no commit can write it again until the folder goes.
    void BlockTheSaveFile() const {
        fs::remove(StorePath());
        fs::remove(StorePath() + "-wal");
        fs::create_directory(StorePath());
    }
};

TEST_F(SaveFailedNoticeTest, ShowsWhileCommitsFailAndHidesOnceProgressIsSaved) {
    LoadLevel(1);
    store->SetInt("Money", 1);
    RunFrames(2);
    EXPECT_FALSE(NoticeShown());

    BlockTheSaveFile();
    store->SetInt("Money", 2);
    RunFrames(2);
    EXPECT_TRUE(store->CommitFailing());
    EXPECT_TRUE(NoticeShown());
    // A frame with nothing new to write still has the old changes to save: the notice stays.
    RunFrames(30);
    EXPECT_TRUE(NoticeShown());

    fs::remove(StorePath());
    RunFrames(2);
    EXPECT_FALSE(store->CommitFailing());
    EXPECT_FALSE(NoticeShown());
    ReopenStore();
    EXPECT_EQ(store->GetInt("Money"), 2);
}

TEST_F(SaveFailedNoticeTest, NeedsANoticeOtherThanItself) {
    WriteContent("levels/2.json", R"({"objects": [{"name": "Watcher", "components": [
        {"class": "SaveFailedNotice", "notice": "#self"}], "id": "self"}]})");
    engine->RequestLevel(2);
    engine->RunFrame(kFrame);
    ASSERT_NE(engine->LoadFault(), nullptr);
    EXPECT_NE(engine->LoadFault()->message.find("SaveFailedNotice.notice: must be another object"), std::string::npos)
        << engine->LoadFault()->message;
}

} // namespace
