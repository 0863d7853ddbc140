// Test support: a video file or image sequence read back with FFmpeg's
// libraries, every frame converted to RGB with the colour matrix the file
// names, and its alpha channel apart when it has one.
#pragma once

#include <string>
#include <vector>

#include "crawl/capture.h"

struct DecodedVideo {
    std::string container;      // the demuxer's name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    std::string codec;          // "h264", "vp9"
    std::string pixelFormat;    // of the decoded frames: "yuv420p", "yuva420p", "rgba"
    // The stream's colour tags, in ffprobe's words: "tv" or "pc", "bt709", "unknown"...
    std::string colorRange, colorSpace, colorPrimaries, colorTransfer;
    int width = 0;
    int height = 0;
    int rateNum = 0, rateDen = 1;   // the stream's frame rate
    double duration = 0.0;          // seconds, as the container gives it
    std::vector<RgbFrame> frames;   // in display order; straight colour where there is alpha
    std::vector<double> times;      // each frame's time, seconds, from its best-effort timestamp
    std::vector<bool> keys;         // whether each frame is a key frame, which decodes on its own
    std::vector<std::vector<unsigned char>> alphas;  // a plane for each frame, when the video has alpha
};

// Reads the whole file (or the sequence, given as its pattern,
// DIR/NAME%06d.png); throws std::runtime_error when it cannot. VP9 with
// alpha is decoded with libvpx, which reads the alpha channel that
// FFmpeg's own VP9 decoder leaves aside.
DecodedVideo decodeVideo(const std::string& path);

// Peak signal-to-noise ratio of b's luma against a's, in dB: BT.709 luma
// worked out from the RGB of both. A video halves colour in both directions
// (yuv420p), which blurs the colour at the edges of thin yellow lines on
// black whatever the encoder does; the picture's detail is in the luma.
// Infinite when they are equal; 0 when their sizes differ.
double lumaPsnr(const RgbFrame& a, const RgbFrame& b);

// The frame with alpha laid over black.
RgbFrame overBlack(const RgbFrame& colour, const std::vector<unsigned char>& alpha);

// A PNG picture (the recorder's or the snapshot tool's) as RGB; throws
// std::runtime_error when it cannot be read.
RgbFrame readPng(const std::string& path);
