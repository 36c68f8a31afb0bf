#include "app/Bot.h"

#include "app/ShopPlan.h"
#include "platform/core/Math.h"
#include "platform/store/Store.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiPointerArea.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "player/PlayerRotation.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace platform;

namespace {

// Seconds of unscaled time between two button presses, as a person's taps would be spaced.
constexpr double kPressInterval = 0.35;
// How far the finger drags from where it went down, in pixels.
constexpr float kDragPixels = 90.0f;
// Where the finger goes is rounded to a sixteenth of a pixel, finer than any screen reports a touch: positions to
// the last bit of a float only made a bot's replay several times the size of a person's.
constexpr float kPointerSteps = 16.0f;

Vec2 OnPointerSteps(Vec2 at) {
    return Vec2(std::round(at.x * kPointerSteps), std::round(at.y * kPointerSteps)) / kPointerSteps;
}
// The upgrade the bot takes first, when offered.
const char *const kUpgradePreference[] = {"AddBulletProgress", "DamageProgress", "AttackSpeedProgress",
                                          "HealthProgress",    "MeteorProgress", "AddDino",
                                          "MoveSpeedProgress"};
// The shop's buttons, levels and prices in ShopPlan's order; the levels and prices are the values its labels show.
const char *const kShopPurchases[ShopPlan::kUpgrades] = {"DamageProgress", "AttackSpeedProgress", "HealthProgress"};
const char *const kShopLevelKeys[ShopPlan::kUpgrades] = {"DamageLvl", "AttackSpeedLvl", "HealthLvl"};
const char *const kShopPriceKeys[ShopPlan::kUpgrades] = {"DamagePrice", "AttackSpeedPrice", "HealthPrice"};
// A shop visit taps at most this many purchases: a tap the shop ignores must not keep the run from starting.
constexpr int kMaxShopTaps = 24;
const char *const kPlay[] = {"PlayButton"};
const char *const kResults[] = {"NextButton", "RestartButton"};

const ClassInfo *ClassNamed(const char *name) {
    return ClassRegistry::Instance().Find(name);
}

bool Targets(const UiButton &button, const char *targetClass) {
    const Behaviour *target = button.target.Get();
    return target && target->Reflected().Name() == targetClass;
}

} // namespace

Bot::Bot(Engine &engine, UiSystem &ui, EngineInput &input) : _engine(engine), _ui(ui), _input(input) {}

Bot::Screen Bot::Look() {
    _engine.GetScene().FindAll(_buttons);
    bool shop = false, upgrade = false, results = false;
    for (UiButton *b : _buttons) {
        if (!b->interactable)
            continue;
        shop |= Targets(*b, "StartProgress");
        upgrade |= Targets(*b, "PlayerProgress");
        results |= Targets(*b, "GameOverMenu");
    }
    if (results)
        return Screen::Results;
    if (upgrade)
        return Screen::Upgrade;
    if (shop)
        return Screen::Shop;
    return Screen::Play;
}

bool Bot::PressButton(const char *targetClass, const char *const *operations, int count) {
    for (int i = 0; i < count; ++i) {
        for (UiButton *b : _buttons) {
            if (!b->interactable || !Targets(*b, targetClass) || b->operation != operations[i])
                continue;
            const UiRect *rect = b->Object().Get<UiRect>();
            if (!rect)
                continue;
            const Vec2 at = rect->ScreenRect().Center();
            // Tap only what a finger there would really hit.
            if (_ui.ElementAt(at) != &b->Object())
                continue;
            _input.Down(PointerInput::kMouse, at);
            _input.Up(PointerInput::kMouse, at);
            _lastPressed = operations[i];
            return true;
        }
    }
    return false;
}

void Bot::LiftFinger() {
    if (!_fingerDown)
        return;
    _input.Up(PointerInput::kMouse, _anchor);
    _fingerDown = false;
}

void Bot::Act() {
    if (_engine.LevelLoadCount() != _loadsSeen) {
        _loadsSeen = _engine.LevelLoadCount();
        _shopTaps = 0;
        _fingerDown = false;
    }
    const Screen screen = Look();
    const double now = _engine.GetTime().unscaledTime;
    if (static_cast<int>(screen) != _lastScreen) {
        _lastScreen = static_cast<int>(screen);
        if (screen != Screen::Play) {
            // A person reads a menu before tapping it.
            _menuAppeared = true;
            _nextPressAt = now + kPressInterval;
        }
    }
    if (screen != Screen::Play)
        LiftFinger();
    if (screen != Screen::Play && now < _nextPressAt)
        return;
    switch (screen) {
    case Screen::Results:
        if (PressButton("GameOverMenu", kResults, 2))
            _nextPressAt = now + kPressInterval;
        return;
    case Screen::Upgrade:
        if (PressButton("PlayerProgress", kUpgradePreference, 7))
            _nextPressAt = now + kPressInterval;
        return;
    case Screen::Shop:
        Shop(now);
        return;
    case Screen::Play:
        Steer();
        return;
    case Screen::Other:
        return;
    }
}

