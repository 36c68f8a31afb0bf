#pragma once
// Fills a playable level with enemies: one at a time at a random spawn point, one per interval chosen by level
// index, the kind chosen by wave number; and the boss once the run's progress asks for it.

#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"

#include <vector>

class EnemySpawner : public platform::Behaviour {
    GAME_CLASS(EnemySpawner, platform::Behaviour)
public:
    // Where enemies and the boss appear; at least one.
    std::vector<platform::ObjectRef> enemySpawnPoints;
    // The only enemy of waves 1 and 2.
    platform::TemplateRef firstEnemy;
    std::vector<platform::TemplateRef> secondEnemies;
    platform::TemplateRef thirdEnemy;
    std::vector<platform::TemplateRef> fourthEnemies;
    platform::TemplateRef bossTemplate;
    // With the main camera set, a spawn point gives only the direction from the player: the enemy appears that way
    // just outside what the camera sees at the screen's current shape, with room for an enemy up to enemyHeight
    // tall and enemyRadius wide. Without it, enemies appear at the points themselves.
    platform::ObjectRef mainCamera;
    float enemyHeight = 0.0f;
    float enemyRadius = 0.0f;

    // The current wave: 1 at the start of a level, then the player's level. Outlives level loads.
    static inline int _waveNumber = 1;
    // A boss has been asked for and not yet spawned.
    static inline bool _isBossSpawned = false;

    void OnFirstFrame() override;
    void OnFrame() override;
    platform::Result<void> CheckContent() const;

private:
    platform::Routine SpawnEnemy();
    // The template of this pass by the wave table, or null for a pass that spawns nothing.
    const platform::TemplateRef *ChooseEnemy() const;
    platform::Vec3 DrawSpawnPoint() const;
    // The authored point, moved along its direction from the player to just outside the camera's view.
    platform::Vec3 OutsideView(platform::Vec3 point) const;

    // Seconds of game time between two spawns.
    float _timeToSpawn = 0.0f;
};
