#pragma once
// Turns the scene into a frame for the renderer: the camera, light and fog of the level, every mesh, body part,
// shadow, line and particle, the world-space canvases (health bars) and the screen UI, in drawing order.
// It is frame step 10; building a frame allocates nothing once the lists have grown.

#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/gl/FrameDescription.h"

namespace platform {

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
    void DescribeUi(FrameDescription &frame);
    void AddUiElement(FrameDescription &frame, const UiDrawItem &item, bool world);

    Engine &_engine;
    UiSystem &_ui;
    const ContentLibrary &_content;
    Renderer *_renderer = nullptr;
    FrameDescription _frame;
};

} // namespace platform
