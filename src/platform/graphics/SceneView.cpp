/*
 * Builds one frame description from the scene and the UI and hands it to the renderer. The world
 * goes in before the UI, and the camera before anything that measures size on screen.
 * DescribeWholeBodies then decides which bodies are drawn as one baked mesh or impostor and stamps
 * their notes with the frame number; the passes over meshes and parts that follow skip what
 * carries that stamp. Each kind of body is baked once, kept in _bodyKinds and found again through
 * the slot in the body's note.
 */
#include "platform/graphics/SceneView.h"

#include "platform/animation/AnimationController.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/SceneObject.h"
#include "platform/gl/Frustum.h"
#include "platform/gl/Renderer.h"
#include "platform/graphics/BlobShadowCaster.h"
#include "platform/graphics/BodyPart.h"
#include "platform/graphics/BodyRenderer.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Environment.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/MeshShape.h"
#include "platform/graphics/ParticleBurst.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace platform {
namespace {

// Blob shadows lie at this world height whatever the height of their caster, so a raised object's
// shadow stays down. A little above zero keeps it out of the plane of a floor at height 0.
constexpr float kShadowHeight = 0.02f;

// None, like a value outside the enum, gives a default MeshId; the callers still append an item
// with it.
MeshId MeshFor(MeshShape shape) {
    switch (shape) {
    case MeshShape::Box:
        return kBoxMesh;
    case MeshShape::Sphere:
        return kSphereMesh;
    case MeshShape::Capsule:
        return kCapsuleMesh;
    case MeshShape::Cylinder:
        return kCylinderMesh;
    case MeshShape::Cone:
        return kConeMesh;
    case MeshShape::Plane:
        return kPlaneMesh;
    case MeshShape::Quad:
        return kQuadMesh;
    case MeshShape::Torus:
        return kTorusMesh;
    case MeshShape::None:
        break;
    }
    return MeshId{};
}

// What the scene view draws reads only its objects' world values, which a crowd's posed parts give as animated
// without being written.
[[maybe_unused]] const bool kDrawnFromWorldValues = [] {
    // Runs when this file's statics are initialised, ahead of any scene view. A further class
    // whose world values are read for drawing below belongs in this list.
    AnimationController::CountAsDrawing(ClassOf<MeshRenderer>());
    AnimationController::CountAsDrawing(ClassOf<BodyPart>());
    AnimationController::CountAsDrawing(ClassOf<BodyRenderer>());
    AnimationController::CountAsDrawing(ClassOf<BlobShadowCaster>());
    return true;
}();

// Drops the alpha.
Vec3 Rgb(Color c) {
    return Vec3(c);
}

// A baked body draws its parts' round shapes with this many segments around; where a crowd passes the triangle
// budget, its crowd form (the same big parts, the plainest details), and where it looks tiny, every part at its
// plainest. The parts one by one are counted at the renderer's coarse level of twelve.
constexpr int kBakedSegments = 6;
constexpr int kPartsSegments = 12;

// The centre is the middle of the axis-aligned box and the radius reaches the farthest vertex, so
// the sphere holds the whole mesh without being the smallest possible. Vertices (0,0,0), (2,0,0)
// and (0,2,0) give centre (1,1,0) and radius 1.41. An empty mesh gives default bounds.
MeshBounds BoundsOf(const MeshData &mesh) {
    MeshBounds bounds;
    if (mesh.vertices.empty())
        return bounds;
    Vec3 low = mesh.vertices.front().position;
    Vec3 high = low;
    for (const MeshVertex &vertex : mesh.vertices) {
        low = glm::min(low, vertex.position);
        high = glm::max(high, vertex.position);
    }
    bounds.centre = 0.5f * (low + high);
    // A second pass, since the centre is known only after the first.
    for (const MeshVertex &vertex : mesh.vertices)
        bounds.radius = std::max(bounds.radius, glm::distance(bounds.centre, vertex.position));
    return bounds;
}

int TrianglesOf(const MeshData &mesh) {
    return static_cast<int>(mesh.indices.size() / 3);
}

// The nearest body above a mesh that is not a part of its own.
const BodyRenderer *BodyAbove(const MeshRenderer &mesh) {
    // Starts at the mesh's own object, so a body beside the mesh counts too. Without a body the
    // walk goes up to the root, so DescribeWorld asks only when some body was drawn whole this
    // frame.
    for (const SceneObject *o = &mesh.Object(); o; o = o->Parent())
        if (const auto *body = o->Get<BodyRenderer>())
            return body;
    return nullptr;
}

} // namespace

