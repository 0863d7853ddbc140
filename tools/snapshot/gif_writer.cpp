// GifWriter: yellow-level palette, a looping animation, changed rectangles only.
#include "gif_writer.h"

#include <algorithm>
#include <stdexcept>

#include <gif_lib.h>

namespace {

constexpr int kLevels = 256;  // palette entry i is (i, i, 0)

// The palette index of a pixel: its red level. Anything but black or yellow
// cannot come from the crawl and is refused.
unsigned char levelOf(const unsigned char* rgb) {
    if (rgb[0] != rgb[1] || rgb[2] != 0) throw std::runtime_error("a pixel that is neither black nor yellow");
    return rgb[0];
}

}  // namespace

GifWriter::GifWriter(const std::string& path, int width, int height, int delay)
    : path_(path), width_(width), height_(height), delay_(delay) {
    int error = 0;
    gif_ = EGifOpenFileName(path.c_str(), false, &error);
    if (gif_ == nullptr) throw std::runtime_error("cannot write " + path + ": " + GifErrorString(error));
    ColorMapObject* palette = GifMakeMapObject(kLevels, nullptr);
    for (int i = 0; i < kLevels; ++i)
        palette->Colors[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i), 0};
    EGifSetGifVersion(gif_, true);
    const bool ok = EGifPutScreenDesc(gif_, width, height, 8, 0, palette) == GIF_OK;
    GifFreeMapObject(palette);
    // The NETSCAPE2.0 application block: loop count 0, for ever.
    const GifByteType loop[] = {1, 0, 0};
    if (!ok || EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif_, sizeof loop, loop) != GIF_OK || EGifPutExtensionTrailer(gif_) != GIF_OK)
        throw std::runtime_error("cannot write " + path + ": " + GifErrorString(gif_->Error));
}

GifWriter::~GifWriter() {
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
}

void GifWriter::addFrame(const RgbFrame& frame) {
    if (frame.width != width_ || frame.height != height_) throw std::runtime_error("a frame of another size");
    std::vector<unsigned char> levels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (std::size_t k = 0; k < levels.size(); ++k) levels[k] = levelOf(&frame.rgb[3 * k]);

    // The rectangle in which this frame differs from the one before; all of
    // the first frame. An unchanged frame still stores one pixel, to keep time.
    int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
    if (!previous_.empty()) {
        left = width_, top = height_, right = -1, bottom = -1;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const std::size_t k = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
                if (levels[k] == previous_[k]) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        if (right < 0) left = right = top = bottom = 0;
    }

    GraphicsControlBlock timing{};
    timing.DisposalMode = DISPOSE_DO_NOT;  // later frames draw over this one
    timing.DelayTime = delay_;
    timing.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType block[4];
    const std::size_t size = EGifGCBToExtension(&timing, block);
    const int w = right - left + 1, h = bottom - top + 1;
    bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), block) == GIF_OK &&
              EGifPutImageDesc(gif_, left, top, w, h, false, nullptr) == GIF_OK;
    for (int y = top; ok && y <= bottom; ++y)
        ok = EGifPutLine(gif_, &levels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(left)], w) == GIF_OK;
    if (!ok) throw std::runtime_error("cannot write " + path_ + ": " + GifErrorString(gif_->Error));
    previous_ = std::move(levels);
}

void GifWriter::close() {
    int error = 0;
    GifFileType* gif = gif_;
    gif_ = nullptr;
    if (EGifCloseFile(gif, &error) != GIF_OK) throw std::runtime_error("cannot write " + path_ + ": " + GifErrorString(error));
}
