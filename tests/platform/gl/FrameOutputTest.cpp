/*
 * Renders small frames, writes them as PNG files and decodes them again with stb_image, to check
 * size, row order and colours as another program would see them. A second case checks that a
 * failed write is reported with the path.
 */
#include "RenderFixture.h"

#include <filesystem>
#include <memory>
#include <stb/stb_image.h>
#include <unistd.h>

namespace platform::testing {
namespace {

using FrameOutputTest = RenderTest;

// The process id keeps test runs at the same time apart: process 4711 gets render-test-4711.png.
std::string TempPngPath(const char *name) {
    return (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()) + ".png"))
        .string();
}

TEST_F(FrameOutputTest, PngHasTheFrameSizeAndTheTopRowFirst) {
    renderer().Resize(72, 40);
    FrameDescription frame = FrontView();
    UiItem topStrip;
    // UI y counts upwards, so 36 to 40 is the top edge of a 40 pixel high frame and must land in
    // the file's first rows.
    topStrip.position = {0, 36};
    topStrip.size = {72, 4};
    topStrip.colour = {1, 0, 0, 1};
    frame.ui.push_back(topStrip);
    renderer().Render(frame);
    const std::string path = TempPngPath("render-test");
    auto written = renderer().WritePng(path);
    ASSERT_TRUE(written.Ok()) << written.Fault().message;

    int width = 0;
    int height = 0;
    int channels = 0;
    ASSERT_EQ(stbi_info(path.c_str(), &width, &height, &channels), 1);
    EXPECT_EQ(width, 72);
    EXPECT_EQ(height, 40);
    struct Free {
        void operator()(unsigned char *pixels) const { stbi_image_free(pixels); }
    };
    // The final 3 forces three bytes a pixel whatever the file holds, so the last row starts at
    // byte 39 * 72 * 3 = 8424.
    std::unique_ptr<unsigned char, Free> pixels(stbi_load(path.c_str(), &width, &height, &channels, 3));
    ASSERT_NE(pixels, nullptr);
    const unsigned char *firstRow = pixels.get();
    const unsigned char *lastRow = pixels.get() + (height - 1) * width * 3;
    EXPECT_TRUE(Near({firstRow[0], firstRow[1], firstRow[2]}, {255, 0, 0}, 1));
    EXPECT_TRUE(Near({lastRow[0], lastRow[1], lastRow[2]}, ToRgb(kSkyColour), 2));
    std::filesystem::remove(path);
}

TEST_F(FrameOutputTest, WritingToAFolderThatDoesNotExistFailsWithTheReason) {
    renderer().Render(FrontView());
    auto written = renderer().WritePng("/no/such/folder/frame.png");
    ASSERT_FALSE(written.Ok());
    EXPECT_NE(written.Fault().message.find("/no/such/folder/frame.png"), std::string::npos);
}

} // namespace
} // namespace platform::testing