void Bot::Shop(double now) {
    _nextPressAt = now + kPressInterval;
    if (const Store *store = _engine.GetStore(); store && _shopTaps < kMaxShopTaps) {
        std::array<int, ShopPlan::kUpgrades> levels{}, prices{};
        for (int i = 0; i < ShopPlan::kUpgrades; ++i) {
            levels[i] = store->GetInt(kShopLevelKeys[i]);
            prices[i] = store->GetInt(kShopPriceKeys[i]);
        }
        const int next = ShopPlan::NextPurchase(store->GetInt("Money"), levels, prices);
        if (next >= 0 && PressButton("StartProgress", &kShopPurchases[next], 1)) {
            ++_shopTaps;
            return;
        }
    }
    PressButton("StartProgress", kPlay, 1);
}

Vec3 Bot::ChooseDirection(Vec3 player) const {
    Scene &scene = _engine.GetScene();
    const ClassInfo *bossClass = ClassNamed("Boss");
    const Component *boss = bossClass ? scene.FindSingle(*bossClass) : nullptr;
    Vec3 flee(0.0f), toward(0.0f);
    float nearest = 1e9f;
    Vec3 nearestAt(0.0f);
    if (const ClassInfo *enemy = ClassNamed("Enemy")) {
        scene.ForEachActive(*enemy, [&](Component &c) {
            // Once the boss is out the bot keeps its own distance to it (KiteBoss); the crowd is still fled.
            if (&c == boss)
                return;
            const Vec3 at = c.GetTransform().Position();
            Vec3 away = player - at;
            away.y = 0.0f;
            const float d = std::max(glm::length(away), 0.1f);
            if (d < nearest) {
                nearest = d;
                nearestAt = at;
            }
            if (d < 9.0f)
                flee += away / (d * d);
        });
    }
    float nearestPickup = 1e9f;
    if (const ClassInfo *pickup = ClassNamed("Experience")) {
        scene.ForEachActive(*pickup, [&](Component &c) {
            Vec3 to = c.GetTransform().Position() - player;
            to.y = 0.0f;
            const float d = glm::length(to);
            if (d < nearestPickup && d > 0.01f) {
                nearestPickup = d;
                toward = to / d;
            }
        });
    }
    Vec3 dir = flee * 6.0f;
    // Circle around the crowd rather than backing into a corner of it.
    if (glm::length(flee) > 1e-4f)
        dir += Vec3(-flee.z, 0.0f, flee.x) * 3.0f;
    if (boss) {
        dir += KiteBoss(player, boss->GetTransform().Position());
    } else {
        if (nearestPickup < 12.0f)
            dir += toward * 0.6f;
        // Stay close enough that the auto-aim keeps firing.
        if (nearest < 1e8f && nearest > 8.0f) {
            Vec3 to = nearestAt - player;
            to.y = 0.0f;
            dir += Normalized(to) * 0.5f;
        }
    }
    if (glm::length(dir) < 0.05f)
        dir = _wander * 0.3f;
    dir.y = 0.0f;
    return Normalized(dir);
}

Vec3 Bot::KiteBoss(Vec3 player, Vec3 boss) const {
    // The auto-aim shoots the closest enemy within its range, and the boss hits only at arm's length and is slower
    // than the player: so the bot circles it at a third to three fifths of that range, nearer than most of the crowd
    // (which the boss then shields) and never within its reach. Pulled as strongly as a close crowd pushes.
    const PlayerRotation *aim = _engine.GetScene().FindSingle<PlayerRotation>();
    const float range = aim && aim->shootDistance > 0.0f ? aim->shootDistance : 10.0f;
    const float inner = range * 0.35f, outer = range * 0.6f;
    Vec3 to = boss - player;
    to.y = 0.0f;
    const float d = std::max(glm::length(to), 0.1f);
    const Vec3 radial = to / d;
    // -1 at the inner edge (back off), +1 at the outer edge (close in), 0 in the middle of the band.
    const float pull = std::clamp((d - (inner + outer) * 0.5f) / ((outer - inner) * 0.5f), -1.0f, 1.0f);
    const Vec3 around(-radial.z, 0.0f, radial.x);
    return radial * (pull * 4.0f) + around * (2.0f - std::abs(pull));
}

void Bot::Steer() {
    const ClassInfo *movement = ClassNamed("PlayerMovement");
    Component *player = movement ? _engine.GetScene().FindSingle(*movement) : nullptr;
    if (!player) {
        LiftFinger();
        return;
    }
    const Vec3 dir = ChooseDirection(player->GetTransform().Position());
    if (!_fingerDown) {
        // Put the finger down in the lower middle of the joystick's touch area.
        const ClassInfo *areaClass = &ClassOf<UiPointerArea>();
        UiPointerArea *area = static_cast<UiPointerArea *>(_engine.GetScene().FindSingle(*areaClass));
        const UiRect *rect = area ? area->Object().Get<UiRect>() : nullptr;
        if (!rect)
            return;
        const Rect r = rect->ScreenRect();
        _anchor = OnPointerSteps(Vec2(r.Center().x, r.min.y + r.size.y * 0.3f));
        _input.Down(PointerInput::kMouse, _anchor);
        _fingerDown = true;
        _fingerAt = _anchor;
        return;
    }
    const Vec2 at = OnPointerSteps(_anchor + Vec2(dir.x, dir.z) * kDragPixels);
    if (at == _fingerAt)
        return;
    _input.Move(PointerInput::kMouse, at);
    _fingerAt = at;
}
