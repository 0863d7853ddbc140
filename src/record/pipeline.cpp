// The recorder's drawing and encoding side by side.
#include "record/pipeline.h"

#include <utility>

EncodingPipeline::~EncodingPipeline() {
    if (encoding_.valid()) encoding_.wait();
}

void EncodingPipeline::add(RgbFrame frame) {
    if (encoding_.valid()) encoding_.get();
    encoding_ = std::async(std::launch::async, [this, drawn = std::move(frame)] { encoder_.addFrame(drawn); });
}

void EncodingPipeline::finish() {
    if (encoding_.valid()) encoding_.get();
    encoder_.finish();
}
