// The strokes of one frame, gathered as they are drawn and drawn at once
// with WebGL when the frame is shown.
#pragma once

#include "web/wide_line.h"

namespace web {

// Adds the segment a-b in clip coordinates, in the colour rgba (bytes).
void addStrokeSegment(const ClipPoint& a, const ClipPoint& b, const unsigned char rgba[4]);

// Draws every segment added since the last call, `width` device pixels
// wide, into the current viewport, and forgets them.
void drawStrokes(float width);

}  // namespace web
