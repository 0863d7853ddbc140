#include "crawl/visible_rows.h"

#include <algorithm>
#include <cmath>

#include "crawl/clock.h"
#include "crawl/glyphs.h"

namespace {

// What single-precision GL may make of the same sums: the far test of a
// depth near 3200 is good to a fraction of a unit, the edges to far less.
constexpr double kDepthSlack = 2.0;   // scene units
constexpr double kEdgeSlack = 1e-4;   // fractions of half the frame

constexpr double kPi = 3.14159265358979323846;

// The camera looks along the plane x = 0, so a point's height on the screen
// and its depth depend on its y and z alone, and the letters' x never enters.
static_assert(kEyeX == 0.0, "the eye above the crawl's centre line");

// Camera axes in the y-z plane: forward (towards the origin) and up.
struct Axes {
    double forwardY, forwardZ, upY, upZ;
};

Axes cameraAxes() {
    const double length = std::sqrt(kEyeY * kEyeY + kEyeZ * kEyeZ);
    const double fy = -kEyeY / length;
    const double fz = -kEyeZ / length;
    // up = side x forward, with side = forward x (0, kUpY, 0) along +x.
    return {fy, fz, -fz, fy};
}

// A quantity linear in the height Y of a point on the text plane (scene
// units above row 0's baseline): slope * Y + offset.
struct Linear {
    double slope, offset;
};

Linear minus(Linear a, Linear b) { return {a.slope - b.slope, a.offset - b.offset}; }
Linear plus(Linear a, Linear b) { return {a.slope + b.slope, a.offset + b.offset}; }
Linear times(double k, Linear a) { return {k * a.slope, k * a.offset}; }

// Narrows [low, high] to where `value` >= 0.
void keepNonNegative(Linear value, double& low, double& high) {
    if (value.slope > 0.0) {
        low = std::max(low, -value.offset / value.slope);
    } else if (value.slope < 0.0) {
        high = std::min(high, -value.offset / value.slope);
    } else if (value.offset < 0.0) {
        high = low - 1.0;
    }
}

// Row `row` at `position`: its glyphs' heights on the plane, and the height
// on the screen and the depth of a point at such a height.
struct RowGeometry {
    double low, high;  // the glyphs' lowest and highest Y
    double baseline;   // the row's baseline's Y
    Linear height;     // along the camera's up axis, from the eye
    Linear depth;      // along its line of sight, from the eye
};

RowGeometry rowGeometry(int row, float position) {
    // The plane turned by the tilt and moved down and to `position`.
    const double tilt = static_cast<double>(kPlaneTilt) * kPi / 180.0;
    const Linear worldY = {std::cos(tilt), static_cast<double>(kPlaneDrop) - kEyeY};  // from the eye
    const Linear worldZ = {std::sin(tilt), static_cast<double>(position) - kEyeZ};
    const Axes axes = cameraAxes();
    const double scale = static_cast<double>(kFontScale);
    const double baseline = -static_cast<double>(kRowPitch) * row;
    return {scale * (baseline + kGlyphBottom), scale * (baseline + kGlyphTop), scale * baseline,
            plus(times(axes.upY, worldY), times(axes.upZ, worldZ)),
            plus(times(axes.forwardY, worldY), times(axes.forwardZ, worldZ))};
}

double at(Linear value, double y) { return value.slope * y + value.offset; }

// Dark, or wholly beyond the far plane: then it stays so as the plane recedes.
bool rowGone(int row, float position) {
    if (rowColour(position, row) <= 0.0f) return true;
    const RowGeometry g = rowGeometry(row, position);
    return std::min(at(g.depth, g.low), at(g.depth, g.high)) > kFarPlane + kDepthSlack;
}

}  // namespace

bool rowMayLight(int row, float position, double reach) {
    if (rowColour(position, row) <= 0.0f) return false;  // GL clamps it to black
    const RowGeometry g = rowGeometry(row, position);
    const double halfView = std::tan(kFieldOfView / 2.0 * kPi / 180.0) * (1.0 + reach + kEdgeSlack);
    double low = g.low;
    double high = g.high;
    keepNonNegative(minus(g.depth, {0.0, kNearPlane - kDepthSlack}), low, high);
    keepNonNegative(minus({0.0, kFarPlane + kDepthSlack}, g.depth), low, high);
    keepNonNegative(plus(g.height, times(halfView, g.depth)), low, high);   // above the bottom edge
    keepNonNegative(minus(times(halfView, g.depth), g.height), low, high);  // below the top edge
    return low <= high;
}

