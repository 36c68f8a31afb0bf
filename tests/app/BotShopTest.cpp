// The bot in the shop of the meta arena (prices 100, 150, 200, ...): it spends by its plan through taps, and a
// restart of the same level opens the shop to it again.

#include "app/Bot.h"
#include "app/EngineInput.h"
#include "meta/MetaFixture.h"

#include <functional>
#include <memory>

namespace {

class BotShopTest : public metatest::MetaTest {
protected:
    // Frames with the bot acting before each, as the program runs them, until `done` holds (at most `limit`).
    bool PlayUntil(const std::function<bool()> &done, int limit = 1200) {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            bot->Act();
            engine->RunFrame(kFrame);
        }
        return done();
    }
    void StartBot() {
        input = std::make_unique<EngineInput>(*ui, [](const InputEvent &) {});
        bot = std::make_unique<Bot>(*engine, *ui, *input);
    }
    bool ShopOpen() { return Shown("Shop"); }

    std::unique_ptr<EngineInput> input;
    std::unique_ptr<Bot> bot;
};

TEST_F(BotShopTest, SpendsByItsPlanThenPlaysAndShopsAgainAfterARestart) {
    store->SetInt("Money", 450);
    Launch();
    StartBot();
    ASSERT_TRUE(ShopOpen());
    ASSERT_TRUE(PlayUntil([&] { return !ShopOpen(); })) << "the bot never pressed play";
    // Damage twice (100 + 150), then health once (100); the third damage (200) is more than the 100 left, so the
    // money is kept rather than spent on fire rate.
    EXPECT_EQ(store->GetInt("DamageLvl"), 3);
    EXPECT_EQ(store->GetInt("HealthLvl"), 2);
    EXPECT_EQ(store->GetInt("AttackSpeedLvl"), 1);
    EXPECT_EQ(StoredMoney(), 100);

    GameOverMenu::_money += 100;
    PlayerDies();
    ASSERT_TRUE(PlayUntil([&] { return engine->LevelLoadCount() > 2; })) << "the bot never pressed restart";
    EXPECT_EQ(engine->LevelIndex(), 1) << "a loss restarts the same level";
    ASSERT_TRUE(PlayUntil([&] { return !ShopOpen(); }));
    EXPECT_EQ(store->GetInt("DamageLvl"), 4) << "the restarted level's shop sold the third damage (200)";
    EXPECT_EQ(StoredMoney(), 0);
}

} // namespace