SceneView::SceneView(Engine &engine, UiSystem &ui, const ContentLibrary &content)
    : _engine(engine), _ui(ui), _content(content), _baker(content) {
    // The engine refers to this object from here until the destructor takes it off, so the engine
    // must outlive the view.
    _engine.AddHooks(*this);
}

SceneView::~SceneView() {
    _engine.RemoveHooks(*this);
}

// Describing reads the scene and changes nothing in it, so a frame nobody draws need not be described.
void SceneView::Render() {
    if (!_renderer)
        return;
    Describe(_frame);
    _renderer->Render(_frame);
}

// Also works without a renderer: no body is then drawn whole and each goes into the frame part by
// part.
void SceneView::Describe(FrameDescription &frame) {
    frame.Clear();
    DescribeWorld(frame);
    DescribeUi(frame);
}

void SceneView::DescribeWorld(FrameDescription &frame) {
    Scene &scene = _engine.GetScene();
    // Without an Environment the lighting and sky stay as Clear left them.
    if (auto *env = scene.FindSingle<Environment>()) {
        frame.lighting.lightDirection = env->lightDirection;
        frame.lighting.lightColour = Rgb(env->lightColor);
        frame.lighting.ambientColour = Rgb(env->ambientColor);
        frame.lighting.fogColour = Rgb(env->fogColor);
        frame.lighting.fogStart = env->fogStart;
        frame.lighting.fogEnd = env->fogEnd;
        frame.sky.topColour = Rgb(env->skyTop);
        frame.sky.bottomColour = Rgb(env->skyBottom);
    }
    if (Camera *camera = Camera::Main()) {
        frame.camera.position = camera->Position();
        // One unit ahead of the eye; DescribeWholeBodies subtracts the position again to get the
        // viewing direction.
        frame.camera.target = camera->Position() + camera->Forward();
        frame.camera.up = camera->Up();
        frame.camera.verticalFovDegrees = camera->fieldOfView;
        frame.camera.nearPlane = camera->nearPlane;
        frame.camera.farPlane = camera->farPlane;
        frame.detail = {camera->coarseBelowPixels, camera->tinyBelowPixels, camera->triangleBudget,
                        camera->budgetTinyBelowPixels, camera->impostorBelowPixels};
    }
    // An unknown material counts as white, lit and without glow, so the tint alone shows.
    // Otherwise the two multiply: base (1, 0.5, 0.5) with tint (0.5, 1, 1) gives an even 0.5 grey.
    auto materialOf = [&](MaterialRef ref, Color tint, MeshItem &item) {
        const MaterialDesc *material = _content.MaterialAt(ref);
        item.colour = (material ? material->baseColor : Color(1.0f)) * tint;
        item.emissive = material ? material->emissive : Vec3(0.0f);
        item.unlit = material && material->unlit;
    };
    // Must come after the camera and detail settings are in the frame, which it reads, and before
    // the passes below, which read its stamps and _wholeBodies.
    DescribeWholeBodies(frame);
    scene.ForEach<MeshRenderer>([&](MeshRenderer &r) {
        // The count is tested first to spare the walk up the parents. A mesh left out here also
        // leaves out its own shadow.
        if (_wholeBodies > 0 && DrawnWhole(BodyAbove(r)))
            return;
        MeshItem &item = frame.meshes.emplace_back();
        item.mesh = MeshFor(r.Shape());
        item.model = r.GetTransform().WorldMatrix();
        materialOf(r.material, r.tint, item);
        // The radius follows the wider horizontal scale and ignores the height: a scale of (2, 5,
        // 1) gives 0.6 * 2 = 1.2.
        if (r.castShadow) {
            const Vec3 p = r.GetTransform().Position();
            const Vec3 s = r.GetTransform().LossyScale();
            frame.shadows.push_back({Vec3(p.x, kShadowHeight, p.z), 0.6f * std::max(s.x, s.z), 0.45f});
        }
    });
    scene.ForEach<BodyPart>([&](BodyPart &part) {
        const BodyRenderer *body = part.Body();
        // A part without a body is never counted as drawn whole, so it is drawn here with the
        // default material reference.
        if (_wholeBodies > 0 && DrawnWhole(body))
            return;
        MeshItem &item = frame.meshes.emplace_back();
        item.mesh = MeshFor(part.Shape());
        item.model = part.GetTransform().WorldMatrix();
        materialOf(body ? body->material : MaterialRef{}, part.tint, item);
    });
    scene.ForEach<BodyRenderer>([&](BodyRenderer &body) {
        // A body a few pixels across shows no shadow worth its covered pixels.
        if (body.shadowRadius <= 0.0f || (_wholeBodies > 0 && body.Note().drawnTiny == _frameNumber))
            return;
        // Reached also by bodies drawn whole, as long as they are not tiny: their parts are gone
        // from the frame but the shadow stays.
        const Vec3 p = body.GetTransform().Position();
        frame.shadows.push_back({Vec3(p.x, kShadowHeight, p.z), body.shadowRadius, 0.45f});
    });
    scene.ForEach<BlobShadowCaster>([&](BlobShadowCaster &caster) {
        const Vec3 p = caster.GetTransform().Position();
        frame.shadows.push_back({Vec3(p.x, kShadowHeight, p.z), caster.radius, caster.opacity});
    });
    scene.ForEach<LineRenderer>([&](LineRenderer &line) {
        if (line.positions.size() >= 2)
            frame.AddLine(line.positions, line.width, line.color);
    });
    scene.ForEach<ParticleBurst>([&](ParticleBurst &burst) {
        const float life = burst.Lifetime();
        for (const auto &p : burst.Particles()) {
            // The share of its life a particle has used, held within 0 to 1 so that size and
            // colour never run past their end values. With a life of 2, an age of 0.5 gives 0.25,
            // and a size going from 0.2 to 0 is then 0.15.
            const float t = std::clamp(p.age / life, 0.0f, 1.0f);
            Particle &out = frame.particles.emplace_back();
            out.position = p.position;
            out.size = burst.size + (burst.endSize - burst.size) * t;
            out.colour = burst.color + (burst.endColor - burst.color) * t;
            out.blend = burst.additive ? ParticleBlend::Additive : ParticleBlend::Alpha;
        }
    });
}

