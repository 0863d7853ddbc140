// Wide lines as GL rasterises them, for a target that draws lines one pixel
// wide only (WebGL): each segment becomes a quad of two triangles. Plain
// arithmetic, no GL.
//
// As in GL, a segment is clipped first, then widened in window space: a
// segment that runs more across than up (x-major) is widened vertically,
// any other horizontally, by half the width on each side. Clipping against
// the near and far planes is done here, so that the widening knows where
// the visible part lies; clipping against the sides is left to the target.
#pragma once

#include <array>

namespace web {

struct ClipPoint {
    float x, y, z, w;  // clip coordinates
};

struct NdcPoint {
    float x, y;  // normalised device coordinates
};

// The visible part of the segment a-b between the near and far planes, in
// normalised device coordinates. Returns false when no part of it can show:
// it lies wholly beyond the near or the far plane, or wholly to one side of
// the view.
bool clipSegment(ClipPoint a, ClipPoint b, NdcPoint& from, NdcPoint& to);

// The two triangles that cover the segment from-to drawn `width` pixels
// wide in a viewport of viewportWidth x viewportHeight pixels.
std::array<NdcPoint, 6> widenSegment(NdcPoint from, NdcPoint to, float width,
                                     int viewportWidth, int viewportHeight);

}  // namespace web
