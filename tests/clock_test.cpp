// The clock run without a window: the crawl's timing follows from single-
// precision state stepped in double precision, and these tests run the tick
// itself to see it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <utility>

#include "crawl/clock.h"

namespace {

constexpr float kRestPosition = -262144.0f;  // -2^18: a step of 0.015 no longer moves it

struct Landmarks {
    std::int64_t firstCountdownTick = 0;  // first tick that lowers the timer
    std::int64_t restTick = 0;            // first tick that leaves position at -2^18
    std::int64_t restartTick = 0;         // the tick that resets the state
};

// Runs from the initial state through the first restart, counting the first tick as 1.
Landmarks runFirstCycle() {
    Landmarks seen;
    CrawlState state = {kStartPosition, kTimerStart};
    for (std::int64_t tick = 1; tick < 30'000'000; ++tick) {
        const CrawlState before = state;
        advanceCrawl(state);
        if (seen.firstCountdownTick == 0 && state.restartTimer < before.restartTimer) seen.firstCountdownTick = tick;
        if (seen.restTick == 0 && state.position == kRestPosition) seen.restTick = tick;
        if (state.position > before.position) {
            seen.restartTick = tick;
            break;
        }
    }
    return seen;
}

TEST(Clock, FirstTickStepsFromTheStart) {
    CrawlState state = {kStartPosition, kTimerStart};
    advanceCrawl(state);
    EXPECT_EQ(state.position, static_cast<float>(-10.0 - 0.015));
    EXPECT_EQ(state.restartTimer, 20.0f);
    const CrawlState start = crawlStateAfter(0);
    EXPECT_EQ(start.position, kStartPosition);
    EXPECT_EQ(start.restartTimer, kTimerStart);
    EXPECT_EQ(crawlStateAfter(1).position, state.position);
}

// A count beyond the first cycle leaves the same state as its place in it;
// from the first restart on the run repeats with tick 1, not tick 0.
TEST(Clock, CountsBeyondTheFirstCycleComeBackIntoIt) {
    const std::uint64_t k = kCycleTicks;
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {0, 0}, {1, 1}, {k, k}, {k + 1, 1}, {k + 2, 2}, {2 * k, k}, {2 * k + 5, 5}, {UINT64_MAX, 1 + (UINT64_MAX - 1) % k},
    };
    for (const auto& [ticks, within] : cases) EXPECT_EQ(tickInCycle(ticks), within) << ticks;
}