// Works in two rounds. The first collects the bodies in view with their size in pixels; the second
// lets the budget choose one scale for them all and draws each at its level: 0 leaves it to its
// parts, 1 is the baked mesh, 2 the tiny form or an impostor.
void SceneView::DescribeWholeBodies(FrameDescription &frame) {
    // Reset, and the frame number advanced, before any early return, so stamps from the last frame
    // no longer match even when nothing is drawn whole.
    _wholeBodies = 0;
    // Never 0, which no body's note holds for a frame.
    _frameNumber = _frameNumber == UINT32_MAX ? 1 : _frameNumber + 1;
    Camera *camera = Camera::Main();
    if (!_renderer || !camera)
        return;
    const glm::ivec2 size = _renderer->FrameSize();
    // Kept off 0 and 180 degrees, where the tangent of half the angle would be 0 or unbounded and
    // the pixel scale below useless.
    const float fov = glm::radians(std::clamp(camera->fieldOfView, 1.0f, 179.0f));
    // The projection divides by the distance between the planes, so near stays above zero and far
    // at least twice as far: near 0.1 with far 0.05 uses 0.2 for far.
    const float nearPlane = std::max(camera->nearPlane, 1e-4f);
    const Vec3 eye = frame.camera.position;
    const Mat4 viewProjection =
        glm::perspectiveLH_NO(fov, static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1)), nearPlane,
                              std::max(camera->farPlane, 2.0f * nearPlane)) *
        glm::lookAtLH(eye, frame.camera.target, frame.camera.up);
    const Frustum frustum(viewProjection);
    // Pixels covered by one unit at depth 1. A frame 1280 high with a 90 degree view gives 1280 /
    // (2 * 1) = 640, so a radius of 0.5 at depth 10 measures 32 pixels.
    const DetailRule rule{glm::normalize(frame.camera.target - eye),
                          static_cast<float>(std::max(size.y, 1)) / (2.0f * std::tan(0.5f * fov)), frame.detail};
    // A coarse limit of zero or less turns whole bodies off.
    if (rule.pixelsPerUnitAtUnitDepth <= 0.0f || rule.settings.coarseBelowPixels <= 0.0f)
        return;

    _candidates.clear();
    _detailCandidates.clear();
    _engine.GetScene().ForEach<BodyRenderer>([&](BodyRenderer &body) {
        BodyKind *kind = KindOf(body);
        // Not a candidate, so no stamp is set and its parts are drawn one by one.
        if (!kind || kind->mesh.IsNone())
            return;
        // Culled on a sphere about the body's origin that holds its bounds, before its matrix is made: most of a
        // big crowd is out of view.
        const Transform &transform = body.GetTransform();
        // A mirrored object has a negative scale, which would otherwise shrink the reach.
        const Vec3 scale = glm::abs(transform.LossyScale());
        const float reach =
            (glm::length(kind->levels.centre) + kind->levels.radius) * std::max({scale.x, scale.y, scale.z});
        const Vec3 origin = transform.Position();
        // The first test drops a sphere wholly behind the eye: 5 units behind with a reach of 4.4
        // gives -0.6. It is cheaper than the frustum test and so comes first.
        if (glm::dot(origin - eye, rule.cameraForward) + reach <= 0.0f || !frustum.MayShow(origin, reach))
            return;
        const Mat4 model = transform.WorldMatrix();
        const Vec3 centre = Vec3(model * glm::vec4(kind->levels.centre, 1.0f));
        // The longest of the three axis columns, so the radius follows the largest scale of an
        // unevenly scaled body. Squared lengths are compared and one root is taken.
        const float stretch =
            std::sqrt(std::max({glm::dot(Vec3(model[0]), Vec3(model[0])), glm::dot(Vec3(model[1]), Vec3(model[1])),
                                glm::dot(Vec3(model[2]), Vec3(model[2]))}));
        const float radius = kind->levels.radius * stretch;
        const float depth = glm::dot(centre - eye, rule.cameraForward);
        // A closer test on the real centre. It also keeps the depth above zero for the division
        // below.
        if (depth <= 0.0f || !frustum.MayShow(centre, radius))
            return;
        // Both lists are appended together, so one index names the same body in each; the second
        // round depends on that.
        _candidates.push_back({&body, kind, model});
        _detailCandidates.push_back({radius * rule.pixelsPerUnitAtUnitDepth / depth, &kind->levels});
    });

    const float scale = _bodyBudget.Choose(_detailCandidates, rule);
    for (std::size_t i = 0; i < _candidates.size(); ++i) {
        const Candidate &candidate = _candidates[i];
        const std::uint32_t level =
            DetailBudget::Level(candidate.kind->levels, _detailCandidates[i].pixels, scale, rule.settings);
        if (level == 0)
            continue;
        const MaterialDesc *material = _content.MaterialAt(candidate.body->material);
        const Color colour = material ? material->baseColor : Color(1.0f);
        const Vec3 emissive = material ? material->emissive : Vec3(0.0f);
        const bool unlit = material && material->unlit;
        // Set ahead of the impostor branch, so the parts are hidden whichever way the body is
        // drawn.
        candidate.body->Note().drawnWhole = _frameNumber;
        // A picture is lit and opaque: a see-through or unlit body stays a mesh.
        if (level == 2 && _detailCandidates[i].pixels < rule.settings.impostorBelowPixels && colour.a >= 1.0f &&
            !unlit && HasImpostor(*candidate.kind)) {
            frame.impostors.push_back({candidate.kind->mesh, candidate.model, colour, emissive});
            candidate.body->Note().drawnTiny = _frameNumber;
            ++_wholeBodies;
            continue;
        }
        MeshItem &item = frame.meshes.emplace_back();
        item.mesh = candidate.kind->mesh;
        item.model = candidate.model;
        item.colour = colour;
        item.emissive = emissive;
        item.unlit = unlit;
        if (level == 2) {
            // Index 2 is the tiny mesh, given third to AddMesh. The tiny stamp also drops the
            // body's blob shadow.
            item.leastDetail = 2;
            candidate.body->Note().drawnTiny = _frameNumber;
        }
        ++_wholeBodies;
    }
}

