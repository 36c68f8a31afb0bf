#pragma once
// Icons drawn in code into one RGBA atlas at start. Names are looked up once (FindIcon) and kept as an IconId,
// so no string travels with a frame. An unknown name gives the missing icon, a magenta square, and one log line.

#include <cstdint>
#include <glm/vec4.hpp>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

struct IconId {
    std::uint16_t value = 0; // 0: the missing icon
    friend bool operator==(IconId, IconId) = default;
};

// "sword" (also "damage"), "lightning" ("attack_speed"), "boot" ("move_speed"), "plus_bullet" ("extra_bullet"),
// "meteor", "dinosaur", "heart" ("health"), "coin", "coin_grey", "skull", "star", "play", "hand".
IconId FindIcon(std::string_view name);
std::span<const std::string_view> IconNames();

struct IconAtlasImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // straight alpha, first row at the bottom (as GL samples it)
};

inline constexpr int kIconCellPixels = 64;

// The atlas, built on first use and kept for the process.
const IconAtlasImage &SharedIconAtlas();
// Texture coordinates of an icon: (u0, v0, u1, v1), v up.
glm::vec4 IconUvRect(IconId icon);

} // namespace platform
