// The recorder's video file or image sequence: RGB frames converted and
// encoded with FFmpeg's libraries, in the format the output's name chose,
// opaque or as an overlay with alpha.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "record/options.h"

struct RgbFrame;

struct EncodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes a video of width x height frames at `fps` frames a second to
// `path`, which may be named anything: the format is given (for an image
// sequence `path` is its pattern, NAME%06d.png). `transparent`: each frame
// becomes the crawl's yellow with its brightness as alpha. Throws
// EncodeError, saying what failed and why.
class VideoEncoder {
public:
    VideoEncoder(const std::string& path, VideoFormat format, bool transparent, int width, int height, int fps);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Converts the frame (which must be width x height) and encodes it as
    // the next one.
    void addFrame(const RgbFrame& frame);

    // Encodes what the encoder still holds, completes and closes the file.
    void finish();

    struct Parts;  // the libraries' objects, set up step by step in encoder.cpp

private:
    std::unique_ptr<Parts> parts_;
};

// The encoder's name for a format, opaque or with alpha: "libx264",
// "libvpx-vp9", "prores_ks", "png"; nullptr when it has none.
const char* encoderName(VideoFormat format, bool transparent);
