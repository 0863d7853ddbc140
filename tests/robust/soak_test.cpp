// The real program left running with a full table: its heap does not grow
// from frame to frame, its resident memory stays flat and the crawl keeps
// moving. The length of the run is a setting.
//
// The frames and the heap come from the frame probe (frame_probe.cpp) beside
// the program. The heap is judged in intervals of some tens of frames each:
// a leak grows it in every interval, while the GL driver's own blocks (its
// scenes' storage, some tens of KiB at a time, taken and given back as the
// picture changes) move it in a few intervals alone. So the typical
// interval, the median, is what is judged: how fast the machine draws does
// not matter, and a leak of a few bytes a frame shows within seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "process_state.h"
#include "program.h"
#include "settings.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using support::kHang;
constexpr auto kWarmUp = 5s;                  // the GL driver settles its caches in the first frames
constexpr long kGrowthLimitKiB = 4096;        // resident memory, its peak over the start at most
constexpr std::uint64_t kIntervalFrames = 30;  // frames an interval at least: the heap's jitter of
                                               // some bytes is well under a byte a frame
constexpr std::size_t kIntervals = 20;        // intervals the heap is judged over, at least
constexpr double kHeapBytesPerFrame = 2.0;    // the typical interval's heap growth a frame, at most:
                                              // a leak of 8 bytes a frame grows it by 8 or more
constexpr auto kPoll = 20ms;

// The frame probe's file, mapped: the frames the program has shown and its
// heap after the last of them.
class FrameProbe {
public:
    explicit FrameProbe(const fs::path& file) {
        const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ftruncate(fd, kSize) != 0) throw support::Error("cannot make " + file.string());
        void* map = mmap(nullptr, kSize, PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (map == MAP_FAILED) throw support::Error("cannot map " + file.string());
        fields_ = static_cast<const std::uint64_t*>(map);
    }
    ~FrameProbe() { munmap(const_cast<std::uint64_t*>(fields_), kSize); }
    FrameProbe(const FrameProbe&) = delete;
    FrameProbe& operator=(const FrameProbe&) = delete;

    struct Reading {
        std::uint64_t frames;
        std::uint64_t heapBytes;
    };
    Reading read() const {
        const std::uint64_t frames = __atomic_load_n(&fields_[0], __ATOMIC_ACQUIRE);
        return {frames, __atomic_load_n(&fields_[1], __ATOMIC_RELAXED)};
    }

private:
    static constexpr std::size_t kSize = 2 * sizeof(std::uint64_t);
    const std::uint64_t* fields_ = nullptr;
};

// The program, the probe preloaded beside it.
support::Launch probedProgram(const fs::path& dir, const fs::path& probeFile) {
    support::Launch launch = support::programIn(dir);
    // LD_PRELOAD splits at blanks, which the build's path may hold: the
    // probe by its name alone, found in its folder.
    const fs::path probe = TOLVAREN_FRAME_PROBE;
    launch.env.insert(launch.env.end(), {"LD_PRELOAD=" + probe.filename().string(),
                                         "LD_LIBRARY_PATH=" + probe.parent_path().string(),
                                         "TOLVAREN_FRAME_PROBE=" + probeFile.string()});
    return launch;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

TEST(Soak, ResidentMemoryStaysFlat) {
    const auto length = std::chrono::seconds(numberSetting("TOLVAREN_SOAK_SECONDS", 20));
    ScratchDir dir;
    dir.write("captions.txt", support::fullTable());
    const FrameProbe probe(dir.path() / "frame-probe");
    support::Child app(probedProgram(dir.path(), dir.path() / "frame-probe"));
    support::XDisplay x;
    const Window w = x.waitForWindow(support::kProgramTitle, app.pid(), kHang);
    x.waitForPicture(w, support::anyLit, kHang);
    std::this_thread::sleep_for(kWarmUp);

    // Intervals of kIntervalFrames frames or more, for `length` and for
    // kIntervals intervals at least; resident memory beside them.
    const FrameProbe::Reading first = probe.read();
    ASSERT_GT(first.frames, 0u) << "the probe saw no frame: " << app.err();
    const long start = support::residentKiB(app.pid());
    long peak = start;
    std::vector<double> growthPerFrame;  // each interval's heap growth a frame, bytes
    FrameProbe::Reading last = first;
    const auto began = std::chrono::steady_clock::now();
    const auto until = began + length;
    auto stalled = began;  // since when no frame came
    while (std::chrono::steady_clock::now() < until || growthPerFrame.size() < kIntervals) {
        std::this_thread::sleep_for(kPoll);
        ASSERT_TRUE(app.running()) << app.err();
        peak = std::max(peak, support::residentKiB(app.pid()));
        const FrameProbe::Reading now = probe.read();
        if (now.frames != last.frames) stalled = std::chrono::steady_clock::now();
        ASSERT_LT(std::chrono::steady_clock::now() - stalled, kHang) << "no frame came";
        if (now.frames - last.frames < kIntervalFrames) continue;
        growthPerFrame.push_back((static_cast<double>(now.heapBytes) - static_cast<double>(last.heapBytes)) /
                                 static_cast<double>(now.frames - last.frames));
        last = now;
    }
    const long end = support::residentKiB(app.pid());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double typical = median(growthPerFrame);
    const double overall = (static_cast<double>(last.heapBytes) - static_cast<double>(first.heapBytes)) /
                           static_cast<double>(last.frames - first.frames);
    RecordProperty("frames", static_cast<int>(last.frames - first.frames));
    RecordProperty("heap_growth_per_frame_median", std::to_string(typical));
    RecordProperty("rss_start_kib", static_cast<int>(start));
    RecordProperty("rss_peak_kib", static_cast<int>(peak));
    RecordProperty("rss_end_kib", static_cast<int>(end));
    std::printf("%llu frames in %.1f s; heap growth a frame: median %.2f B over %zu intervals, overall %.2f B; "
                "resident memory: start %ld KiB, peak %ld KiB, end %ld KiB\n",
                static_cast<unsigned long long>(last.frames - first.frames), seconds, typical,
                growthPerFrame.size(), overall, start, peak, end);
    EXPECT_LT(typical, kHeapBytesPerFrame) << "the heap grows from frame to frame";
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