// Tried once per kind, whether it works or not, so a failing kind does not repeat the bake every
// frame. The warning comes once per view, not per kind.
bool SceneView::HasImpostor(BodyKind &kind) {
    if (!kind.impostorTried) {
        kind.impostorTried = true;
        Result<void> made = _renderer->AddImpostor(kind.mesh);
        kind.impostor = made.Ok();
        if (!made && !_reportedImpostorFault) {
            _reportedImpostorFault = true;
            Log::Warning("render", made.Fault().message + "; bodies without an impostor draw as their meshes");
        }
    }
    return kind.impostor;
}

// The kind is worked out again only when the parts' stamp has changed. A noted slot is an index
// into one view's own list, so it counts only if the entry there has the same key. Key 0 stands
// for nothing to draw and takes slot -1.
SceneView::BodyKind *SceneView::KindOf(const BodyRenderer &body) {
    BodyRenderer::KindNote &note = body.Note();
    if (!note.known || note.stamp != body.PartsStamp()) {
        note.known = true;
        note.stamp = body.PartsStamp();
        note.key = BodyMeshBaker::KindOf(body);
        note.slot = note.key == 0 ? -1 : SlotOfKind(note.key, body);
    } else if (note.slot >= 0 && (static_cast<std::size_t>(note.slot) >= _bodyKinds.size() ||
                                  _bodyKinds[static_cast<std::size_t>(note.slot)].key != note.key)) {
        // Noted by another scene view.
        note.slot = SlotOfKind(note.key, body);
    }
    return note.slot >= 0 ? &_bodyKinds[static_cast<std::size_t>(note.slot)] : nullptr;
}

