// The money total: loaded, shown by every active Money, and stored again once another part changed it.

#include "MetaFixture.h"

namespace metatest {
namespace {

class MoneyTest : public MetaTest {};

TEST_F(MoneyTest, TheFirstLaunchStartsAtZeroAndStoresIt) {
    LoadLevel(1);
    EXPECT_EQ(Text("Shop/Total"), "0");
    EXPECT_TRUE(store->HasKey("Money"));
    EXPECT_EQ(StoredMoney(), 0);
}

TEST_F(MoneyTest, EveryActiveMoneyShowsAndStoresTheChangedTotal) {
    store->SetInt("Money", 250);
    LoadLevel(1);
    EXPECT_EQ(Text("Shop/Total"), "250");
    EXPECT_EQ(Text("Results/Total"), "250");

    // A purchase and a run's payment in the same level: the frame step stores the combined total.
    TapUi("Shop/DamageButton");
    Play();
    GameOverMenu::_money = 40;
    PlayerDies();
    RunFrames(1);
    EXPECT_EQ(Text("Results/Total"), "190");
    EXPECT_EQ(StoredMoney(), 190);
    ReopenStore();
    EXPECT_EQ(StoredMoney(), 190);
}

TEST_F(MoneyTest, AChangeNoActiveMoneyStoredIsReplacedByTheStoredTotalAtTheNextLoad) {
    store->SetInt("Money", 30);
    LoadLevel(0);
    // The start level holds no Money to store this.
    Money::_money = 999;
    Money::_refreshMoney = true;
    RunFrames(1);
    EXPECT_EQ(Text("Shop/Total"), "30");
    EXPECT_EQ(StoredMoney(), 30);
    EXPECT_FALSE(Money::_refreshMoney);
}

} // namespace
} // namespace metatest
