/*
 * Copies the number template into a fixed pool on the first frame, then reuses those copies for
 * hits. ShowHit finds the scene's instance and passes the hit to Show, which only fills in a slot:
 * origin, age and digits. OnLateFrame does the moving, turning and fading, and frees a slot once
 * its age reaches the lifetime. A slot counts as in the air through its live flag, which Show sets
 * and Hide clears.
 */
#include "world/DamageNumbers.h"

#include "meta/GameSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/SceneObject.h"
#include "platform/store/Store.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiText.h"

#include <cmath>
#include <cstdio>

namespace {

// A pool beyond this is a typing slip, not a design: every number is a canvas laid out each frame.
constexpr int kMaxPoolSize = 512;
// Neighbouring slots start a little apart, so numbers of one burst of hits do not stack into one.
constexpr float kSideStep = 0.35f;

} // namespace

GAME_REGISTER(DamageNumbers) {
    c.OnePerObject();
    c.Field("numberTemplate", &DamageNumbers::numberTemplate);
    c.Field("poolSize", &DamageNumbers::poolSize, platform::FieldRange{1.0, static_cast<double>(kMaxPoolSize)});
    c.Field("lifetime", &DamageNumbers::lifetime, platform::kSecondsRange);
    c.Field("riseDistance", &DamageNumbers::riseDistance, platform::kDistanceRange);
    c.Field("startOffset", &DamageNumbers::startOffset);
    c.Field("mainCamera", &DamageNumbers::mainCamera);
    c.Check(&DamageNumbers::CheckContent);
}

void DamageNumbers::OnFirstFrame() {
    const platform::Store *store = Context().GetStore();
    // With no store to read the setting from, the numbers are shown.
    _shown = !store || GameSettings::IsOn(*store, GameSettings::kDamageNumbersKey);
    const platform::UiText *model = numberTemplate.root->GetInChildren<platform::UiText>();
    // Kept from the template because OnLateFrame overwrites the colour of the copies as they fade;
    // each fade starts again from this one.
    _colour = model->color;
    platform::Scene &scene = Context().GetScene();
    _pool.resize(static_cast<std::size_t>(poolSize));
    for (Number &number : _pool) {
        platform::SceneObject &copy =
            scene.Spawn(*numberTemplate.root, GetTransform().Position(), platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
        number.object = platform::ObjectRef(&copy);
        number.text = platform::Ref<platform::UiText>(copy.GetInChildren<platform::UiText>());
        // Room for any number a hit can show, so writing one never allocates.
        number.text->text.reserve(16);
        // Empties whatever text the template carries, so an unused copy shows no number before its
        // first hit.
        Hide(number);
    }
}

void DamageNumbers::ShowHit(const platform::Scene &scene, platform::Vec3 at, float damage) {
    if (DamageNumbers *numbers = scene.FindSingle<DamageNumbers>())
        numbers->Show(at, damage);
}

void DamageNumbers::Show(platform::Vec3 at, float damage) {
    // The empty-pool test covers a hit that arrives before OnFirstFrame has filled the pool, and
    // keeps the modulo below from dividing by zero.
    if (!_shown || _pool.empty() || !std::isfinite(damage))
        return;
    const std::size_t slot = _next;
    // Slots are handed out in a ring, so the next one is always the one used longest ago: in a
    // pool of 3, the fourth hit takes slot 0 again, even if its number is still rising.
    _next = (_next + 1) % _pool.size();
    Number &number = _pool[slot];
    if (!number.text)
        return;
    // The remainders 0, 1 and 2 become -0.35, 0 and +0.35 along the world x axis.
    const float side = kSideStep * static_cast<float>(static_cast<int>(slot % 3) - 1);
    number.origin = at + startOffset + platform::Vec3(side, 0.0f, 0.0f);
    number.age = 0.0f;
    number.live = true;
    char digits[16];
    // The sign is dropped and the value capped at six digits, so the text fits both this buffer
    // and the room reserved in OnFirstFrame: -12.4 prints "12", and two million prints "999999".
    std::snprintf(digits, sizeof digits, "%.0f", std::fmin(std::fabs(damage), 999999.0f));
    number.text->text.assign(digits);
}

void DamageNumbers::SetShown(bool shown) {
    _shown = shown;
    if (!shown)
        for (Number &number : _pool)
            Hide(number);
}

int DamageNumbers::LiveCount() const {
    int live = 0;
    for (const Number &number : _pool)
        live += number.live ? 1 : 0;
    return live;
}

// The object stays active and in place with an empty text, so Show can reuse the slot by writing
// to it.
void DamageNumbers::Hide(Number &number) const {
    number.live = false;
    if (number.text)
        number.text->text.clear();
}

// Late, after every hit of the frame, so a number is placed before it is first drawn.
void DamageNumbers::OnLateFrame() {
    const float frameTime = Context().GetTime().frameTime;
    const platform::Vec3 forward = mainCamera->GetTransform().Forward();
    const platform::Quat facing = platform::LookRotation(forward, platform::Vec3(0.0f, 1.0f, 0.0f));
    for (Number &number : _pool) {
        if (!number.live)
            continue;
        platform::SceneObject *object = number.object.Get();
        // A copy that is gone, or has lost its text, is retired like an expired number; its slot
        // stays in the ring.
        if (!object || !number.text || number.age >= lifetime) {
            Hide(number);
            continue;
        }
        // Stays below 1, since expired numbers were skipped above. Halfway through, at t = 0.5,
        // the number has already covered three quarters of riseDistance.
        const float t = number.age / lifetime;
        // Quick at first, then slowing: the number pops up and settles as it fades.
        const float rise = riseDistance * (1.0f - (1.0f - t) * (1.0f - t));
        object->GetTransform().SetPositionAndRotation(number.origin + platform::Vec3(0.0f, rise, 0.0f), facing);
        platform::Color colour = _colour;
        // Full opacity for the first half of the life, then a straight fade towards zero: at t =
        // 0.75 half of the template's alpha is left.
        colour.a = _colour.a * (t < 0.5f ? 1.0f : 1.0f - (t - 0.5f) * 2.0f);
        number.text->color = colour;
        // Aged only after being placed, so a new number is first drawn at its origin and in its
        // full colour.
        number.age += frameTime;
    }
}

platform::Result<void> DamageNumbers::CheckContent() const {
    if (!numberTemplate)
        return platform::Error{"numberTemplate: not set"};
    const platform::UiCanvas *canvas = numberTemplate.root->Get<platform::UiCanvas>();
    if (!canvas || !canvas->IsWorldSpace())
        return platform::Error{"numberTemplate: its root needs a world-space UiCanvas, so a number floats over "
                               "the enemy"};
    if (!numberTemplate.root->GetInChildren<platform::UiText>())
        return platform::Error{"numberTemplate: the template has no UiText to write the number in"};
    if (!(lifetime > 0.0f))
        return platform::Error{"lifetime: must be above 0"};
    if (!mainCamera)
        return platform::Error{"mainCamera: not set; the numbers face the way it looks"};
    return platform::Success();
}
