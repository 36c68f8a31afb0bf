#pragma once
// One headless renderer per test suite (making a GL context costs tens of milliseconds), and small helpers to
// look at the frame it draws.

#include "platform/gl/Renderer.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace platform::testing {

inline glm::vec3 kSkyColour(0.2f, 0.3f, 0.4f);

// A camera on -z looking at the origin along +z, with no fog and a light shining the way the camera looks.
inline FrameDescription FrontView() {
    FrameDescription frame;
    frame.camera.position = {0.0f, 0.0f, -5.0f};
    frame.camera.target = {0.0f, 0.0f, 0.0f};
    frame.camera.verticalFovDegrees = 60.0f;
    frame.lighting.lightDirection = {0.0f, 0.0f, 1.0f};
    frame.lighting.lightColour = glm::vec3(0.6f);
    frame.lighting.ambientColour = glm::vec3(0.3f);
    frame.lighting.fogStart = 1000.0f;
    frame.lighting.fogEnd = 0.0f;
    frame.sky.topColour = kSkyColour;
    frame.sky.bottomColour = kSkyColour;
    return frame;
}

inline MeshItem Item(MeshId mesh, glm::vec3 position, glm::vec4 colour, glm::vec3 scale = glm::vec3(1.0f)) {
    MeshItem item;
    item.mesh = mesh;
    item.model = glm::scale(glm::translate(glm::mat4(1.0f), position), scale);
    item.colour = colour;
    return item;
}

// Colours as 0..255 integers, for readable failure messages.
struct Rgb {
    int r, g, b;
};

inline std::ostream &operator<<(std::ostream &out, const Rgb &c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline Rgb ToRgb(glm::vec3 c) {
    return {static_cast<int>(c.r * 255.0f + 0.5f), static_cast<int>(c.g * 255.0f + 0.5f),
            static_cast<int>(c.b * 255.0f + 0.5f)};
}

inline bool Near(Rgb a, Rgb b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class RenderTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        auto made = Renderer::CreateHeadless(96, 128);
        ASSERT_TRUE(made.Ok()) << made.Fault().message;
        shared = std::make_unique<Renderer>(std::move(made.Value()));
    }
    static void TearDownTestSuite() { shared.reset(); }

protected:
    void SetUp() override {
        ASSERT_NE(shared, nullptr);
        shared->Resize(96, 128);
    }

    Renderer &renderer() { return *shared; }

    Rgb PixelAt(int x, int y) {
        auto pixel = shared->ReadPixel(x, y);
        EXPECT_TRUE(pixel.Ok()) << pixel.Fault().message;
        if (!pixel)
            return {-1, -1, -1};
        return {pixel->r, pixel->g, pixel->b};
    }
    Rgb Centre() { return PixelAt(shared->FrameSize().x / 2, shared->FrameSize().y / 2); }

    static inline std::unique_ptr<Renderer> shared;
};

} // namespace platform::testing
