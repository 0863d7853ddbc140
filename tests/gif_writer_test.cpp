// The snapshot tool's animated GIF, read back with giflib: every frame shows
// exactly the picture given, however little changed, and the animation loops.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gif_lib.h>

#include "gif_writer.h"
#include "scratch_dir.h"

namespace {

constexpr int kWidth = 40, kHeight = 20;

RgbFrame blackFrame() { return {kWidth, kHeight, std::vector<unsigned char>(kWidth * kHeight * 3, 0)}; }

void setLevel(RgbFrame& f, int x, int y, unsigned char level) {
    unsigned char* p = &f.rgb[static_cast<std::size_t>((y * kWidth + x) * 3)];
    p[0] = p[1] = level;
    p[2] = 0;
}

// The pictures the decoder shows, one per frame: each image drawn over the
// one before, as a viewer does when no frame is disposed.
std::vector<RgbFrame> decode(const std::string& path, int& delay, bool& loops) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) throw std::runtime_error("cannot decode " + path);
    std::vector<RgbFrame> shown;
    RgbFrame canvas = blackFrame();
    // The NETSCAPE2.0 block and its sub-block with the loop count (0: for
    // ever); giflib files blocks before the first image under that image.
    loops = false;
    for (const auto& [count, blocks] : {std::pair{gif->ExtensionBlockCount, gif->ExtensionBlocks},
                                        std::pair{gif->SavedImages[0].ExtensionBlockCount, gif->SavedImages[0].ExtensionBlocks}})
        for (int e = 0; e + 1 < count; ++e)
            if (blocks[e].Function == APPLICATION_EXT_FUNC_CODE && blocks[e].ByteCount == 11 &&
                std::memcmp(blocks[e].Bytes, "NETSCAPE2.0", 11) == 0)
                loops = blocks[e + 1].ByteCount == 3 && blocks[e + 1].Bytes[0] == 1 && blocks[e + 1].Bytes[1] == 0 &&
                        blocks[e + 1].Bytes[2] == 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock timing{};
        DGifSavedExtensionToGCB(gif, i, &timing);
        delay = timing.DelayTime;
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        for (int y = 0; y < image.ImageDesc.Height; ++y)
            for (int x = 0; x < image.ImageDesc.Width; ++x) {
                const GifColorType c = map->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
                unsigned char* p = &canvas.rgb[static_cast<std::size_t>(
                    ((image.ImageDesc.Top + y) * kWidth + image.ImageDesc.Left + x) * 3)];
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            }
        shown.push_back(canvas);
    }
    DGifCloseFile(gif, &error);
    return shown;
}

TEST(GifWriter, EveryFrameShowsItsPictureAndTheAnimationLoops) {
    std::vector<RgbFrame> frames(5, blackFrame());
    setLevel(frames[0], 3, 4, 255);  // a first frame with something in it
    frames[1] = frames[0];
    setLevel(frames[1], 39, 19, 128);  // one changed pixel in the far corner
    frames[2] = frames[1];             // nothing changed
    frames[3] = blackFrame();          // all gone again
    for (int x = 0; x < kWidth; ++x) setLevel(frames[4], x, 10, static_cast<unsigned char>(x * 6));  // many levels

    ScratchDir dir;
    const std::string path = (dir.path() / "crawl.gif").string();
    GifWriter writer(path, kWidth, kHeight, 7);
    for (const RgbFrame& f : frames) writer.addFrame(f);
    writer.close();

    int delay = 0;
    bool loops = false;
    const std::vector<RgbFrame> shown = decode(path, delay, loops);
    ASSERT_EQ(shown.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(shown[i].rgb == frames[i].rgb) << "frame " << i;
    EXPECT_EQ(delay, 7);
    EXPECT_TRUE(loops);
}

TEST(GifWriter, RefusesWhatTheCrawlCannotDraw) {
    ScratchDir dir;
    GifWriter writer((dir.path() / "crawl.gif").string(), kWidth, kHeight, 4);
    RgbFrame blue = blackFrame();
    blue.rgb[2] = 255;
    EXPECT_THROW(writer.addFrame(blue), std::runtime_error);
    EXPECT_THROW(writer.addFrame(RgbFrame{kWidth + 1, kHeight, std::vector<unsigned char>((kWidth + 1) * kHeight * 3)}),
                 std::runtime_error);
}

TEST(GifWriter, UnwritablePathThrows) {
    EXPECT_THROW(GifWriter("/nonexistent-folder/crawl.gif", kWidth, kHeight, 4), std::runtime_error);
}

}  // namespace