// Needs the renderer; DescribeWholeBodies returns before getting here when there is none.
int SceneView::SlotOfKind(std::uint64_t key, const BodyRenderer &body) {
    if (auto found = _kindSlots.find(key); found != _kindSlots.end())
        return found->second;
    // Baked from the first body of its kind, as it stands when it first shows (its rest pose on arrival).
    const MeshData fine = _baker.Bake(body, kBakedSegments);
    const MeshData crowd = _baker.Bake(body, kBakedSegments, true);
    const MeshData tiny = _baker.BakePlainest(body);
    BodyKind &kind = _bodyKinds.emplace_back();
    kind.key = key;
    // The crowd form is the renderer's coarse level, so the frame's budget may draw it at any size.
    kind.mesh = _renderer->AddMesh(fine, crowd, tiny);
    // Here the levels are the parts one by one, the body whole, and the body whole at its tiny level.
    kind.levels = BoundsOf(fine);
    kind.levels.hasLevel = {true, true, true};
    // The first count comes from a bake at twelve segments made only to be counted and then
    // dropped.
    kind.levels.triangles = {TrianglesOf(_baker.Bake(body, kPartsSegments)), TrianglesOf(fine), TrianglesOf(tiny)};
    // Entries are appended and never removed, so a slot stays valid for the life of the view.
    const int slot = static_cast<int>(_bodyKinds.size()) - 1;
    _kindSlots.emplace(key, slot);
    return slot;
}

// Stamps need no clearing, since a new frame number makes the old ones fail. A null body gives
// false.
bool SceneView::DrawnWhole(const BodyRenderer *body) const {
    return body && body->Note().drawnWhole == _frameNumber;
}

