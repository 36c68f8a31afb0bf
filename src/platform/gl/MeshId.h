#pragma once
// Small handles to meshes the renderer holds. Zero means none, so a default MeshId draws nothing.

#include <cstdint>

namespace platform {

struct MeshId {
    std::uint32_t value = 0;
    bool IsNone() const { return value == 0; }
    friend bool operator==(MeshId, MeshId) = default;
};

// Made when the renderer starts, always with these ids.
inline constexpr MeshId kBoxMesh{1};      // 1 x 1 x 1
inline constexpr MeshId kSphereMesh{2};   // radius 0.5
inline constexpr MeshId kCapsuleMesh{3};  // radius 0.5, height 2, along y
inline constexpr MeshId kCylinderMesh{4}; // radius 0.5, height 2, along y
inline constexpr MeshId kConeMesh{5};     // radius 0.5, height 1, tip up
inline constexpr MeshId kPlaneMesh{6};    // 1 x 1 in x-z, facing +y
inline constexpr MeshId kQuadMesh{7};     // 1 x 1 in x-y, facing -z
inline constexpr MeshId kTorusMesh{8};    // ring radius 0.5, tube radius 0.15, around y
inline constexpr std::uint32_t kStandardMeshCount = 8;

} // namespace platform
