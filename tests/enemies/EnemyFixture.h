#pragma once
// A small arena for the enemies: the player (joystick, movement, health) at the origin, and whatever enemies and
// objects a test places, built from tests/data/enemies. Effects and pickups there are plain named objects that stay,
// so a test counts them: "Damage", "Death", "Pickup".

#include "enemies/Enemy.h"
#include "enemies/EnemySpawner.h"
#include "meta/GameOverMenu.h"
#include "meta/StartProgress.h"
#include "platform/core/Math.h"
#include "platform/graphics/BodyRenderer.h"
#include "platform/physics/BulletPhysicsWorld.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/RigidBody.h"
#include "player/PlayerHealth.h"
#include "player/PlayerMovement.h"
#include "support/GameFixture.h"

#include <string>
#include <string_view>
#include <vector>

class EnemyFixture : public GameFixture {
protected:
    static constexpr float kPlayerHealth = 1000.0f;

    EnemyFixture() {
        UseContentFrom(GAME_TEST_DATA "/enemies");
        UseLayers();
        StartProgress::_newHealth = kPlayerHealth;
        EnemySpawner::_waveNumber = 1;
        EnemySpawner::_isBossSpawned = false;
        GameOverMenu::_kills = 0;
        GameOverMenu::_money = 0;
    }

    // The arena's collision layers: enemies touch neither the player nor each other, so distances stay exact.
    void UseLayers() {
        auto text = content.ReadFile("physics.json");
        ASSERT_TRUE(text) << text.Fault().message;
        auto layers = platform::ParsePhysicsLayers(*text);
        ASSERT_TRUE(layers) << layers.Fault().message;
        runtime->Physics()->SetLayers(std::move(*layers));
    }

public:
    // A placement of an enemy template with overrides of its own class's fields ("" for none).
    static std::string Place(std::string_view templ, std::string_view className, platform::Vec3 at,
                             std::string_view fields = "", float yaw = 0.0f) {
        std::string text = "{\"template\": \"" + std::string(templ) + "\", \"position\": " + Vector(at) +
                           ", \"rotation\": [0, " + std::to_string(yaw) + ", 0]";
        if (!fields.empty())
            text += ", \"overrides\": {\"\": {\"components\": {\"" + std::string(className) + "\": {" +
                    std::string(fields) + "}}}}";
        return text + "}";
    }

protected:
    // The results screen, so that a boss's death can start its win sequence.
    static std::string Results() {
        return R"({"id": "win", "name": "WinMenu", "active": false},
                  {"id": "lose", "name": "LoseMenu", "active": false},
                  {"id": "confetti", "name": "Confetti", "active": false},
                  {"name": "Results", "components": [{"class": "GameOverMenu", "winMenu": "#win", "loseMenu": "#lose",
                                                      "confettiObject": "#confetti"}]})";
    }

    std::string ArenaText(const std::vector<std::string> &objects) const {
        std::string text = R"({"objects": [{"template": "player/StandIn"})";
        for (const std::string &object : objects)
            text += ",\n" + object;
        return text + "]}";
    }

    // Writes the arena as level `index` and loads it; the load frame runs every first-frame set-up and frame step.
    void LoadArena(const std::vector<std::string> &objects, int index = 1) {
        WriteContent("levels/" + std::to_string(index) + ".json", ArenaText(objects));
        LoadLevel(index);
    }

    // The fault the loader reports for the arena, or "" when it loads.
    std::string LoadFault(const std::vector<std::string> &objects) {
        WriteContent("levels/1.json", ArenaText(objects));
        engine->RequestLevel(1);
        engine->RunFrame(kFrame);
        return engine->LoadFault() ? engine->LoadFault()->message : "";
    }

    int Count(std::string_view name) const {
        std::vector<platform::SceneObject *> roots;
        engine->GetScene().Roots(roots);
        int count = 0;
        for (const platform::SceneObject *root : roots)
            if (root->Name() == name && !root->RemovalPending())
                ++count;
        return count;
    }
    std::vector<platform::SceneObject *> Named(std::string_view name) const {
        std::vector<platform::SceneObject *> roots;
        std::vector<platform::SceneObject *> found;
        engine->GetScene().Roots(roots);
        for (platform::SceneObject *root : roots)
            if (root->Name() == name)
                found.push_back(root);
        return found;
    }
    template <typename T> std::vector<T *> All() {
        std::vector<T *> found;
        scene().FindAll(found);
        return found;
    }
    template <typename T> T &Single() {
        T *found = scene().FindSingle<T>();
        EXPECT_NE(found, nullptr);
        return *found;
    }

    PlayerMovement &Player() { return Single<PlayerMovement>(); }
    void MovePlayer(platform::Vec3 to) { Player().GetTransform().SetPosition(to); }
    // Ends the run as a loss does for the enemies: the player's movement is gone at the end of the frame.
    void RemovePlayerMovement() {
        scene().Remove(Player());
        RunFrames(1);
    }
    static float PlayerHealthLeft() { return PlayerHealth::health; }
    static int Hits(float damage) { return static_cast<int>((kPlayerHealth - PlayerHealth::health) / damage + 0.5f); }

    static platform::Vec3 PositionOf(const Enemy &enemy) { return enemy.GetTransform().Position(); }
    static platform::Vec3 VelocityOf(const Enemy &enemy) { return enemy.Sibling<platform::RigidBody>()->Velocity(); }
    static const platform::BodyRenderer &BodyOf(const Enemy &enemy, int depth) {
        const platform::SceneObject *object = &enemy.Object();
        for (int i = 0; i < depth; ++i)
            object = object->Child(0);
        return *object->Get<platform::BodyRenderer>();
    }
    platform::MaterialRef Material(std::string_view name) { return *content.Material(name); }

    static std::string Vector(platform::Vec3 v) {
        return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
    }
};
