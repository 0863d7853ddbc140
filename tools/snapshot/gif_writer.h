// An animated GIF of crawl frames, written with giflib as the frames come.
//
// The crawl draws only black and shades of yellow (c, c, 0), so a palette of
// the 256 yellow levels shows every frame exactly, with no dithering. Each
// frame after the first stores only the rectangle that changed.
#pragma once

#include <string>
#include <vector>

#include "crawl/capture.h"

struct GifFileType;

class GifWriter {
public:
    // Opens `path` for frames of width x height, each shown for `delay`
    // hundredths of a second, looping for ever. Throws std::runtime_error.
    GifWriter(const std::string& path, int width, int height, int delay);
    ~GifWriter();  // closes the file if close() was not called
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    void addFrame(const RgbFrame& frame);  // throws std::runtime_error
    void close();                          // throws std::runtime_error

private:
    GifFileType* gif_ = nullptr;
    std::string path_;
    int width_, height_, delay_;
    std::vector<unsigned char> previous_;  // palette indices of the frame before
};
