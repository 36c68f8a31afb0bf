// The lifecycle every enemy kind shares: chase, reach, attack cooldown, pushback, damage flash, the pause, a lost
// and a won run, and the death of the ordinary kinds.

#include "EnemyFixture.h"
#include "enemies/Boss.h"
#include "enemies/DashEnemy.h"
#include "enemies/FastEnemy.h"
#include "enemies/SpikyEnemy.h"
#include "enemies/SplitEnemy.h"
#include "platform/animation/AnimationController.h"

#include <climits>

namespace {

using platform::Vec3;

constexpr float kDamage = 2.0f;    // every template's damage
constexpr float kMoveStep = 0.05f; // moveSpeed 3 over one 1/60 s frame

// The function pointer stands in for a virtual call: a test holds an Enemy reference, and hit
// forwards to TakeDamage of the row's concrete type. The reach is the greatest distance from the
// player at which the kind attacks, and bodyDepth is handed to BodyOf to find the renderer that
// flashes.
struct Kind {
    const char *name;
    const char *templ;
    const char *className;
    float reach;
    int bodyDepth;
    void (*hit)(Enemy &, float);
};

// The static_cast is unchecked, so T must be the class the row's className spawns; a mismatched
// row would be undefined behaviour, not a failed expectation.
template <typename T> void HitAs(Enemy &enemy, float damage) {
    static_cast<T &>(enemy).TakeDamage(damage);
}

const Kind kKinds[] = {
    {"Fast", "enemies/Fast", "FastEnemy", 1.0f, 2, &HitAs<FastEnemy>},
    {"Spiky", "enemies/Spiky", "SpikyEnemy", 1.0f, 1, &HitAs<SpikyEnemy>},
    {"Dash", "enemies/Dash", "DashEnemy", 1.0f, 2, &HitAs<DashEnemy>},
    {"Split", "enemies/Split", "SplitEnemy", 1.0f, 2, &HitAs<SplitEnemy>},
    {"Boss", "enemies/Boss", "Boss", 2.0f, 1, &HitAs<Boss>},
};
// Picked by index, so a change in the order of kKinds changes this selection. Split is left out
// because its first lethal hit splits it instead of counting a kill.
const Kind kOrdinaryKinds[] = {kKinds[0], kKinds[1], kKinds[2]};

// GoogleTest builds the test names from this, so the names in the table must be unique and hold
// only letters, digits or underscores.
std::string KindName(const ::testing::TestParamInfo<Kind> &info) {
    return info.param.name;
}

class EveryKind : public EnemyFixture, public ::testing::WithParamInterface<Kind> {
protected:
    const Kind &kind() const { return GetParam(); }
    std::string At(Vec3 position, std::string_view fields = "") const {
        return Place(kind().templ, kind().className, position, fields);
    }
};

TEST_P(EveryKind, ChasesThePlayerThenAttacksOnItsCooldown) {
    LoadArena({At({0.0f, 0.0f, 6.0f})});
    Enemy &enemy = Single<Enemy>();
    // The load has already run one frame, hence 6 - 0.05 = 5.95 here and 5.90 after the next
    // frame.
    EXPECT_NEAR(PositionOf(enemy).z, 6.0f - kMoveStep, 1e-4f);
    RunFrames(1);
    EXPECT_NEAR(PositionOf(enemy).z, 6.0f - 2.0f * kMoveStep, 1e-4f);

    // The frame limit ends the loop if the attack never comes. At 0.05 a frame, the way from 5.9
    // to a reach of 1 takes about 98 frames, well under 600.
    int frames = 0;
    while (Hits(kDamage) == 0 && frames++ < 600)
        RunFrames(1);
    ASSERT_EQ(Hits(kDamage), 1);
    const float distance = platform::Distance(PositionOf(enemy), Vec3(0.0f));
    EXPECT_LE(distance, kind().reach);
    // The enemy attacks in the first frame that finds it in reach, so it can be at most one step
    // inside: between 0.95 and 1 for a reach of 1. The extra 1e-4 absorbs rounding.
    EXPECT_GT(distance, kind().reach - kMoveStep - 1e-4f);
    EXPECT_GT(glm::dot(enemy.GetTransform().Forward(), Vec3(0.0f, 0.0f, -1.0f)), 0.99f) << "turned to the player";
    EXPECT_EQ(enemy.Sibling<platform::AnimationController>()->CurrentState(), "Attack");

    // damageTimeToWait 0.54: the countdown clears in the 33rd frame step counting the attack's, so the next
    // attack comes in the one after.
    RunFrames(32);
    EXPECT_EQ(Hits(kDamage), 1);
    RunFrames(1);
    EXPECT_EQ(Hits(kDamage), 2);
}

TEST_P(EveryKind, AttacksAtExactlyItsReachAndMovesBeyondIt) {
    const float reach = kind().reach;
    // One enemy stands exactly at its reach and the other 0.01 beyond, so the comparison must
    // include equality. They lie on different axes, which lets the loop tell them apart by x
    // without relying on the order All returns.
    LoadArena({At({reach, 0.0f, 0.0f}), At({0.0f, 0.0f, -(reach + 0.01f)})});
    EXPECT_EQ(Hits(kDamage), 1);
    for (Enemy *enemy : All<Enemy>()) {
        const Vec3 position = PositionOf(*enemy);
        if (position.x > 0.5f)
            EXPECT_EQ(position, Vec3(reach, 0.0f, 0.0f)) << "in reach: attacks and stays";
        else
            EXPECT_NEAR(position.z, -(reach + 0.01f) + kMoveStep, 1e-4f) << "out of reach: moves";
    }
}

TEST_P(EveryKind, HitsPushItBackAtMostOncePerPushbackCooldown) {
    // With moveSpeed 0 the velocity read below comes from the push and not from the chase.
    LoadArena({At({0.0f, 0.0f, 5.0f}, "\"moveSpeed\": 0")});
    Enemy &enemy = Single<Enemy>();
    // Force 500000 x 0.001 away from the player; one 0.02 s step on a mass of 10 gives 1 unit per second.
    kind().hit(enemy, 0.5f);
    // Two frames are 0.033 s, long enough for one 0.02 s physics step to turn the force into
    // velocity.
    RunFrames(2);
    EXPECT_NEAR(VelocityOf(enemy).z, 1.0f, 1e-3f);
    EXPECT_NEAR(VelocityOf(enemy).x, 0.0f, 1e-5f);

    // Third frame since the first hit: 3 / 60 = 0.05 s.
    RunFrames(1);
    kind().hit(enemy, 0.5f);
    RunFrames(2);
    EXPECT_NEAR(VelocityOf(enemy).z, 1.0f, 1e-3f) << "0.05 s after the first push: no second push";

    // By now five frames and 0.1 s have passed since the first push, about 0.18 s, and the
    // cooldown is over. The first velocity has not decayed, so the second push adds to it: 1 + 1 =
    // 2.
    RunSeconds(0.1f);
    kind().hit(enemy, 0.5f);
    RunFrames(2);
    EXPECT_NEAR(VelocityOf(enemy).z, 2.0f, 1e-3f);
}

TEST_P(EveryKind, AHitFlashesTheBodyThenRestoresItsOwnMaterial) {
    LoadArena({At({0.0f, 0.0f, 10.0f})});
    Enemy &enemy = Single<Enemy>();
    kind().hit(enemy, 1.0f);
    const platform::BodyRenderer &body = BodyOf(enemy, kind().bodyDepth);
    EXPECT_EQ(body.Material(), Material("Flash"));
    EXPECT_EQ(Count("Damage"), 1);
    EXPECT_EQ(Count("Death"), 0);
    // The two waits bracket the end of the flash: still on at 0.15 s, over by 0.25 s.
    RunSeconds(0.15f);
    EXPECT_EQ(body.Material(), Material("Flash"));
    RunSeconds(0.1f);
    // The body's own material, not the "Unused" the template's defaultMaterial started as.
    EXPECT_EQ(body.Material(), Material("Skin"));
}

TEST_P(EveryKind, AttacksOnceDuringThePauseAndNoMore) {
    LoadArena({At({0.0f, 0.0f, 20.0f})});
    Enemy &enemy = Single<Enemy>();
    engine->SetTimeScale(0.0f);
    const Vec3 position = PositionOf(enemy);
    // Half a unit is inside the reach of every kind, so the enemy can attack without moving.
    // Frames still run at time scale 0, but the cooldown does not count down, which limits ten
    // frames to one attack.
    MovePlayer(position - Vec3(0.0f, 0.0f, 0.5f));
    RunFrames(10);
    EXPECT_EQ(Hits(kDamage), 1);
    EXPECT_EQ(PositionOf(enemy), position);
    engine->SetTimeScale(1.0f);
    // Forty frames outlast the 0.54 s cooldown once (about 33 frames) but not twice, so exactly
    // one more attack fits.
    RunFrames(40);
    EXPECT_EQ(Hits(kDamage), 2) << "the cooldown counts down again once play resumes";
}

TEST_P(EveryKind, StandsStillAfterALostRunAndStillTakesHits) {
    // The enemy at 0.5 attacks during the load and so has a cooldown running; the one at 6 is
    // still chasing. Between them they cover both states the loss can interrupt.
    LoadArena({At({0.5f, 0.0f, 0.0f}), At({0.0f, 0.0f, 6.0f})});
    ASSERT_EQ(Hits(kDamage), 1);
    RemovePlayerMovement();
    std::vector<Enemy *> enemies = All<Enemy>();
    ASSERT_EQ(enemies.size(), 2u);
    std::vector<Vec3> positions;
    std::vector<platform::Quat> rotations;
    for (Enemy *enemy : enemies) {
        positions.push_back(PositionOf(*enemy));
        rotations.push_back(enemy->GetTransform().Rotation());
    }
    // One second is longer than the 0.54 s cooldown, so a further attack would have come if the
    // enemy still had a target.
    RunSeconds(1.0f);
    EXPECT_EQ(Hits(kDamage), 1) << "no attack once the player is gone, though the cooldown ran out";
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        EXPECT_EQ(PositionOf(*enemies[i]), positions[i]);
        EXPECT_EQ(enemies[i]->GetTransform().Rotation(), rotations[i]);
    }

