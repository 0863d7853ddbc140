// The clock over three whole cycles from the start, without a window. Each
// restart must bring back everything the run depends on: every cycle is the
// same number of ticks and passes through the same states, bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "crawl/clock.h"

namespace {

constexpr int kCycles = 3;
constexpr std::int64_t kTickLimit = 25'000'000;  // no cycle is this long; a stuck clock ends here

// Ticks into a cycle, counting its first tick as 0, at which its state is kept:
// the approach, the start of the countdown, the plane's rest at -2^18 and the
// end of the countdown.
constexpr std::int64_t kCheckpoints[] = {0, 1, 1'000, 25'000, 26'500, 200'000, 1'000'000,
                                         10'000'000, 16'000'000, 16'900'000, 18'000'000, 18'700'000};

struct Cycle {
    std::int64_t length = 0;          // ticks from its first tick to the next cycle's
    std::uint64_t fingerprint = 0;    // hash of every state it passes through
    std::vector<CrawlState> kept;     // its states at kCheckpoints
    CrawlState last{};                // its state after its last tick
};

std::uint64_t mix(std::uint64_t hash, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (hash ^ bits) * 0x100000001b3ULL;  // FNV-1a, a word at a time
}

// Runs one cycle from its first tick, which has already left `state`, up to
// and including the tick that starts the next cycle.
Cycle runCycle(CrawlState& state) {
    Cycle cycle;
    cycle.fingerprint = 0xcbf29ce484222325ULL;
    const std::int64_t* next = std::begin(kCheckpoints);
    for (std::int64_t tick = 0; tick < kTickLimit; ++tick) {
        cycle.fingerprint = mix(mix(cycle.fingerprint, state.position), state.restartTimer);
        if (next != std::end(kCheckpoints) && *next == tick) {
            cycle.kept.push_back(state);
            ++next;
        }
        const CrawlState before = state;
        advanceCrawl(state);
        if (state.position > before.position) {  // the next cycle's first tick
            cycle.length = tick + 1;
            cycle.last = before;
            break;
        }
    }
    return cycle;
}

void expectSameState(const CrawlState& got, const CrawlState& expected, const char* what) {
    EXPECT_EQ(got.position, expected.position) << what;
    EXPECT_EQ(got.restartTimer, expected.restartTimer) << what;
}

TEST(ClockSoak, ThreeCyclesFromTheStartRepeatExactly) {
    CrawlState state = {kStartPosition, kTimerStart};
    advanceCrawl(state);  // tick 1, the first cycle's first tick
    const CrawlState firstTick = state;
    std::vector<Cycle> cycles;
    for (int c = 0; c < kCycles; ++c) {
        cycles.push_back(runCycle(state));
        ASSERT_GT(cycles.back().length, 0) << "cycle " << c << " did not end within " << kTickLimit << " ticks";
        SCOPED_TRACE("cycle " + std::to_string(c));
        expectSameState(state, firstTick, "the restart tick leaves the state as tick 1 did");
    }
    const Cycle& first = cycles.front();
    ASSERT_EQ(first.kept.size(), std::size(kCheckpoints));
    EXPECT_GT(first.length, 18'600'000);
    EXPECT_LT(first.length, 19'000'000);
    EXPECT_EQ(static_cast<std::uint64_t>(first.length), kCycleTicks);
    for (int c = 1; c < kCycles; ++c) {
        SCOPED_TRACE("cycle " + std::to_string(c));
        const Cycle& cycle = cycles[static_cast<std::size_t>(c)];
        EXPECT_EQ(cycle.length, first.length);
        EXPECT_EQ(cycle.fingerprint, first.fingerprint) << "the cycle passed through other states";
        ASSERT_EQ(cycle.kept.size(), first.kept.size());
        for (std::size_t k = 0; k < first.kept.size(); ++k)
            expectSameState(cycle.kept[k], first.kept[k], ("tick " + std::to_string(kCheckpoints[k]) + " into the cycle").c_str());
        expectSameState(cycle.last, first.last, "the tick before the restart");
    }
    // crawlStateAfter reaches a tick of any cycle without running the ones before.
    for (int c = 0; c < kCycles; ++c) {
        const auto start = 1 + static_cast<std::uint64_t>(c) * static_cast<std::uint64_t>(first.length);
        for (std::size_t k : {std::size_t{0}, std::size_t{4}, std::size(kCheckpoints) - 1}) {
            const std::uint64_t tick = start + static_cast<std::uint64_t>(kCheckpoints[k]);
            expectSameState(crawlStateAfter(tick), cycles[static_cast<std::size_t>(c)].kept[k],
                            ("crawlStateAfter(" + std::to_string(tick) + ")").c_str());
        }
    }
}

}  // namespace