RowSpan rowsThatMayLight(int rowCount, float position, double reach) {
    RowSpan span;
    for (int row = 0; row < rowCount; ++row) {
        if (!rowMayLight(row, position, reach)) continue;
        if (span.end == span.first) span.first = row;
        span.end = row + 1;
    }
    return span;
}

StrokeRows strokeRowsOf(const CaptionTable& table) {
    StrokeRows drawn;
    for (int row = 0; row < table.lineCount; ++row)
        if (rowDrawsStrokes(table.lines[row])) drawn.rows[drawn.count++] = row;
    return drawn;
}

std::uint64_t crawlEndTick(const CaptionTable& table, int height, double lineWidth) {
    return crawlEndTick(strokeRowsOf(table), height, lineWidth);
}

std::uint64_t crawlEndTick(const StrokeRows& drawn, int height, double lineWidth) {
    const double reach = strokeReach(lineWidth, height);
    const int* rows = drawn.rows;  // the rows that draw anything, in order
    const int count = drawn.count;
    CrawlState state = crawlStateAfter(0);
    std::uint64_t end = 0;
    int first = 0;
    // Rows before `first` can light nothing for the rest of the cycle; the
    // plane recedes, so once every row is gone nothing comes back.
    for (std::uint64_t tick = 0;; ++tick, advanceCrawl(state)) {
        while (first < count && rowGone(rows[first], state.position)) ++first;
        if (first == count) return end;
        // What may light is one band of the plane, from the bottom edge up to
        // the far cut, and the rows lie one below the other on it: past a row
        // that is neither gone nor able to light (still below the band), no
        // row can light either.
        for (int k = first; k < count; ++k) {
            if (rowMayLight(rows[k], state.position, reach)) {
                end = tick + 1;
                break;
            }
            if (!rowGone(rows[k], state.position)) break;
        }
    }
}

namespace {

// Row `row`'s capitals at `position` on the plane's centre line: where the
// baseline and the capitals' top stand on the screen, in halves of the
// frame's height from its centre (-1 the bottom edge, 1 the top); false
// while either point is not before the near plane.
struct Capitals {
    double base, top;
    double baseDepth;  // the baseline's depth, along the line of sight
};

bool capitalsOnScreen(int row, float position, Capitals& shown) {
    const RowGeometry g = rowGeometry(row, position);
    const double top = g.baseline + static_cast<double>(kFontScale) * capitalHeight();
    const double baseDepth = at(g.depth, g.baseline);
    const double topDepth = at(g.depth, top);
    if (baseDepth <= kNearPlane || topDepth <= kNearPlane) return false;
    const double focal = 1.0 / std::tan(kFieldOfView / 2.0 * kPi / 180.0);
    shown = {focal * at(g.height, g.baseline) / baseDepth, focal * at(g.height, top) / topDepth, baseDepth};
    return true;
}

}  // namespace

double capitalsHeight(int row, float position) {
    Capitals shown{};
    return capitalsOnScreen(row, position, shown) ? (shown.top - shown.base) / 2.0 : 0.0;
}

std::uint64_t crawlReadEndTick(const CaptionTable& table) { return crawlReadEndTick(strokeRowsOf(table)); }

std::uint64_t crawlReadEndTick(const StrokeRows& drawn) {
    if (drawn.count == 0) return 0;
    const int last = drawn.rows[drawn.count - 1];
    // The plane only recedes within a cycle: once the row is before the
    // camera its capitals only shrink, and its baseline only climbs.
    CrawlState state = crawlStateAfter(0);
    for (std::uint64_t tick = 0; tick < kCycleTicks; ++tick, advanceCrawl(state)) {
        Capitals shown{};
        if (!capitalsOnScreen(last, state.position, shown)) continue;
        // Rows from 137 on reach the far plane before they come up.
        const bool up = shown.base >= -1.0 || shown.baseDepth >= kFarPlane;
        if (up && (shown.top - shown.base) / 2.0 <= kReadableCapitals) return tick;
    }
    return kCycleTicks;
}

std::uint64_t lastTickUntilGone(std::uint64_t from, std::uint64_t endTick) {
    const std::uint64_t tick = tickInCycle(from);
    return tick < endTick ? from + (endTick - tick) : from;
}

std::uint64_t lastTickReadBy(std::uint64_t from, std::uint64_t readEndTick, std::uint64_t endTick) {
    const std::uint64_t tick = tickInCycle(from);
    const std::uint64_t end = std::min(readEndTick, endTick);
    return tick < end ? from + (end - tick) : lastTickUntilGone(from, endTick);
}
