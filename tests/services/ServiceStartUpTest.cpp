// Service start-up in a level: the analytics client started by GA_M, and the social client's three start-up
// outcomes and its screens pausing the game, as FacebookManager_SDK handles them.

#include "meta/GameOverMenu.h"
#include "platform/core/SceneObject.h"
#include "platform/services/LocalServices.h"
#include "platform/services/Services.h"
#include "platform/ui/UiRect.h"
#include "services/FacebookManager_SDK.h"
#include "services/GA_M.h"
#include "support/GameFixture.h"

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr char kFailureLine[] = "Failed to Initialize the Facebook SDK";
constexpr double kSlowSeconds = platform::LocalSocial::kDefaultSlowSeconds;

class ServiceStartUpTest : public GameFixture {
protected:
    void SetUp() override {
        UseContentFrom(GAME_TEST_DATA "/meta");
        // Level 4: the meta arena (its shop pauses the game at load) with both service behaviours.
        WriteContent("levels/4.json", R"({"objects": [
            {"id": "arena", "name": "Arena", "template": "meta/Arena"},
            {"name": "Services", "components": [{"class": "GA_M"}, {"class": "FacebookManager_SDK"}]}]})");
        // Level 5: the social service alone, as a later level holding its own.
        WriteContent("levels/5.json",
                     R"({"objects": [{"name": "Social", "components": [{"class": "FacebookManager_SDK"}]}]})");
    }
    void TearDown() override {
        // The hide callback's memory of a covered game is app-wide: leave the game uncovered.
        if (services)
            services->Social().ShowScreens(false);
        services.reset();
    }

    // The clients as the app sets them up: the outbox beside the save file, the social client in this mode.
    void UseServices(platform::SocialMode mode) {
        services.reset();
        services = std::make_unique<platform::LocalServices>(*engine, StorePath(), mode);
        social = &services->Social();
    }
    void Play() {
        platform::SceneObject *button = scene().FindByName("Arena")->FindChild("Canvas/Shop/PlayButton");
        Tap(button->Get<platform::UiRect>()->ScreenRect().Center());
    }

    std::unique_ptr<platform::LocalServices> services;
    platform::LocalSocial *social = nullptr;
};

TEST_F(ServiceStartUpTest, AnalyticsStartsInTheOutboxAndItsObjectOutlivesLevelLoads) {
    UseServices(platform::SocialMode::Ok);
    const std::string outbox = services->Analytics().Path();
    LoadLevel(4);
    EXPECT_EQ(services->Analytics().WrittenCount(), 1);
    std::ifstream in(outbox);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_NE(line.find(R"("event":"initialize")"), std::string::npos) << line;

    LoadLevel(5);
    EXPECT_NE(scene().FindSingle<GA_M>(), nullptr) << "kept for the rest of the app's life";
}

TEST_F(ServiceStartUpTest, StartUpThatSucceedsOrFailsAtOnce) {
    struct Case {
        const char *name;
        platform::SocialMode mode;
        bool initialized;
        int activations;
        int failureLines;
    };
    const Case kCases[] = {
        {"ok", platform::SocialMode::Ok, true, 1, 0},
        {"fail", platform::SocialMode::Fail, false, 0, 1},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        UseServices(c.mode);
        log.Clear();
        LoadLevel(5);
        EXPECT_EQ(social->IsInitialized(), c.initialized);
        EXPECT_EQ(social->ActivationCount(), c.activations);
        EXPECT_EQ(log.Count(kFailureLine), c.failureLines);
        // The game runs on either way.
        RunFrames(5);
        EXPECT_EQ(engine->LoadFault(), nullptr);
    }
}

TEST_F(ServiceStartUpTest, ASlowStartUpCompletesInRealTimeWhileTheShopPausesTheGame) {
    UseServices(platform::SocialMode::Slow);
    LoadLevel(4);
    ASSERT_EQ(engine->TimeScale(), 0.0f);
    RunSeconds(static_cast<float>(kSlowSeconds) - 0.1f);
    EXPECT_FALSE(social->IsInitialized());
    EXPECT_EQ(social->ActivationCount(), 0);
    RunSeconds(0.2f);
    EXPECT_TRUE(social->IsInitialized());
    EXPECT_EQ(social->ActivationCount(), 1);
    EXPECT_FALSE(log.Contains(kFailureLine));
}

TEST_F(ServiceStartUpTest, OnceStartedALaterLevelOnlyReportsAnActivation) {
    UseServices(platform::SocialMode::Ok);
    LoadLevel(5);
    LoadLevel(5);
    LoadLevel(4);
    EXPECT_EQ(social->InitializeCount(), 1);
    EXPECT_EQ(social->ActivationCount(), 3);
}

TEST_F(ServiceStartUpTest, WithoutTheAppsClientsNothingHappens) {
    UseServices(platform::SocialMode::Ok);
    services.reset();
    social = nullptr;
    LoadLevel(4);
    RunFrames(3);
    EXPECT_FALSE(platform::Services::Social().IsInitialized());
    EXPECT_FALSE(log.Contains(kFailureLine));
    EXPECT_NE(scene().FindSingle<GA_M>(), nullptr);
}

// The service's screens pause the game while they cover it; uncovering restores the time scale they found, so a
// paused shop stays paused and play resumes.
TEST_F(ServiceStartUpTest, TheServiceScreensPauseTheGameAndGiveBackTheTimeScaleTheyFound) {
    UseServices(platform::SocialMode::Ok);
    LoadLevel(4);
    ASSERT_EQ(engine->TimeScale(), 0.0f) << "the shop is open";
    EXPECT_TRUE(social->ShowScreens(true));
    EXPECT_EQ(engine->TimeScale(), 0.0f);
    EXPECT_TRUE(social->ShowScreens(false));
    EXPECT_EQ(engine->TimeScale(), 0.0f) << "the shop still pauses the game";

    Play();
    ASSERT_EQ(engine->TimeScale(), 1.0f);
    social->ShowScreens(true);
    EXPECT_EQ(engine->TimeScale(), 0.0f);
    EXPECT_FALSE(social->ShowScreens(true)) << "already covering";
    social->ShowScreens(false);
    EXPECT_EQ(engine->TimeScale(), 1.0f);
    EXPECT_FALSE(social->ShowScreens(false)) << "already uncovered: nothing to restore";
    EXPECT_EQ(engine->TimeScale(), 1.0f);
}

TEST_F(ServiceStartUpTest, AServiceThatFailedToStartHasNoScreens) {
    UseServices(platform::SocialMode::Fail);
    LoadLevel(4);
    Play();
    EXPECT_FALSE(social->ShowScreens(true));
    EXPECT_EQ(engine->TimeScale(), 1.0f);
}

TEST(SocialModeTest, TheAppsModeNamesParse) {
    EXPECT_EQ(platform::LocalSocial::ParseMode("ok").Value(), platform::SocialMode::Ok);
    EXPECT_EQ(platform::LocalSocial::ParseMode("fail").Value(), platform::SocialMode::Fail);
    EXPECT_EQ(platform::LocalSocial::ParseMode("slow").Value(), platform::SocialMode::Slow);
    const auto bad = platform::LocalSocial::ParseMode("maybe");
    ASSERT_FALSE(bad.Ok());
    EXPECT_NE(bad.Fault().message.find("expected ok, fail or slow"), std::string::npos);
}

} // namespace