TEST(Clock, CycleLandmarks) {
    const Landmarks seen = runFirstCycle();
    // About 26 thousand ticks to pass -400.
    EXPECT_GT(seen.firstCountdownTick, 25'000);
    EXPECT_LT(seen.firstCountdownTick, 27'000);
    // At rest at -2^18 after about 16.8 million.
    EXPECT_GT(seen.restTick, 16'600'000);
    EXPECT_LT(seen.restTick, 17'000'000);
    // The first restart after about 18.8 million ticks, well short of 20 million.
    EXPECT_GT(seen.restartTick, 18'600'000);
    EXPECT_LT(seen.restartTick, 19'000'000);
}

TEST(Clock, PositionNeverEqualsTheCountdownDepthAndRestsAtTwoToThe18) {
    CrawlState state = {kStartPosition, kTimerStart};
    for (int tick = 0; tick < 17'000'000; ++tick) {
        advanceCrawl(state);
        ASSERT_NE(state.position, kCountdownDepth) << "tick " << tick + 1;
    }
    EXPECT_EQ(state.position, kRestPosition);
    advanceCrawl(state);
    EXPECT_EQ(state.position, kRestPosition);
}

// In double precision the countdown would take 20 million ticks; only the
// single-precision storage makes it about 18.8 million.
TEST(Clock, DoubleStateWouldNotGiveTheSameCycle) {
    double timer = 20.0;
    std::int64_t ticks = 0;
    while (timer >= 0.0) {
        timer -= kTimerStep;
        ++ticks;
    }
    const Landmarks seen = runFirstCycle();
    ASSERT_EQ(seen.restartTick, static_cast<std::int64_t>(kCycleTicks) + 1) << "the single-precision cycle";
    EXPECT_GT(ticks - seen.restartTick, 1'000'000);
}

TEST(Clock, RestartTickLeavesTheStateAsTickOneLeftIt) {
    CrawlState state = {kStartPosition, kTimerStart};
    advanceCrawl(state);
    const CrawlState afterTickOne = state;
    CrawlState previous = state;
    for (;;) {
        previous = state;
        advanceCrawl(state);
        if (state.position > previous.position) break;
    }
    EXPECT_LT(previous.restartTimer, 1e-5f);
    EXPECT_EQ(state.position, afterTickOne.position);
    EXPECT_EQ(state.restartTimer, afterTickOne.restartTimer);
    EXPECT_EQ(state.restartTimer, kTimerStart);
}

struct TickCase {
    const char* name;
    CrawlState before;
    CrawlState after;
};

// Single ticks at the thresholds: strict comparisons on both tests.
const TickCase kTicks[] = {
    {"AtCountdownDepthNoCountdown", {-400.0f, 20.0f}, {static_cast<float>(-400.0 - 0.015), 20.0f}},
    {"BelowCountdownDepthCountsDown",
     {-400.5f, 20.0f},
     {static_cast<float>(-400.5 - 0.015), static_cast<float>(20.0 - 0.000001)}},
    {"TimerAtZeroNoRestart", {-300.0f, 0.0f}, {static_cast<float>(-300.0 - 0.015), 0.0f}},
    {"TimerAtZeroCountdownRestarts",
     {-1000.5f, 0.0f},
     {static_cast<float>(-10.0 - 0.015), 20.0f}},
    {"TimerBelowZeroRestartsWithoutCountdown",
     {-100.0f, -1.0f},
     {static_cast<float>(-10.0 - 0.015), 20.0f}},
    {"StepIsTwoToMinus6Above2To14", {-20000.0f, 5.0f}, {-20000.015625f, static_cast<float>(5.0 - 0.000001)}},
};

// Listed by name: its bytes hold a pointer, which changes with each build.
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

class SingleTick : public testing::TestWithParam<TickCase> {};

TEST_P(SingleTick, Gives) {
    CrawlState state = GetParam().before;
    advanceCrawl(state);
    EXPECT_EQ(state.position, GetParam().after.position);
    EXPECT_EQ(state.restartTimer, GetParam().after.restartTimer);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, SingleTick, testing::ValuesIn(kTicks),
                         [](const testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

// The timer's step is the single-precision spacing at its value, not 0.000001.
TEST(Clock, CountdownStepFollowsTheTimersMagnitude) {
    for (const auto& [timer, step] : {std::pair{18.0f, 0x1p-19f}, std::pair{8.0f, 0x1p-20f}}) {
        CrawlState state = {-500.0f, timer};
        advanceCrawl(state);
        EXPECT_EQ(timer - state.restartTimer, step) << "timer " << timer;
    }
}

struct ColourCase {
    float position;
    int row;
    float colour;
};

// Row i is full yellow down to -10*(299 + 10i), black from -100*(30 + i).
const ColourCase kColours[] = {
    {-10.0f, 0, 299.0f},
    {-2990.0f, 0, 1.0f},
    {-2995.0f, 0, 0.5f},
    {-2995.0f, 1, 10.5f},
    {-3000.0f, 0, 0.0f},
    {-3090.0f, 1, 1.0f},
    {-3100.0f, 1, 0.0f},
    {-3200.0f, 2, 0.0f},
    {-3200.0f, 3, 10.0f},
    {-262144.0f, 199, static_cast<float>(-262144.0 / 10.0 + 300.0 + 1990.0)},
};

// Between two ticks the plane lies that part of the way to the next
// tick's place, the timer as it was; the tick that restarts is shown whole.
TEST(Clock, BetweenTwoTicks) {
    const CrawlState at = crawlStateAfter(1000);
    const CrawlState next = crawlStateAfter(1001);
    EXPECT_EQ(crawlStateToward(at, 0.0).position, at.position);
    const CrawlState half = crawlStateToward(at, 0.5);
    EXPECT_FLOAT_EQ(half.position, (at.position + next.position) / 2.0f);
    EXPECT_LT(half.position, at.position);
    EXPECT_GT(half.position, next.position);
    EXPECT_EQ(half.restartTimer, at.restartTimer);
    EXPECT_GT(crawlStateToward(at, 0.999).position, next.position);
    // The state before the tick that restarts: the next starts again near the camera.
    const CrawlState last = crawlStateAfter(kCycleTicks);
    ASSERT_GT(crawlStateAfter(kCycleTicks + 1).position, last.position);
    EXPECT_EQ(crawlStateToward(last, 0.5).position, last.position);
}

TEST(Colour, ValuesAtTheFadeThresholds) {
    for (const ColourCase& c : kColours)
        EXPECT_EQ(rowColour(c.position, c.row), c.colour) << "position " << c.position << " row " << c.row;
}

TEST(Colour, IsWorkedInDoubleThenRounded) {
    // A position whose tenth is not exact in float: the double quotient,
    // sums and one final rounding must agree to the bit.
    const float position = -2993.3f;
    const double exact = static_cast<double>(position) / 10.0 + 300.0 + 10.0;
    EXPECT_EQ(rowColour(position, 1), static_cast<float>(exact));
    const float singleSteps = position / 10.0f + 300.0f + 10.0f;
    EXPECT_NE(rowColour(position, 1), singleSteps);
}

}  // namespace
