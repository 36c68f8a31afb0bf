#pragma once
// One mesh with one material, drawn with its object's world transform. Like every look component it is kept free
// of GL, so game code and headless tests use it directly; SceneView reads it each frame.

#include "platform/core/Component.h"
#include "platform/core/Types.h"
#include "platform/graphics/MeshShape.h"

#include <string>

namespace platform {

class MeshRenderer : public Component {
    GAME_CLASS(MeshRenderer, Component)
public:
    std::string mesh = "box";
    MaterialRef material;
    // Multiplies the material's colour; details such as eyes keep their own colour this way.
    Color tint{1.0f};
    bool castShadow = false;

    MeshShape Shape() const;
    Result<void> CheckContent() const;

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    void TellBody() const;
};

} // namespace platform
