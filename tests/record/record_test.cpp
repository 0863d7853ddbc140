// The real tolvaren-record as a process: the video it writes, read back
// with FFmpeg's libraries and compared with the snapshot tool's pictures;
// its refusals of bad input; and its clean-up when interrupted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <png.h>

#include "decoded_video.h"
#include "folder_state.h"
#include "program.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using support::Outcome;

support::Launch recorder(const fs::path& dir, const std::vector<std::string>& args) {
    support::Launch launch;
    launch.program = TOLVAREN_RECORD;
    launch.args = args;
    launch.workingDir = dir;
    return launch;
}

Outcome record(const fs::path& dir, const std::vector<std::string>& args) {
    return support::runToEnd(recorder(dir, args), 60s);  // only a hang takes this long
}


void copySample(const fs::path& dir) { fs::copy_file(support::sampleCaptions(), dir / "captions.txt"); }

// ---------------------------------------------------------------- pictures

// Lit in a decoded frame: well above the encoder's noise on black.
bool lit(const RgbFrame& f) {
    return std::any_of(f.rgb.begin(), f.rgb.end(), [](unsigned char v) { return v > 24; });
}

#ifdef TOLVAREN_SNAPSHOT
RgbFrame readPng(const fs::path& path) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read " + path.string());
    image.format = PNG_FORMAT_RGB;
    RgbFrame frame{static_cast<int>(image.width), static_cast<int>(image.height),
                   std::vector<unsigned char>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, frame.rgb.data(), 0, nullptr))
        throw std::runtime_error("cannot decode " + path.string());
    return frame;
}

