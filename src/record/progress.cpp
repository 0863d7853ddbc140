// The recorder's progress bar, as text.
#include "record/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Builds the one-line progress bar and redraws it in place; printing is left to the caller.
// progressLine works out the share done and the frame rate, and passes the seconds left to
// clockText, where an unknown time becomes dashes. ProgressLine then blanks what a longer line
// left behind.
std::string clockText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) return "-:--";
    const long s = std::lround(seconds);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

std::string progressLine(long done, long total, double elapsed, int barWidth) {
    total = std::max(total, 1L);
    // Capped at 1 so that `filled` stays within barWidth; beyond it, barWidth - filled would be
    // negative and wrap to a huge size.
    const double share = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    const int filled = static_cast<int>(share * barWidth);
    const double rate = elapsed > 0.0 ? static_cast<double>(done) / elapsed : 0.0;
    const double left = rate > 0.0 ? static_cast<double>(total - done) / rate : NAN;
    char figures[96];
    std::snprintf(figures, sizeof figures, "]  %ld/%ld frames  %.1f fps  %s left", done, total, rate,
                  clockText(left).c_str());
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(barWidth - filled), '.') + figures;
}

std::string ProgressLine::update(const std::string& line) {
    // After 50 characters, a line of 47 gets three spaces.
    const std::size_t over = shown_ > line.size() ? shown_ - line.size() : 0;
    shown_ = line.size();
    return "\r" + line + std::string(over, ' ');
}