    // A bullet still in flight: the hit costs health and shows, with nothing to be pushed away from.
    Enemy &far = *enemies[1];
    kind().hit(far, 1.0f);
    EXPECT_EQ(Count("Damage"), 1);
    // Three frames hold at least two physics steps, enough for a push to show as velocity.
    RunFrames(3);
    EXPECT_EQ(VelocityOf(far), Vec3(0.0f));
    // More than the health of any kind here. For Split this is the hit that splits it, which also
    // shows one death effect.
    kind().hit(*enemies[0], 100000.0f);
    EXPECT_EQ(Count("Death"), 1);
}

INSTANTIATE_TEST_SUITE_P(Enemies, EveryKind, ::testing::ValuesIn(kKinds), KindName);

class OrdinaryKind : public EveryKind {};

TEST_P(OrdinaryKind, AKillAtTheTopOfTheTallyStopsThereInsteadOfWrapping) {
    LoadArena({At({0.0f, 0.0f, -10.0f}, "\"moveSpeed\": 0")});
    // One more increment of an int at INT_MAX would overflow, which is undefined behaviour, so the
    // tally has to stop before adding.
    GameOverMenu::_kills = INT_MAX;
    GameOverMenu::_money = INT_MAX;
    kind().hit(Single<Enemy>(), 1000.0f);
    EXPECT_EQ(GameOverMenu::_kills, INT_MAX);
    EXPECT_EQ(GameOverMenu::_money, INT_MAX);
}

