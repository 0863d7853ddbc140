/*
 * Moves the crawl tick by tick; later and in-between states come from running that same step on a
 * local copy.
 */
#include "crawl/clock.h"

CrawlState crawlState = {kStartPosition, kTimerStart};

void advanceCrawl(CrawlState& state) {
    if (state.position < kCountdownDepth)
        state.restartTimer = static_cast<float>(static_cast<double>(state.restartTimer) - kTimerStep);
    if (state.restartTimer < kTimerLimit) {
        state.restartTimer = kTimerStart;
        state.position = kStartPosition;
    }
    // Also in the tick that restarted: it ends one step past kStartPosition.
    state.position = static_cast<float>(static_cast<double>(state.position) - kPositionStep);
}

std::uint64_t tickInCycle(std::uint64_t ticks) {
    // A plain remainder would turn a full cycle into 0, the start state, which a restart steps
    // past. Here kCycleTicks + 1 gives 1, and twice kCycleTicks gives kCycleTicks.
    return ticks > kCycleTicks ? 1 + (ticks - 1) % kCycleTicks : ticks;
}

CrawlState crawlStateAfter(std::uint64_t ticks) {
    ticks = tickInCycle(ticks);
    CrawlState state = {kStartPosition, kTimerStart};
    for (; ticks > 0; --ticks) advanceCrawl(state);
    return state;
}

CrawlState crawlStateToward(const CrawlState& state, double part) {
    CrawlState shown = state;
    if (part <= 0.0) return shown;
    CrawlState next = state;
    advanceCrawl(next);
    // A restart jumps up to about -10.015, so a higher next position is not blended; at rest the
    // step is 0.
    if (next.position <= state.position) {
        const double step = static_cast<double>(next.position) - static_cast<double>(state.position);
        shown.position = static_cast<float>(static_cast<double>(state.position) + step * part);
    }
    return shown;
}

float rowColour(float position, int row) {
    // Row 0 at -10 gives -1 + 300 + 0 = 299.
    return static_cast<float>(static_cast<double>(position) / 10.0 + 300.0 + static_cast<double>(10 * row));
}
