#pragma once
// The enemies' per-frame checks as one pass over a packed table: each row holds what an enemy needs every frame
// (its object, its kind's step, speeds, reach, the attack and pushback cooldowns), and the pass steps the rows once
// per frame in creation order, reading the player's position once. The scene objects and components stay for what
// the rules and content name (fields, templates, hits, routines, removal, spawning).
//
// When: at the frame step of the earliest-created enemy the engine steps this frame (one removed earlier in the frame
// still leads, though its own row is skipped), so every behaviour made before it still sees the enemies as they were
// and every one made after it (a dash enemy's trail, pickups, bullets) sees them moved, as when each enemy stepped
// itself.
// Who: a row joins at its enemy's creation set-up and is stepped from its first-frame set-up on, while its enemy
// acts. An enemy removed during the frame is skipped from that moment. One spawned while the pass runs joins the
// table when the pass ends and is first stepped next frame, which is when its own frame step would first have run.

#include "platform/core/Handle.h"
#include "platform/core/Scene.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <vector>

namespace platform {
class SceneObject;
struct Time;
} // namespace platform

class Enemy;
class PlayerMovement;

class EnemyCrowd {
public:
    // What the pass reads once for every row.
    struct Pass {
        platform::Ref<PlayerMovement> player;
        // Valid while `player` resolves.
        platform::Vec3 playerPosition{0.0f};
        bool playerExists = false;
        float frameTime = 0.0f;
    };
    struct Member;
    // A kind's frame step: the chase, turn, attack check and cooldown countdowns of one row.
    using Step = void (*)(Member &, const Pass &);
    struct Member {
        // A row lives exactly as long as its enemy component (added at its creation set-up, dropped by its
        // destructor), so these never dangle. Null once the enemy is gone; the row is skipped, then closed up.
        Enemy *enemy = nullptr;
        platform::SceneObject *object = nullptr;
        Step step = nullptr;
        platform::Ref<PlayerMovement> player;
        float moveSpeed = 0.0f;
        float rotationSpeed = 0.0f;
        float reach = 0.0f;
        float damageTimeToWait = 0.0f;
        float _damageWaitTime = 0.0f;
        float _pushbackWaitTime = 0.0f;
        bool _isDamageCooldown = false;
        bool _isPushbackCooldown = false;
        // Had its first-frame set-up.
        bool ready = false;
        bool acting = false;
    };

    // The table of the scene's enemies; made empty on first use.
    static EnemyCrowd &Of(const platform::Scene &scene);
    // The table of the scene's enemies if it has any, without making one.
    static const EnemyCrowd *Find(const platform::Scene &scene);

    // The acting enemy nearest to `position` by squared distance, read from the packed rows. When several are as
    // near, which of them counts is the scene's order, not the rows': `tied` says so and `enemy` is null.
    struct Nearest {
        Enemy *enemy = nullptr;
        bool tied = false;
    };
    Nearest NearestTo(platform::Vec3 position) const;

    // A new row for an enemy at its creation set-up; its index, stable until the enemy is dropped.
    int Add(Enemy &enemy, platform::SceneObject &object);
    void Drop(int row);
    Member &Row(int row);

    // From each enemy's frame step: the first call of a frame runs the pass over every row; with the pass turned off,
    // each call steps only its caller's row, as a per-object step would.
    void OnMemberFrame(int row);
    // Off, every crowd's enemies step one by one at their own frame steps (the reference the pass is checked
    // against).
    static void SetBatched(bool batched) { _batched = batched; }
    static bool Batched() { return _batched; }
    // Rows of enemies that exist (ready or not).
    std::size_t Size() const { return _members.size() + _joining.size() - _dropped; }
    // The enemies' frame steps as one group: once the pass ran in a frame, the others' would do nothing, and the
    // engine's walk passes them by.
    const platform::Scene::StepGroup &FrameGroup() const { return _frameGroup; }

private:
    bool Steps(const Member &member) const;
    void RunPass(float frameTime);
    void StepAlone(Member &member, float frameTime) const;
    static void ReadPlayer(Pass &pass, platform::Ref<PlayerMovement> player);
    void CloseUp();

    const platform::Scene *_scene = nullptr;
    // The scene's engine clock: read here, so that an enemy's frame step need not reach its engine.
    const platform::Time *_time = nullptr;
    std::vector<Member> _members;
    // Rows added while the pass runs: moved to the table when it ends, so the rows it walks stay in place.
    std::vector<Member> _joining;
    std::size_t _dropped = 0;
    std::int64_t _passFrame = -1;
    platform::Scene::StepGroup _frameGroup;
    bool _inPass = false;
    static bool _batched;
};
