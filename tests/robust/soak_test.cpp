// The real program left running with a full table: its resident memory stays
// flat and the crawl keeps moving. The length of the run is a setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "robust_support.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;

const std::string kTitle = "Tolvaren scroller";
constexpr auto kHang = 20s;
constexpr auto kWarmUp = 5s;        // the GL driver settles its caches in the first frames
constexpr long kGrowthLimitKiB = 4096;  // far less than a leak of a few bytes a frame over a minute

TEST(Soak, ResidentMemoryStaysFlat) {
#ifdef TOLVAREN_SANITIZED
    GTEST_SKIP() << "AddressSanitizer's quarantine grows the resident memory by design";
#endif
    const auto length = robust::secondsSetting("TOLVAREN_SOAK_SECONDS", 60);
    ScratchDir dir;
    dir.write("captions.txt", robust::fullTable());
    xsession::Launch launch = robust::programIn(dir.path());
    xsession::Child app(launch);
    xsession::XDisplay x;
    const Window w = x.waitForWindow(kTitle, app.pid(), kHang);
    x.waitForPicture(w, xsession::anyLit, kHang);
    std::this_thread::sleep_for(kWarmUp);

    const long start = robust::residentKiB(app.pid());
    long peak = start;
    const auto until = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(app.running()) << app.err();
        peak = std::max(peak, robust::residentKiB(app.pid()));
    }
    const long end = robust::residentKiB(app.pid());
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