TEST_P(OrdinaryKind, DiesAtZeroHealthWithItsEffectsTallyAndPickupOnce) {
    // Set before the load, because health is fixed at birth: 10 + (3 - 1) x 5 = 20. The 19 below
    // then leaves exactly 1.
    EnemySpawner::_waveNumber = 3;
    // maxHealth 10 and increaseHealthValue 5: born in wave 3 it has 20.
    LoadArena({At({0.0f, 0.0f, -10.0f}, "\"moveSpeed\": 0")});
    Enemy &enemy = Single<Enemy>();
    kind().hit(enemy, 19.0f);
    EXPECT_EQ(Count("Damage"), 1);
    // Lets the first hit's flash run out; otherwise the Skin check after the lethal hit could not
    // show that no new flash began.
    RunSeconds(0.25f);
    const Vec3 position = PositionOf(enemy);

    kind().hit(enemy, 1.0f);
    EXPECT_EQ(Count("Death"), 1);
    EXPECT_EQ(Count("Damage"), 1) << "a lethal hit shows only the death effect";
    EXPECT_EQ(BodyOf(enemy, kind().bodyDepth).Material(), Material("Skin")) << "and starts no flash";
    EXPECT_EQ(GameOverMenu::_kills, 1);
    EXPECT_EQ(GameOverMenu::_money, 1);
    ASSERT_EQ(Count("Pickup"), 1);
    EXPECT_EQ(Named("Pickup")[0]->GetTransform().Position(), position);

    // A second bullet in the same frame finds it dead: nothing more is counted or dropped.
    kind().hit(enemy, 5.0f);
    EXPECT_EQ(GameOverMenu::_kills, 1);
    EXPECT_EQ(GameOverMenu::_money, 1);
    EXPECT_EQ(Count("Pickup"), 1);
    EXPECT_EQ(Count("Death"), 1);

    // The dead enemy stays in place until the frame ends, which is why the reference could still
    // be hit above. It must not be used after this.
    RunFrames(1);
    EXPECT_TRUE(All<Enemy>().empty());
}

