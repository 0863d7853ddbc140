// The recorder's two halves side by side: frames are encoded on a thread
// of their own while the next ones are drawn, so GL stays on the caller's
// thread and neither half waits for the other. A few frames can wait
// between the two, so that a slow frame on one side does not stall the
// other.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "crawl/capture.h"
#include "record/encoder.h"

class EncodingPipeline {
public:
    explicit EncodingPipeline(VideoEncoder& encoder);  // starts the encoding thread
    ~EncodingPipeline();                                // stops it, dropping what waits
    EncodingPipeline(const EncodingPipeline&) = delete;
    EncodingPipeline& operator=(const EncodingPipeline&) = delete;

    // Hands the frame on, once there is room; throws what made the encoder
    // fail, if it has.
    void add(RgbFrame frame);

    // Waits until every frame is encoded and completes the file; throws what
    // made the encoder fail, if it has.
    void finish();

private:
    void encodeAll();  // the encoding thread
    void stop();
    void rethrow();    // the encoder's failure, if any; the caller holds lock_

    static constexpr std::size_t kWaiting = 4;  // frames drawn and not yet encoded, at most

    VideoEncoder& encoder_;
    std::mutex lock_;
    std::condition_variable changed_;  // a frame added or taken, the end, a failure
    std::deque<RgbFrame> waiting_;
    bool ending_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};
