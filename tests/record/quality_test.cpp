// The recorder's --quality: the settings each encoder is started with at
// each quality, and what each quality's video keeps of the frames drawn,
// decoded and compared with the recorder's own PNGs of the same frames.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "decoded_video.h"
#include "record/encoder.h"
#include "recorder_run.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- the settings

struct SettingsCase {
    const char* encoder;
    Quality quality;
    std::vector<EncoderSetting> settings;
};
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.encoder << " " << static_cast<int>(c.quality); }

class QualitySettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(QualitySettings, AreTheOnesChosen) {
    EXPECT_EQ(encoderSettings(GetParam().encoder, GetParam().quality), GetParam().settings);
}

// best is 1.0's settings, option for option; good and draft are what the
// measurements chose (docs/benchmarks.md).
INSTANTIATE_TEST_SUITE_P(Table, QualitySettings, ::testing::Values(
    SettingsCase{"libx264", Quality::best, {{"crf", "18"}, {"preset", "medium"}}},
    SettingsCase{"libvpx-vp9", Quality::best, {{"crf", "24"}, {"b", "0"}, {"cpu-used", "4"}, {"row-mt", "1"}}},
    SettingsCase{"prores_ks", Quality::best, {{"profile", "4444"}}},
    SettingsCase{"png", Quality::best, {}},
    SettingsCase{"png", Quality::draft, {}}));

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --help and the man page say the same of --quality.
std::string words(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
    return out;
}

TEST(QualityOption, HelpAndTheManPageSayTheSame) {
    ScratchDir scratch;
    const support::Outcome help = recording::record(scratch.path(), {"--help"});
    ASSERT_EQ(help.status, 0);
    // --help: the option's line and the lines under it that go on with its meaning.
    std::istringstream lines(help.out);
    std::string said;
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("      --quality QUALITY", 0) == 0) {
            inside = true;
            said = line.substr(std::string("      --quality QUALITY").size());
        } else if (inside && line.rfind(std::string(27, ' '), 0) == 0) {
            said += " " + line;
        } else if (inside) {
            break;
        }
    }
    said = words(said);
    ASSERT_FALSE(said.empty()) << help.out;
    // The man page: the text after the option's tag, up to the next one.
    std::istringstream page(readFile(TOLVAREN_RECORD_MAN));
    std::string told;
    inside = false;
    for (std::string line; std::getline(page, line);) {
        if (line == ".BI \\-\\-quality \" QUALITY\"") {
            inside = true;
        } else if (inside && line.rfind(".TP", 0) == 0) {
            break;
        } else if (inside) {
            for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
            told += " " + line;
        }
    }
    told = words(told);
    ASSERT_FALSE(told.empty());
    told[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(told[0])));
    EXPECT_EQ(told.substr(0, said.size() + 1), said + ".") << told;
}

// ---------------------------------------------------------------- the videos

constexpr const char* kSize = "640x360";
const std::vector<std::string> kFrames = {"--size", kSize, "--from", "6000", "--ticks-per-frame", "12", "--to",
                                          "6180"};  // 16 frames, rows rising and far off

struct FloorCase {
    const char* name;
    const char* out;
    bool transparent;
    const char* quality;
    double psnr;  // dB, the least mean luma PSNR against the drawn frames (an overlay laid over black)
    const char* x264Options;  // what x264 writes of its settings into the stream; nullptr: not H.264
};
void PrintTo(const FloorCase& c, std::ostream* os) { *os << c.name; }

