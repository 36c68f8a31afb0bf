#include "platform/graphics/SceneView.h"

#include "platform/core/Math.h"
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

namespace platform {
namespace {

constexpr float kShadowHeight = 0.02f;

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

Vec3 Rgb(Color c) {
    return Vec3(c);
}

} // namespace

SceneView::SceneView(Engine &engine, UiSystem &ui, const ContentLibrary &content)
    : _engine(engine), _ui(ui), _content(content) {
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

void SceneView::Describe(FrameDescription &frame) {
    frame.Clear();
    DescribeWorld(frame);
    DescribeUi(frame);
}

void SceneView::DescribeWorld(FrameDescription &frame) {
    Scene &scene = _engine.GetScene();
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
        frame.camera.target = camera->Position() + camera->Forward();
        frame.camera.up = camera->Up();
        frame.camera.verticalFovDegrees = camera->fieldOfView;
        frame.camera.nearPlane = camera->nearPlane;
        frame.camera.farPlane = camera->farPlane;
        frame.detail = {camera->coarseBelowPixels, camera->tinyBelowPixels, camera->triangleBudget};
    }
    auto materialOf = [&](MaterialRef ref, Color tint, MeshItem &item) {
        const MaterialDesc *material = _content.MaterialAt(ref);
        item.colour = (material ? material->baseColor : Color(1.0f)) * tint;
        item.emissive = material ? material->emissive : Vec3(0.0f);
        item.unlit = material && material->unlit;
    };
    scene.ForEach<MeshRenderer>([&](MeshRenderer &r) {
        MeshItem &item = frame.meshes.emplace_back();
        item.mesh = MeshFor(r.Shape());
        item.model = r.GetTransform().WorldMatrix();
        materialOf(r.material, r.tint, item);
        if (r.castShadow) {
            const Vec3 p = r.GetTransform().Position();
            const Vec3 s = r.GetTransform().LossyScale();
            frame.shadows.push_back({Vec3(p.x, kShadowHeight, p.z), 0.6f * std::max(s.x, s.z), 0.45f});
        }
    });
    scene.ForEach<BodyPart>([&](BodyPart &part) {
        MeshItem &item = frame.meshes.emplace_back();
        item.mesh = MeshFor(part.Shape());
        item.model = part.GetTransform().WorldMatrix();
        const BodyRenderer *body = part.Body();
        materialOf(body ? body->material : MaterialRef{}, part.tint, item);
    });
    scene.ForEach<BodyRenderer>([&](BodyRenderer &body) {
        if (body.shadowRadius <= 0.0f)
            return;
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
            const float t = std::clamp(p.age / life, 0.0f, 1.0f);
            Particle &out = frame.particles.emplace_back();
            out.position = p.position;
            out.size = burst.size + (burst.endSize - burst.size) * t;
            out.colour = burst.color + (burst.endColor - burst.color) * t;
            out.blend = burst.additive ? ParticleBlend::Additive : ParticleBlend::Alpha;
        }
    });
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
        if (a.z <= 0.0f || b.z <= 0.0f)
            return;
        const Vec2 lo(std::min(a.x, b.x), std::min(a.y, b.y));
        const Vec2 hi(std::max(a.x, b.x), std::max(a.y, b.y));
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
        style.effectColour = Color(0.0f, 0.0f, 0.0f, 0.55f * text->color.a);
        style.effectPixels = std::max(1.0f, 2.5f * scale);
        frame.AddText(text->text, style);
    }
}

} // namespace platform
