#include "enemies/EnemyCrowd.h"

#include "enemies/Enemy.h"
#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "player/PlayerMovement.h"

#include <limits>
#include <memory>

namespace {
// Dropped rows are skipped until they are this share of the table (or at least kMinDroppedToCloseUp), so that a frame
// of deaths does not move every row behind them.
constexpr std::size_t kCloseUpDivisor = 4;
constexpr std::size_t kMinDroppedToCloseUp = 8;

// One table per scene. A table outlives its scene's enemies (each drops its row as it goes), so one left empty by
// a scene that is gone is handed to the next scene that asks. Never destroyed: enemies that go during the program's
// exit (after statics are torn down) still drop their rows.
std::vector<std::unique_ptr<EnemyCrowd>> &Crowds() {
    static auto *const crowds = new std::vector<std::unique_ptr<EnemyCrowd>>();
    return *crowds;
}
} // namespace

EnemyCrowd &EnemyCrowd::Of(const platform::Scene &scene) {
    std::vector<std::unique_ptr<EnemyCrowd>> &crowds = Crowds();
    EnemyCrowd *unused = nullptr;
    for (const std::unique_ptr<EnemyCrowd> &crowd : crowds) {
        // A scene made where a gone one stood finds its table empty, and must not inherit its frame count.
        if (crowd->_scene == &scene && crowd->Size() > 0)
            return *crowd;
        if (!unused && (crowd->_scene == &scene || crowd->Size() == 0))
            unused = crowd.get();
    }
    if (!unused) {
        crowds.push_back(std::make_unique<EnemyCrowd>());
        unused = crowds.back().get();
    }
    *unused = EnemyCrowd();
    unused->_scene = &scene;
    if (const platform::Engine *engine = scene.Owner())
        unused->_time = &engine->GetTime();
    return *unused;
}

const EnemyCrowd *EnemyCrowd::Find(const platform::Scene &scene) {
    for (const std::unique_ptr<EnemyCrowd> &crowd : Crowds())
        if (crowd->_scene == &scene && crowd->Size() > 0)
            return crowd.get();
    return nullptr;
}

EnemyCrowd::Nearest EnemyCrowd::NearestTo(platform::Vec3 position) const {
    Nearest nearest;
    float bestSquared = std::numeric_limits<float>::infinity();
    auto consider = [&](const Member &member) {
        // A row acts exactly while its enemy does (OnEnable and OnDisable set it).
        if (!member.enemy || !member.acting)
            return;
        const platform::Vec3 d = member.object->GetTransform().Position() - position;
        const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        if (squared < bestSquared) {
            bestSquared = squared;
            nearest.enemy = member.enemy;
            nearest.tied = false;
        } else if (squared == bestSquared) {
            nearest.tied = true;
        }
    };
    for (const Member &member : _members)
        consider(member);
    for (const Member &member : _joining)
        consider(member);
    if (nearest.tied)
        nearest.enemy = nullptr;
    return nearest;
}

int EnemyCrowd::Add(Enemy &enemy, platform::SceneObject &object) {
    Member member;
    member.enemy = &enemy;
    member.object = &object;
    const int row = static_cast<int>(_members.size() + _joining.size());
    (_inPass ? _joining : _members).push_back(member);
    return row;
}

void EnemyCrowd::Drop(int row) {
    Member &member = Row(row);
    member.enemy = nullptr;
    member.object = nullptr;
    ++_dropped;
}

EnemyCrowd::Member &EnemyCrowd::Row(int row) {
    const auto index = static_cast<std::size_t>(row);
    if (row < 0 || index >= _members.size() + _joining.size()) {
        GAME_ASSERT(false, "enemy row out of the table");
        // In release the enemy steps nowhere rather than writing into another's row.
        static Member stray;
        stray = Member();
        return stray;
    }
    return index < _members.size() ? _members[index] : _joining[index - _members.size()];
}

bool EnemyCrowd::_batched = true;

void EnemyCrowd::OnMemberFrame(int row) {
    if (!_batched) {
        StepAlone(Row(row), _time->frameTime);
        return;
    }
    if (_passFrame == _time->frameCount)
        return;
    _passFrame = _time->frameCount;
    _frameGroup.steppedFrame = _passFrame;
    RunPass(_time->frameTime);
}

// An enemy removed this frame (killed, or cleared off the field) still steps until the frame's end, as every
// behaviour does: it is gone only when removals apply.
bool EnemyCrowd::Steps(const Member &member) const {
    return member.enemy && member.ready && member.acting;
}

void EnemyCrowd::ReadPlayer(Pass &pass, platform::Ref<PlayerMovement> player) {
    pass.player = player;
    const PlayerMovement *movement = player.Get();
    pass.playerExists = movement != nullptr;
    if (movement)
        pass.playerPosition = movement->GetTransform().Position();
}

void EnemyCrowd::RunPass(float frameTime) {
    CloseUp();
    Pass pass;
    pass.frameTime = frameTime;
    bool playerRead = false;
    _inPass = true;
    // By index: a step may spawn (a shot, an effect), and rows added meanwhile wait in _joining.
    for (std::size_t i = 0; i < _members.size(); ++i) {
        Member &member = _members[i];
        if (!Steps(member))
            continue;
        // The player does not move while the enemies step, so it is read once (again only for an enemy that found
        // a different one at its set-up).
        if (!playerRead || !(member.player == pass.player)) {
            ReadPlayer(pass, member.player);
            playerRead = true;
        }
        member.step(member, pass);
    }
    _inPass = false;
    _members.insert(_members.end(), _joining.begin(), _joining.end());
    _joining.clear();
}

void EnemyCrowd::StepAlone(Member &member, float frameTime) const {
    if (!Steps(member))
        return;
    Pass pass;
    pass.frameTime = frameTime;
    ReadPlayer(pass, member.player);
    member.step(member, pass);
}

void EnemyCrowd::CloseUp() {
    if (_dropped == 0 || _dropped < std::max(kMinDroppedToCloseUp, _members.size() / kCloseUpDivisor))
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _members.size(); ++i) {
        if (!_members[i].enemy)
            continue;
        if (kept != i) {
            _members[kept] = _members[i];
            _members[kept].enemy->_crowdRow = static_cast<int>(kept);
        }
        ++kept;
    }
    _members.resize(kept);
    _dropped = 0;
}
