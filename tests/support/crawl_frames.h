// Frames of the crawl's own drawing in this process, for the frame tests:
// the program's captionTable filled from rows, a frame of it drawn at the
// program's crawlState and read back, as the program's window shows them,
// and the samples a frame draws. Draws through the program's capture library.
#pragma once

#include <string>
#include <vector>

#include "picture.h"

namespace support {

// Opens the crawl's window in this process (the program's display mode and
// GL state) on $DISPLAY; later calls do nothing.
void openFrameWindow();

// Fills captionTable through the loader from `rows`, joined by LF with no
// line end after the last, so the table holds exactly these rows.
void setCaptionRows(const std::vector<std::string>& rows);

// The frame at crawlState drawn at width x height, as the program's window
// of that size shows it.
Image drawCrawlFrame(int width, int height);

// Draws a frame as drawCrawlFrame does and counts the samples that its
// drawing wrote (an occlusion query; the clear is not counted). Reads no
// pixels back, so it is quick, for sweeps over many positions.
long drawnSamples(int width, int height);

}  // namespace support
