// The real program left running with a full table: its resident memory stays
// flat and the crawl keeps moving. The length of the run is a setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "process_state.h"
#include "program.h"
#include "settings.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;

using support::kHang;
constexpr auto kWarmUp = 5s;        // the GL driver settles its caches in the first frames
constexpr long kGrowthLimitKiB = 4096;  // far less than a leak of a few bytes a frame over a minute

TEST(Soak, ResidentMemoryStaysFlat) {
#ifdef TOLVAREN_SANITIZED
    GTEST_SKIP() << "AddressSanitizer's quarantine grows the resident memory by design";
#endif
    const auto length = std::chrono::seconds(numberSetting("TOLVAREN_SOAK_SECONDS", 60));
    ScratchDir dir;
    dir.write("captions.txt", support::fullTable());
    support::Child app(support::programIn(dir.path()));
    support::XDisplay x;
    const Window w = x.waitForWindow(support::kProgramTitle, app.pid(), kHang);
    x.waitForPicture(w, support::anyLit, kHang);
    std::this_thread::sleep_for(kWarmUp);

    const long start = support::residentKiB(app.pid());
    long peak = start;
    const auto until = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(app.running()) << app.err();
        peak = std::max(peak, support::residentKiB(app.pid()));
    }
    const long end = support::residentKiB(app.pid());
    RecordProperty("rss_start_kib", static_cast<int>(start));
    RecordProperty("rss_peak_kib", static_cast<int>(peak));
    RecordProperty("rss_end_kib", static_cast<int>(end));
    std::printf("resident memory over %llds: start %ld KiB, peak %ld KiB, end %ld KiB\n",
                static_cast<long long>(length.count()), start, peak, end);
    EXPECT_GT(start, 0);
    EXPECT_LT(peak - start, kGrowthLimitKiB);

    // Still moving, still closing as it should.
    x.waitForNewFrames(w, 3, kHang);
    x.close(w);
    const auto status = app.waitExit(kHang);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
}

}  // namespace
