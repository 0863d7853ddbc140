#include "web/wide_line.h"

#include <cmath>

namespace web {
namespace {

ClipPoint along(const ClipPoint& a, const ClipPoint& b, float t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)};
}

// Keeps the part of a-b on the inner side of a plane, given each end's
// signed distance to it (>= 0 inside).
bool keepInside(ClipPoint& a, ClipPoint& b, float da, float db) {
    if (da < 0.0f && db < 0.0f) return false;
    if (da < 0.0f) a = along(a, b, da / (da - db));
    else if (db < 0.0f) b = along(a, b, da / (da - db));
    return true;
}

}  // namespace

bool clipSegment(ClipPoint a, ClipPoint b, NdcPoint& from, NdcPoint& to) {
    // Wholly outside one side of the view: nothing of it shows.
    if ((a.x > a.w && b.x > b.w) || (a.x < -a.w && b.x < -b.w) ||
        (a.y > a.w && b.y > b.w) || (a.y < -a.w && b.y < -b.w))
        return false;
    if (!keepInside(a, b, a.z + a.w, b.z + b.w)) return false;  // near plane: z >= -w
    if (!keepInside(a, b, a.w - a.z, b.w - b.z)) return false;  // far plane: z <= w
    if (a.w <= 0.0f || b.w <= 0.0f) return false;               // only at the eye itself
    from = {a.x / a.w, a.y / a.w};
    to = {b.x / b.w, b.y / b.w};
    return true;
}

std::array<NdcPoint, 6> widenSegment(NdcPoint from, NdcPoint to, float width,
                                     int viewportWidth, int viewportHeight) {
    const float across = std::fabs(to.x - from.x) * static_cast<float>(viewportWidth);
    const float up = std::fabs(to.y - from.y) * static_cast<float>(viewportHeight);
    // Half the width in each direction, in device units (a viewport spans 2).
    NdcPoint half = {0.0f, 0.0f};
    if (across >= up) half.y = width / static_cast<float>(viewportHeight);
    else half.x = width / static_cast<float>(viewportWidth);
    const NdcPoint a0 = {from.x - half.x, from.y - half.y}, a1 = {from.x + half.x, from.y + half.y};
    const NdcPoint b0 = {to.x - half.x, to.y - half.y}, b1 = {to.x + half.x, to.y + half.y};
    return {a0, a1, b1, a0, b1, b0};
}

}  // namespace web