// The recorder's PNGs of the frames every video of this test holds: what
// the decoded frames are compared with.
class QualityFloor : public ::testing::TestWithParam<FloorCase> {
protected:
    static void SetUpTestSuite() {
        scratch_ = new ScratchDir;
        recording::copySample(scratch_->path());
        std::vector<std::string> args = kFrames;
        args.insert(args.end(), {"--out", "drawn/f%04d.png"});
        const support::Outcome r = recording::record(scratch_->path(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        drawn_ = new DecodedVideo(decodeVideo((scratch_->path() / "drawn/f%04d.png").string()));
    }
    static void TearDownTestSuite() {
        delete drawn_;
        delete scratch_;
    }
    static ScratchDir* scratch_;
    static DecodedVideo* drawn_;
};
ScratchDir* QualityFloor::scratch_ = nullptr;
DecodedVideo* QualityFloor::drawn_ = nullptr;

TEST_P(QualityFloor, KeepsTheDrawnFramesAtLeastThisNear) {
    const FloorCase& c = GetParam();
    std::vector<std::string> args = kFrames;
    args.insert(args.end(), {"--out", c.out, "--quality", c.quality, "-y"});
    if (c.transparent) args.push_back("--transparent");
    const support::Outcome r = recording::record(scratch_->path(), args);
    ASSERT_EQ(r.status, 0) << r.err;
    const DecodedVideo v = decodeVideo((scratch_->path() / c.out).string());
    ASSERT_EQ(v.frames.size(), drawn_->frames.size());
    ASSERT_EQ(v.alphas.size(), c.transparent ? v.frames.size() : 0u);
    double sum = 0.0;
    double least = INFINITY;
    for (std::size_t k = 0; k < v.frames.size(); ++k) {
        const RgbFrame decoded = c.transparent ? overBlack(v.frames[k], v.alphas[k]) : v.frames[k];
        const double psnr = std::min(lumaPsnr(drawn_->frames[k], decoded), 99.0);  // equal frames count as 99 dB
        sum += psnr;
        least = std::min(least, psnr);
    }
    const double mean = sum / static_cast<double>(v.frames.size());
    EXPECT_GE(mean, c.psnr) << "least " << least;
    // The settings reached the encoder: x264 writes its own into the stream.
    if (c.x264Options != nullptr) {
        const std::string bytes = readFile(scratch_->path() / c.out);
        EXPECT_NE(bytes.find(c.x264Options), std::string::npos) << c.x264Options;
        EXPECT_NE(bytes.find(" crf=18.0 "), std::string::npos);
    }
}

// The floors: what each video made here, at 640x360 with 2-pixel strokes,
// less 1 dB for other machines' threads (x264's and libvpx's output moves a
// little with their number). A quality given another's settings falls below
// its floor: good's VP9 with draft's settings is 45.1 dB.
INSTANTIATE_TEST_SUITE_P(Formats, QualityFloor, ::testing::Values(
    FloorCase{"H264Draft", "draft.mp4", false, "draft", 46.0, " me=dia subme=1 "},    // 47.1 dB
    FloorCase{"H264Good", "good.mp4", false, "good", 44.5, " me=hex subme=7 "},       // 45.6
    FloorCase{"H264Best", "best.mp4", false, "best", 44.5, " me=hex subme=7 "},       // 45.6
    FloorCase{"Vp9Draft", "draft.webm", false, "draft", 44.0, nullptr},               // 45.1
    FloorCase{"Vp9Good", "good.webm", false, "good", 46.6, nullptr},                  // 47.6
    FloorCase{"Vp9Best", "best.webm", false, "best", 46.4, nullptr},                  // 47.4
    FloorCase{"Vp9AlphaDraft", "draft-alpha.webm", true, "draft", 49.0, nullptr},     // 50.1
    FloorCase{"Vp9AlphaGood", "good-alpha.webm", true, "good", 53.0, nullptr},        // 54.0
    FloorCase{"Vp9AlphaBest", "best-alpha.webm", true, "best", 52.8, nullptr},        // 53.8
    FloorCase{"ProResGood", "good.mov", true, "good", 75.0, nullptr},                 // 76.6
    FloorCase{"ProResBest", "best.mov", true, "best", 75.0, nullptr}),
    [](const ::testing::TestParamInfo<FloorCase>& info) { return info.param.name; });

}  // namespace
