#pragma once
// Turns the scene into a frame for the renderer: the camera, light and fog of the level, every mesh, body part,
// shadow, line and particle, the world-space canvases (health bars) and the screen UI, in drawing order.
// It is frame step 10; building a frame allocates nothing once the lists have grown.

#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/gl/DetailBudget.h"
#include "platform/gl/FrameDescription.h"
#include "platform/graphics/BodyMeshBaker.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace platform {

class BodyRenderer;
class Renderer;
class UiSystem;
struct UiDrawItem;

class SceneView final : public FrameHooks {
public:
    SceneView(Engine &engine, UiSystem &ui, const ContentLibrary &content);
    ~SceneView() override;
    SceneView(const SceneView &) = delete;
    SceneView &operator=(const SceneView &) = delete;

    // No renderer: the frame is neither described nor drawn (a headless frame that is not shot costs nothing here).
    void SetRenderer(Renderer *renderer) { _renderer = renderer; }
    void Render() override;
    // Fills the frame from the scene as it stands.
    void Describe(FrameDescription &frame);
    // The last frame handed to the renderer.
    const FrameDescription &LastFrame() const { return _frame; }

private:
    void DescribeWorld(FrameDescription &frame);
    // Far or small-looking bodies (by the camera's detail settings) become one item of their kind's baked mesh;
    // their parts are then left out of the frame. Needs the renderer, which holds the baked meshes.
    void DescribeWholeBodies(FrameDescription &frame);
    bool DrawnWhole(const BodyRenderer *body) const;
    void DescribeUi(FrameDescription &frame);
    void AddUiElement(FrameDescription &frame, const UiDrawItem &item, bool world);

    Engine &_engine;
    UiSystem &_ui;
    const ContentLibrary &_content;
    Renderer *_renderer = nullptr;
    FrameDescription _frame;

    // A kind of body, baked the first time one is seen.
    struct BodyKind {
        std::uint64_t key = 0;
        MeshId mesh;
        MeshBounds levels; // bounds of the baked mesh; levels: the parts one by one, the baked mesh, its crowd form
        bool impostorTried = false; // baked into the renderer's impostors the first time one could draw as such
        bool impostor = false;
    };
    struct Candidate {
        const BodyRenderer *body;
        BodyKind *kind;
        Mat4 model;
    };
    // The body's kind, from the note the body keeps of it while its parts stay as they were; null for a body with
    // nothing to draw.
    BodyKind *KindOf(const BodyRenderer &body);
    // Whether bodies of `kind` can draw as impostors, baking them the first time it is asked.
    bool HasImpostor(BodyKind &kind);
    int SlotOfKind(std::uint64_t key, const BodyRenderer &body);

    BodyMeshBaker _baker;
    std::deque<BodyKind> _bodyKinds; // a deque: kinds baked in the middle of a frame leave the others in place
    std::unordered_map<std::uint64_t, int> _kindSlots;
    std::vector<Candidate> _candidates;
    std::vector<DetailCandidate> _detailCandidates;
    std::uint32_t _frameNumber = 0;
    int _wholeBodies = 0; // drawn as one mesh this frame
    DetailBudget _bodyBudget;
    bool _reportedImpostorFault = false;
};

} // namespace platform
