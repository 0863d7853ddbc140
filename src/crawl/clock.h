// The crawl's state and the clock that moves it.
//
// State is kept in single precision and every step is worked in double
// precision, rounded to single when stored: the crawl's timing (about 18.8
// million ticks a cycle, the plane coming to rest at -2^18) follows from that
// rule, so the build keeps floating-point contraction and fast-math off.
#pragma once

#include <cfloat>
#include <cstdint>

#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "the crawl's clock needs float and double arithmetic without excess precision"
#endif

struct CrawlState {
    float position;      // depth of the text plane, scene units; lower is farther away
    float restartTimer;  // countdown to the next restart, runs only below kCountdownDepth
};

constexpr float kStartPosition = -10.0f;    // position at start and after a restart
constexpr float kTimerStart = 20.0f;        // restartTimer at start and after a restart
constexpr double kPositionStep = 0.015;     // taken off position every tick
constexpr double kTimerStep = 0.000001;     // taken off restartTimer every countdown tick
constexpr float kCountdownDepth = -400.0f;  // a tick that starts below this depth counts down
constexpr float kTimerLimit = 0.0f;         // the crawl restarts once the timer is below this

// Ticks from one restart to the next. The tick that restarts the crawl
// leaves the state exactly as the first tick left it, so from tick 1 on the
// run repeats with this period: after n + kCycleTicks ticks the state is the
// state after n ticks, for every n >= 1.
constexpr std::uint64_t kCycleTicks = 18'842'305;

extern CrawlState crawlState;  // the program's crawl, {kStartPosition, kTimerStart} at start

// One tick of the clock: count down below kCountdownDepth, restart once the
// timer has run out, then move the plane one step further away.
void advanceCrawl(CrawlState& state);

// The count of ticks within the first cycle that leaves the same state as
// `ticks`: `ticks` itself up to kCycleTicks, beyond it 1 + (ticks - 1) mod
// kCycleTicks.
std::uint64_t tickInCycle(std::uint64_t ticks);

// The state after `ticks` ticks from the start, however many: the count is
// brought into the first cycle, so at most kCycleTicks ticks are run.
CrawlState crawlStateAfter(std::uint64_t ticks);

// The crawl `part` of the way from `state` to the next tick, part in
// [0, 1): the plane that part of the way to the next tick's position (the
// row colours follow the position, so they are in between too), the timer
// as it is. The tick that restarts the crawl is not shown in between: at
// it, and at part 0, `state` itself. How a frame between two ticks shows
// the crawl, on the page and in the recorder alike.
CrawlState crawlStateToward(const CrawlState& state, double part);

// The colour value of row `row` at `position`: red and green of its letters
// before GL clamps them to [0, 1]. Full yellow while position >=
// -10*(299 + 10*row), black once position <= -100*(30 + row).
float rowColour(float position, int row);