TEST_P(OrdinaryKind, KeepsTheHealthOfTheWaveItWasBornIn) {
    LoadArena({At({0.0f, 0.0f, -10.0f}, "\"moveSpeed\": 0")});
    // The enemy from the load was born in wave 1; raising the number now affects the one spawned
    // next and must leave the first at 10 health.
    EnemySpawner::_waveNumber = 3;
    auto templ = content.Template(kind().templ, scene());
    ASSERT_TRUE(templ);
    scene().Spawn(**templ, Vec3(0.0f, 0.0f, 10.0f), platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    RunFrames(1);
    Enemy *early = nullptr;
    Enemy *late = nullptr;
    // The early enemy stands at z -10 and the late one starts at z 10, moving far too little in
    // one frame to cross zero, so the sign of z identifies them.
    for (Enemy *enemy : All<Enemy>())
        (PositionOf(*enemy).z < 0.0f ? early : late) = enemy;
    ASSERT_TRUE(early && late);
    kind().hit(*early, 10.0f);
    EXPECT_EQ(GameOverMenu::_kills, 1) << "born in wave 1: 10 health";
    kind().hit(*late, 19.0f);
    EXPECT_EQ(GameOverMenu::_kills, 1) << "born in wave 3: 20 health";
    kind().hit(*late, 1.0f);
    EXPECT_EQ(GameOverMenu::_kills, 2);
}

INSTANTIATE_TEST_SUITE_P(Enemies, OrdinaryKind, ::testing::ValuesIn(kOrdinaryKinds), KindName);

class WonRun : public EnemyFixture {};

TEST_F(WonRun, GameOverDeathEmptiesTheFieldCountingNothing) {
    std::vector<std::string> objects;
    float x = -8.0f;
    for (const Kind &kind : kKinds) {
        objects.push_back(Place(kind.templ, kind.className, {x, 0.0f, 8.0f}));
        x += 4.0f;
    }
    LoadArena(objects);
    // Split must die outright here: two halves left behind would show up as remaining enemies
    // after the next frame. The field starts at least 8 units from the player, out of every kind's
    // reach.
    for (Enemy *enemy : All<Enemy>())
        enemy->GameOverDeath();
    EXPECT_EQ(Count("Death"), 5);
    RunFrames(1);
    EXPECT_TRUE(All<Enemy>().empty());
    EXPECT_EQ(Count("Pickup"), 0);
    EXPECT_EQ(GameOverMenu::_kills, 0);
    EXPECT_EQ(GameOverMenu::_money, 0);
}

} // namespace