void SceneView::DescribeUi(FrameDescription &frame) {
    // World canvases first, so screen UI stays on top of health bars.
    _ui.ForEachDrawn([&](const UiDrawItem &item) {
        if (item.canvas.IsWorldSpace())
            AddUiElement(frame, item, true);
    });
    _ui.ForEachDrawn([&](const UiDrawItem &item) {
        if (!item.canvas.IsWorldSpace())
            AddUiElement(frame, item, false);
    });
}

// One element can give two items, the image and then its text, so a label lies over its own
// background.
void SceneView::AddUiElement(FrameDescription &frame, const UiDrawItem &item, bool world) {
    Rect area = item.area;
    float scale = item.scale;
    if (world) {
        // Project the element's corners to the screen; a bar facing the camera stays a rectangle.
        Camera *camera = Camera::Main();
        if (!camera)
            return;
        const Vec3 a = camera->WorldToScreen(item.canvas.ToWorld(area.min));
        const Vec3 b = camera->WorldToScreen(item.canvas.ToWorld(area.Max()));
        // A corner level with or behind the camera has no usable screen position, so the whole
        // element is dropped.
        if (a.z <= 0.0f || b.z <= 0.0f)
            return;
        // Projection can swap the corners, so they are sorted to keep the size from going
        // negative.
        const Vec2 lo(std::min(a.x, b.x), std::min(a.y, b.y));
        const Vec2 hi(std::max(a.x, b.x), std::max(a.y, b.y));
        // Screen pixels per canvas unit, which radii, ring thickness and font size then follow: a
        // bar 100 wide that covers 50 pixels gives 0.5 times the item's scale. A width of zero
        // keeps the item's scale.
        scale = area.size.x > 0.0f ? (hi.x - lo.x) / area.size.x * item.scale : item.scale;
        area = Rect{lo, hi - lo};
    }
    if (const auto *image = item.object.Get<UiImage>(); image && image->IsActive()) {
        UiItem &out = frame.ui.emplace_back();
        out.position = area.min;
        out.size = area.size;
        out.colour = image->color;
        out.cornerRadius = image->cornerRadius * scale;
        out.thickness = image->ringThickness * scale;
        out.fill = image->FillAmount();
        switch (image->Shape()) {
        case UiImageShape::Rect:
            out.shape = UiShape::Solid;
            break;
        case UiImageShape::Rounded:
            out.shape = UiShape::RoundedRect;
            break;
        case UiImageShape::Circle:
            out.shape = UiShape::Circle;
            break;
        case UiImageShape::Ring:
            out.shape = UiShape::Ring;
            break;
        }
        // A sprite overrides the shape chosen above, and a radial or horizontal fill below
        // overrides both, though the icon stays set.
        if (!image->sprite.empty()) {
            out.shape = UiShape::Icon;
            out.icon = FindIcon(image->sprite);
        }
        if (image->FillMethod() == UiFillMethod::Radial)
            out.shape = UiShape::RadialFill;
        else if (image->FillMethod() == UiFillMethod::Horizontal)
            out.shape = UiShape::HorizontalFill;
    }
    if (const auto *text = item.object.Get<UiText>(); text && text->IsActive() && !text->text.empty()) {
        UiItem style;
        style.position = area.min;
        style.size = area.size;
        style.colour = text->color;
        style.fontPixels = text->fontSize * scale;
        style.weight = text->bold ? FontWeight::Bold : FontWeight::Regular;
        switch (text->Alignment()) {
        case UiTextAlignment::Left:
            style.align = TextAlign::Left;
            break;
        case UiTextAlignment::Center:
            style.align = TextAlign::Centre;
            break;
        case UiTextAlignment::Right:
            style.align = TextAlign::Right;
            break;
        }
        style.effect = TextEffect::Outline;
        // Follows the text's alpha so the outline fades with it: text at 0.5 gets an outline at
        // 0.275.
        style.effectColour = Color(0.0f, 0.0f, 0.0f, 0.55f * text->color.a);
        // At least one pixel, so small text keeps its outline: a scale of 0.2 would give 0.5 and
        // uses 1, a scale of 2 gives 5.
        style.effectPixels = std::max(1.0f, 2.5f * scale);
        frame.AddText(text->text, style);
    }
}

} // namespace platform
