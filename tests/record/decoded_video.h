// Test support: a video file read back with FFmpeg's libraries, every frame
// converted to RGB with the colour matrix the file names.
#pragma once

#include <string>
#include <vector>

#include "crawl/capture.h"

struct DecodedVideo {
    std::string container;      // the demuxer's name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    std::string codec;          // "h264", "vp9"
    std::string pixelFormat;    // "yuv420p"
    int width = 0;
    int height = 0;
    int rateNum = 0, rateDen = 1;   // the stream's frame rate
    double duration = 0.0;          // seconds, as the container gives it
    std::vector<RgbFrame> frames;   // in display order
};

// Reads the whole file; throws std::runtime_error when it cannot.
DecodedVideo decodeVideo(const std::string& path);