// Peak signal-to-noise ratio of b's luma against a's, in dB: BT.709 luma
// worked out from the RGB of both. A video halves colour in both directions
// (yuv420p), which blurs the colour at the edges of thin yellow lines on
// black whatever the encoder does; the picture's detail is in the luma.
double lumaPsnr(const RgbFrame& a, const RgbFrame& b) {
    if (a.width != b.width || a.height != b.height) return 0.0;
    const auto luma = [](const std::vector<unsigned char>& v, std::size_t k) {
        return 0.2126 * v[k] + 0.7152 * v[k + 1] + 0.0722 * v[k + 2];
    };
    double sum = 0.0;
    for (std::size_t k = 0; k < a.rgb.size(); k += 3) {
        const double d = luma(a.rgb, k) - luma(b.rgb, k);
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(a.rgb.size() / 3);
    return mse == 0.0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The snapshot tool's pictures of the sample at these ticks.
std::vector<RgbFrame> snapshots(const fs::path& dir, const std::string& size, const std::vector<long>& ticks) {
    support::Launch launch;
    launch.program = TOLVAREN_SNAPSHOT;
    std::string list;
    for (const long t : ticks) list += (list.empty() ? "" : ",") + std::to_string(t);
    const fs::path out = dir / "snapshots";
    fs::create_directory(out);
    launch.args = {"--captions", (dir / "captions.txt").string(), "--size", size, "--ticks", list,
                   "--out", out.string()};
    support::Child tool(launch);
    const auto status = tool.waitExit(60s);
    if (!status || !status->exited || status->code != 0) throw std::runtime_error("snapshot failed: " + tool.err());
    std::vector<RgbFrame> frames;
    for (const long t : ticks) frames.push_back(readPng(out / ("tick-" + std::to_string(t) + ".png")));
    fs::remove_all(out);
    return frames;
}
#endif

// ---------------------------------------------------------------- the video

struct FormatCase {
    const char* file;
    const char* container;  // a part of the demuxer's name
    const char* codec;
};

class RecordedVideo : public ::testing::TestWithParam<FormatCase> {
protected:
    ScratchDir scratch_;
    const fs::path& dir_ = scratch_.path();
};

TEST_P(RecordedVideo, HoldsTheFramesOfTheChosenTicksAsTheSnapshotToolDrawsThem) {
    const FormatCase& c = GetParam();
    copySample(dir_);
    // Frames at ticks 1000, 1500, ..., 11000: 21 of them.
    const Outcome r = record(dir_, {"--out", c.file, "--size", "320x180", "--fps", "30", "--ticks-per-frame", "500",
                                    "--from", "1000", "--to", "11200"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(support::entryNames(dir_), (std::vector<std::string>{"captions.txt", c.file}));
    EXPECT_NE(r.err.find("wrote " + std::string(c.file) + ": 21 frames"), std::string::npos) << r.err;

    const DecodedVideo v = decodeVideo((dir_ / c.file).string());
    EXPECT_NE(v.container.find(c.container), std::string::npos) << v.container;
    EXPECT_EQ(v.codec, c.codec);
    EXPECT_EQ(v.pixelFormat, "yuv420p");
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(v.height, 180);
    EXPECT_EQ(v.rateNum * 1, 30 * v.rateDen);
    ASSERT_EQ(v.frames.size(), 21u);
    EXPECT_NEAR(v.duration, 21.0 / 30.0, 0.002);

#ifndef TOLVAREN_SNAPSHOT
    GTEST_SKIP() << "no snapshot tool to compare the frames with (configure with -DTOLVAREN_TOOLS=ON)";
#else
    const std::vector<long> ticks = {1000, 6000, 11000};
    const std::vector<RgbFrame> expected = snapshots(dir_, "320x180", ticks);
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const RgbFrame& decoded = v.frames[static_cast<std::size_t>((ticks[k] - 1000) / 500)];
        ASSERT_TRUE(lit(expected[k])) << "tick " << ticks[k];
        const double matched = lumaPsnr(expected[k], decoded);
        EXPECT_GE(matched, 35.0) << "tick " << ticks[k];
        // The frame of the next tick shown differs well beyond the encoding's loss.
        const RgbFrame& neighbour = v.frames[static_cast<std::size_t>((ticks[k] - 1000) / 500 + (k == 0 ? 1 : -1))];
        EXPECT_LT(lumaPsnr(expected[k], neighbour), matched - 10.0) << "tick " << ticks[k];
    }
#endif
}

TEST_P(RecordedVideo, IsTheSameByteForByteWhenMadeAgain) {
    copySample(dir_);
    const std::string first = std::string("first-") + GetParam().file;
    const std::string second = std::string("second-") + GetParam().file;
    for (const std::string& name : {first, second}) {
        const Outcome r = record(dir_, {"--out", name, "--size", "320x180", "--ticks-per-frame", "700", "--from", "900",
                                        "--to", "15000"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::string bytes = readFile(dir_ / first);
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_TRUE(bytes == readFile(dir_ / second));
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordedVideo, ::testing::Values(
    FormatCase{"crawl.mp4", "mp4", "h264"},
    FormatCase{"crawl.webm", "webm", "vp9"}));

TEST(RecordMp4, KeepsItsIndexInFrontForPlayersThatStreamIt) {
    ScratchDir scratch;
    copySample(scratch.path());
    const Outcome r = record(scratch.path(), {"--size", "64x64", "--to", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = readFile(scratch.path() / "crawl.mp4");
    ASSERT_NE(bytes.find("mdat"), std::string::npos);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
}

TEST(RecordUntilGone, EndsOnTheFirstBlackFrameAfterTheLastRowHasLeft) {
    ScratchDir scratch;
    scratch.write("captions.txt", "A short crawl\n\nof three rows\n");
    const Outcome r = record(scratch.path(), {"--size", "160x90", "--ticks-per-frame", "2000"});
    ASSERT_EQ(r.status, 0) << r.err;
    const DecodedVideo v = decodeVideo((scratch.path() / "crawl.mp4").string());
    ASSERT_GE(v.frames.size(), 10u);
    // The rows stay in view until about position -3130: some 104 frames.
    EXPECT_GT(v.frames.size(), 95u);
    EXPECT_LT(v.frames.size(), 110u);
    EXPECT_FALSE(lit(v.frames.back()));
    const auto lastLitFrame = std::find_if(v.frames.rbegin(), v.frames.rend(), lit);
    ASSERT_NE(lastLitFrame, v.frames.rend()) << "the rows never showed";
    const std::size_t lastLit = static_cast<std::size_t>(lastLitFrame.base() - v.frames.begin()) - 1;
    EXPECT_EQ(lastLit, v.frames.size() - 2) << "one black frame at the end, no more";
    EXPECT_TRUE(lit(v.frames[lastLit - 1]));
}

// ---------------------------------------------------------------- bad input

struct BadInput {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // a part of what stderr says
};

class RecordBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(RecordBadInput, IsRefusedWithStatus2AndLeavesNothingBehind) {
    ScratchDir scratch;
    const fs::path& dir = scratch.path();
    copySample(dir);
    fs::create_directory(dir / "folder");
    scratch.write("crawl.mp4", "kept");
    std::vector<std::string> args = GetParam().args;
    for (std::string& a : args)
        if (a == "@folder") a = (dir / "folder").string();
    const Outcome r = record(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("tolvaren-record: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(support::entryNames(dir), (std::vector<std::string>{"captions.txt", "crawl.mp4", "folder"}));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_EQ(readFile(dir / "crawl.mp4"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Table, RecordBadInput, ::testing::Values(
    BadInput{"UnknownOption", {"--speed", "2"}, "unknown option '--speed'"},
    BadInput{"SizeNotWxH", {"-y", "--size", "720p"}, "size '720p' is not WxH"},
    BadInput{"SizeOdd", {"-y", "--size", "321x180"}, "size '321x180' must have an even width and height"},
    BadInput{"SizeTooSmall", {"-y", "--size", "14x180"}, "out of range"},
    BadInput{"SizeTooLarge", {"-y", "--size", "7680x4322"}, "out of range"},
    BadInput{"ZeroFps", {"-y", "--fps", "0"}, "--fps must be a whole number from 1 to 240, not '0'"},
    BadInput{"NegativeFps", {"-y", "--fps", "-60"}, "not '-60'"},
    BadInput{"ZeroTicksPerFrame", {"-y", "--ticks-per-frame", "0"}, "--ticks-per-frame must be"},
    BadInput{"NegativeTicksPerFrame", {"-y", "--ticks-per-frame", "-3"}, "--ticks-per-frame must be"},
    BadInput{"FromAfterTo", {"-y", "--from", "600", "--to", "599"}, "--from 600 is after --to 599"},
    BadInput{"MissingFolder", {"-y", "--out", "nowhere/crawl.mp4"},
             "cannot write to the folder 'nowhere': No such file or directory"},
    BadInput{"FolderOfTheSystem", {"-y", "--out", "/proc/crawl.mp4"}, "cannot write to the folder '/proc'"},
    BadInput{"OutputIsAFolder", {"-y", "--out", "@folder"}, "it is a folder"},
    BadInput{"OutputExists", {}, "crawl.mp4 exists; give -y to replace it"},
    BadInput{"MissingCaptions", {"-y", "--captions", "gone.txt"},
             "cannot open the caption file 'gone.txt': No such file or directory"},
    BadInput{"CaptionsAreAFolder", {"-y", "--captions", "@folder"}, "Is a directory"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.name; });

TEST(RecordOptions, HelpGoesToStandardOutput) {
    ScratchDir scratch;
    const Outcome r = record(scratch.path(), {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: tolvaren-record", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

TEST(RecordOptions, OverwriteReplacesAnExistingVideo) {
    ScratchDir scratch;
    copySample(scratch.path());
    scratch.write("crawl.mp4", "old");
    const Outcome r = record(scratch.path(), {"-y", "--size", "64x64", "--to", "24"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(decodeVideo((scratch.path() / "crawl.mp4").string()).frames.size(), 3u);
    EXPECT_EQ(support::entryNames(scratch.path()), (std::vector<std::string>{"captions.txt", "crawl.mp4"}));
}

// ---------------------------------------------------------------- interrupted

class RecordInterrupted : public ::testing::TestWithParam<int> {};

TEST_P(RecordInterrupted, LeavesNoFileBehind) {
    ScratchDir scratch;
    copySample(scratch.path());
    // Some 4,300 frames to the crawl's end: far longer than the test waits.
    support::Child child(recorder(scratch.path(), {"--size", "320x180", "--ticks-per-frame", "50"}));
    // Once the hidden file has its first encoded frames, the run is well under way.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    bool started = false;
    while (!started && std::chrono::steady_clock::now() < deadline && child.running()) {
        for (const auto& e : fs::directory_iterator(scratch.path()))
            if (e.path().filename().string().rfind(".crawl.mp4.", 0) == 0 && e.file_size() > 4000) started = true;
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(started) << child.err();
    const support::ExitStatus s = child.stop(GetParam());
    EXPECT_FALSE(s.exited);
    EXPECT_EQ(s.signal, GetParam()) << "ends by the signal itself, as a shell expects";
    EXPECT_NE(child.err().find("interrupted; nothing written"), std::string::npos);
    EXPECT_EQ(support::entryNames(scratch.path()), std::vector<std::string>{"captions.txt"});
}

INSTANTIATE_TEST_SUITE_P(Signals, RecordInterrupted, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGINT ? std::string("Sigint") : std::string("Sigterm");
                         });

}  // namespace
