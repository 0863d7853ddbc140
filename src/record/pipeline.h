// The recorder's two halves side by side: each frame is encoded on a
// thread of its own while the next is drawn, so GL stays on the caller's
// thread and neither half waits for the other.
#pragma once

#include <future>

#include "crawl/capture.h"
#include "record/encoder.h"

class EncodingPipeline {
public:
    explicit EncodingPipeline(VideoEncoder& encoder) : encoder_(encoder) {}
    ~EncodingPipeline();  // waits for the frame in hand, if any
    EncodingPipeline(const EncodingPipeline&) = delete;
    EncodingPipeline& operator=(const EncodingPipeline&) = delete;

    // Waits for the frame before (its failure is thrown here), then starts
    // encoding this one.
    void add(RgbFrame frame);

    // Waits for the last frame and completes the file.
    void finish();

private:
    VideoEncoder& encoder_;
    std::future<void> encoding_;
};
