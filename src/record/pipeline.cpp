// The recorder's drawing and encoding side by side.
#include "record/pipeline.h"

#include <utility>

// The thread uses the lock, the queue and the flags at once, so thread_ has to stay the last
// member declared: members are initialised in that order.
EncodingPipeline::EncodingPipeline(VideoEncoder& encoder) : encoder_(encoder), thread_([this] { encodeAll(); }) {}

EncodingPipeline::~EncodingPipeline() {
    {
        // Unwinding from a failure: what waits is not wanted any more.
        std::lock_guard<std::mutex> guard(lock_);
        waiting_.clear();
    }
    stop();
}

void EncodingPipeline::encodeAll() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return !waiting_.empty() || ending_; });
        if (waiting_.empty()) return;  // ending, and all is encoded
        RgbFrame frame = std::move(waiting_.front());
        waiting_.pop_front();
        // Wakes an add() that waits for room. The frame being encoded has left the queue, so up to
        // five exist here: four waiting and one in the encoder.
        changed_.notify_all();
        // Encoding runs unlocked, so add() can queue frames meanwhile.
        guard.unlock();
        try {
            encoder_.addFrame(frame);
        } catch (...) {
            guard.lock();
            failure_ = std::current_exception();
            waiting_.clear();
            changed_.notify_all();
            return;
        }
        guard.lock();
    }
}

void EncodingPipeline::rethrow() {
    if (failure_) std::rethrow_exception(failure_);
}

void EncodingPipeline::add(RgbFrame frame) {
    std::unique_lock<std::mutex> guard(lock_);
    // A failure ends the wait too, since no thread is left to make room.
    changed_.wait(guard, [this] { return waiting_.size() < kWaiting || failure_; });
    rethrow();
    waiting_.push_back(std::move(frame));
    changed_.notify_all();
}

void EncodingPipeline::stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        ending_ = true;
        changed_.notify_all();
    }
    // finish() and then the destructor both come here; the second time there is nothing to join.
    if (thread_.joinable()) thread_.join();
}

void EncodingPipeline::finish() {
    stop();
    {
        std::lock_guard<std::mutex> guard(lock_);
        rethrow();
    }
    // Runs after the join, so it cannot overlap an addFrame call.
    encoder_.finish();
}
