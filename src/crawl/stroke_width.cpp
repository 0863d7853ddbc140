#include "crawl/stroke_width.h"

#include <algorithm>
#include <cmath>

int frameStrokeWidth(int width, int height) {
    const double scale = std::min(width / 1280.0, height / 720.0);
    // To the nearest whole pixel, a half down: 4.5 at 1920x1080 is 4.
    return std::max(1, static_cast<int>(std::ceil(kStrokeAt720 * scale - 0.5)));
}
