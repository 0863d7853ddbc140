// The recorder's plan without GL or codec: its command line, the ticks its
// frames show, where the default and --until-gone end, and the progress bar's text.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "captions/captions.h"
#include "crawl/clock.h"
#include "crawl/visible_rows.h"
#include "program.h"
#include "scratch_dir.h"
#include "record/options.h"
#include "record/progress.h"
#include "record/schedule.h"

namespace {

using Args = std::vector<std::string>;

// ---------------------------------------------------------------- bad command lines

struct BadCase {
    // Calls the planning functions with small inputs and compares the results with values worked
    // out by hand. parseRecordOptions turns words into options or an error text; the schedule
    // functions turn options, parsed or filled in here, into ticks and frame counts. Tables built
    // by tableOf go through goneRule, whose result crawlGone weighs against a position and whether
    // the frame is black. The case tables run as parameterised suites, so each row is a test of
    // its own.
    Args args;
    const char* message;  // a part of the error
};
// Cases print as what names them: ctest lists a test by what it prints,
// and a case's bytes hold pointers that change with each build.
void PrintTo(const BadCase& c, std::ostream* os) { for (const auto& a : c.args) *os << a << ' ';  }

class BadOptions : public ::testing::TestWithParam<BadCase> {};

// An accepted command line leaves the error empty, so the search for the message fails and the
// test catches wrong acceptance as well as a wrong reason.
TEST_P(BadOptions, AreRefusedWithAReason) {
    const ParsedOptions parsed = parseRecordOptions(GetParam().args);
    EXPECT_NE(parsed.error.find(GetParam().message), std::string::npos) << "error: " << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(Table, BadOptions, ::testing::Values(
    BadCase{{"--speed", "2"}, "unknown option '--speed'"},
    BadCase{{"crawl.mp4"}, "unknown option 'crawl.mp4'"},
    BadCase{{"--fps"}, "--fps needs a value"},
    BadCase{{"--size", "1280*720"}, "is not WxH"},
    BadCase{{"--size", "1280x"}, "is not WxH"},
    BadCase{{"--size", "+1280x720"}, "is not WxH"},
    BadCase{{"--size", "1280x720x2"}, "is not WxH"},
    BadCase{{"--size", "1281x720"}, "even width and height"},
    BadCase{{"--size", "1280x721"}, "even width and height"},
    BadCase{{"--size", "14x720"}, "out of range"},
    BadCase{{"--size", "1280x14"}, "out of range"},
    BadCase{{"--size", "7682x720"}, "out of range"},
    BadCase{{"--size", "1280x4322"}, "out of range"},
    BadCase{{"--size", "99999999999x720"}, "out of range"},
    BadCase{{"--fps", "0"}, "--fps must be a whole number from 1 to 240, not '0'"},
    BadCase{{"-r", "-30"}, "-r must be a whole number from 1 to 240, not '-30'"},
    BadCase{{"--fps", "29.97"}, "not '29.97'"},
    BadCase{{"--fps", "241"}, "not '241'"},
    BadCase{{"--ticks-per-frame", "0"}, "--ticks-per-frame must be"},
    BadCase{{"--ticks-per-frame=-4"}, "not '-4'"},
    BadCase{{"--from", "-1"}, "--from must be a tick"},
    BadCase{{"--from", "11", "--to", "10"}, "--from 11 is after --to 10"},
    BadCase{{"--to", "10", "--until-gone"}, "cannot both be given"},
    BadCase{{"--until-gone=yes"}, "takes no value"},
    BadCase{{"--out", ""}, "needs a file name"},
    BadCase{{"--supersample", "0"}, "--supersample must be a whole number from 1 to 4, not '0'"},
    BadCase{{"--supersample", "5"}, "not '5'"},
    BadCase{{"--line-width", "0"}, "--line-width must be a whole number from 1 to 32, not '0'"},
    BadCase{{"--line-width", "33"}, "not '33'"},
    BadCase{{"--line-width", "2.5"}, "not '2.5'"},
    BadCase{{"--transparent=1"}, "takes no value"},
    BadCase{{"--quality", "fast"}, "--quality must be draft, good or best, not 'fast'"},
    BadCase{{"--quality", "Best"}, "not 'Best'"},
    BadCase{{"--quality"}, "--quality needs a value"},
    BadCase{{"-o", "crawl.avi"}, "cannot tell what to write from the name 'crawl.avi'"},
    BadCase{{"-o", ".mp4"}, "'.mp4' has no name before .mp4: give one, e.g. crawl.mp4"},
    BadCase{{"-o", "clips/.WebM"}, "has no name before .WebM"},
    BadCase{{"--duration", "0"}, "--duration must be seconds above 0 and up to 86400 (e.g. 10 or 2.5), not '0'"},
    BadCase{{"--duration", "-2"}, "not '-2'"},
    BadCase{{"--duration", "1e3"}, "not '1e3'"},
    BadCase{{"--duration", "2,5"}, "not '2,5'"},
    BadCase{{"--duration", "."}, "not '.'"},
    BadCase{{"--duration", "86400.5"}, "not '86400.5'"},
    BadCase{{"--duration", "0.001"}, "--duration 0.001 is less than one frame at 60 fps"},
    BadCase{{"--to", "10", "--duration", "2"}, "--to and --duration cannot both be given"},
    BadCase{{"--duration", "2", "--until-gone"}, "--duration and --until-gone cannot both be given"},
    // The pace in ticks a second, and the length fitted to the text.
    BadCase{{"--rate", "0"}, "--rate must be a whole number from 1 to 240000000, not '0'"},
    BadCase{{"--rate", "7.5"}, "not '7.5'"},
    BadCase{{"--rate", "720", "--ticks-per-frame", "12"}, "--rate and --ticks-per-frame cannot both be given"},
    BadCase{{"--rate", "1000001", "--fps", "1"}, "--rate 1000001 is more than 1000000 ticks a frame at 1 fps"},
    BadCase{{"--fit", "0"}, "--fit must be seconds above 0 and up to 86400 (e.g. 30 or 12.5), or audio, not '0'"},
    BadCase{{"--fit", "music"}, "not 'music'"},
    BadCase{{"--fit", "0.01"}, "--fit 0.01 is less than two frames at 60 fps"},
    BadCase{{"--fit", "10", "--to", "100"}, "--fit and --to cannot both be given"},
    BadCase{{"--duration", "3", "--fit", "10"}, "--duration and --fit cannot both be given"},
    BadCase{{"--fit", "10", "--until-gone"}, "--fit and --until-gone cannot both be given"},
    BadCase{{"--ticks-per-frame", "3", "--fit", "10"}, "--ticks-per-frame and --fit cannot both be given"},
    BadCase{{"--fit", "10", "--rate", "60"}, "--fit and --rate cannot both be given"},
    BadCase{{"--fit", "audio"}, "--fit audio needs a sound: give --audio FILE"},
    // The sound.
    BadCase{{"--audio", ""}, "--audio needs a file name"},
    BadCase{{"--audio", "a.wav", "-o", "frames/f%04d.png"},
            "--audio: frames/f%04d.png is a sequence of pictures, which holds no sound; write .mp4, .mov, .mkv or .webm"},
    BadCase{{"--audio-offset", "soon"}, "--audio-offset must be seconds, up to 86400 either way (e.g. 1.5 or -2), not 'soon'"},
    BadCase{{"--audio-offset", "--2"}, "not '--2'"},
    BadCase{{"--audio-fade", "-1"}, "--audio-fade must be seconds, 0 or more (0 cuts), not '-1'"}));

// ---------------------------------------------------------------- good command lines

TEST(GoodOptions, DefaultsAreTheSampleAsAnHdVideoUntilEveryRowIsGone) {
    const ParsedOptions parsed = parseRecordOptions({});
    ASSERT_EQ(parsed.error, "");
    const RecordOptions& o = parsed.options;
    EXPECT_EQ(o.captions, "captions.txt");
    EXPECT_EQ(o.out, "crawl.mp4");
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
    EXPECT_EQ(o.fps, 60);
    EXPECT_EQ(o.ticksPerFrame, 12);
    // The header's defaults, which the page's Save video takes, are the table's.
    EXPECT_EQ(o.width, kDefaultFrameWidth);
    EXPECT_EQ(o.height, kDefaultFrameHeight);
    EXPECT_EQ(o.fps, kDefaultFps);
    EXPECT_EQ(o.ticksPerFrame, kDefaultTicksPerFrame);
    EXPECT_EQ(o.from, 0);
    EXPECT_LT(o.to, 0);
    EXPECT_FALSE(o.overwrite);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.supersample, 1);
    EXPECT_EQ(o.lineWidth, 0);  // the size's own
    EXPECT_FALSE(o.transparent);
    EXPECT_EQ(o.quality, Quality::good);
    EXPECT_EQ(o.format, VideoFormat::mp4);
}

TEST(GoodOptions, QualityByItsName) {
    const struct {
        const char* value;
        Quality quality;
    } cases[] = {{"draft", Quality::draft}, {"good", Quality::good}, {"best", Quality::best}};
    for (const auto& c : cases) {
        const ParsedOptions parsed = parseRecordOptions({"--quality", c.value});
        ASSERT_EQ(parsed.error, "") << c.value;
        EXPECT_EQ(parsed.options.quality, c.quality) << c.value;
        EXPECT_EQ(parseRecordOptions({std::string("--quality=") + c.value}).options.quality, c.quality) << c.value;
    }
}

TEST(GoodOptions, EveryOptionInBothSpellingsAndTheRangesEnds) {
    const ParsedOptions a = parseRecordOptions({"--captions", "my.txt", "-o", "out.webm", "-s", "16x16", "-r", "1",
                                                "--ticks-per-frame", "1000000", "--from", "7", "--to", "7", "-y"});
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.options.captions, "my.txt");
    EXPECT_EQ(a.options.out, "out.webm");
    EXPECT_EQ(a.options.width, 16);
    EXPECT_EQ(a.options.height, 16);
    EXPECT_EQ(a.options.fps, 1);
    EXPECT_EQ(a.options.ticksPerFrame, 1000000);
    EXPECT_EQ(a.options.from, 7);
    EXPECT_EQ(a.options.to, 7);
    EXPECT_TRUE(a.options.overwrite);

    const ParsedOptions b = parseRecordOptions({"--out=x.mp4", "--size=7680x4320", "--fps=240", "--until-gone",
                                                "--overwrite", "--from=0"});
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(b.options.out, "x.mp4");
    EXPECT_EQ(b.options.width, 7680);
    EXPECT_EQ(b.options.height, 4320);
    EXPECT_EQ(b.options.fps, 240);
    EXPECT_LT(b.options.to, 0);
    EXPECT_TRUE(b.options.untilGone);
    EXPECT_TRUE(b.options.overwrite);
}

// --duration S: round(S x fps) frames from --from, whatever the order of
// the options, so the last frame's tick is from + (frames - 1) x N.
TEST(GoodOptions, DurationIsThatManySecondsOfFrames) {
    // Ten seconds at the default 60 fps are 600 frames, numbered 0 to 599, so the last tick is 599
    // x 12 = 7188. With 2.5 s at 30 fps there are 75 frames and the last is at 100 + 74 x 5 = 470.
    // That case comes twice with its options in another order: the duration can be turned into a
    // tick only once rate, start and step are all known. 0.01 s makes 0.6 of a frame, which rounds
    // to one, at tick 0.
    const struct {
        Args args;
        long to;
    } cases[] = {
        {{"--duration", "10"}, 599 * 12},
        {{"--duration", "2.5", "--fps", "30", "--from", "100", "--ticks-per-frame", "5"}, 100 + 74 * 5},
        {{"--ticks-per-frame", "5", "--from", "100", "--fps", "30", "--duration", "2.5"}, 100 + 74 * 5},
        {{"--duration=.5", "-r", "1"}, 0},  // half a frame rounds up to one
        {{"--duration", "0.01"}, 0},
        {{"--duration", "1", "--from", "1000000000"}, 1000000000L + 59 * 12},
    };
    for (const auto& c : cases) {
        const ParsedOptions parsed = parseRecordOptions(c.args);
        // The failure text reads the first two words, so a case needs at least two.
        ASSERT_EQ(parsed.error, "") << c.args[0] << " " << c.args[1];
        EXPECT_EQ(parsed.options.to, c.to) << c.args[0] << " " << c.args[1];
    }
    const RecordOptions ten = parseRecordOptions({"--duration", "10"}).options;
    // framesUpTo undoes the conversion: 7188 / 12 + 1 = 600.
    EXPECT_EQ(framesUpTo(ten), 600);
}

TEST(GoodOptions, HelpWinsOverEverythingElse) {
    EXPECT_TRUE(parseRecordOptions({"--help"}).options.help);
    EXPECT_TRUE(parseRecordOptions({"-h"}).options.help);
    // Asked for help with a half-written command line, the user still gets it.
    const ParsedOptions parsed = parseRecordOptions({"--from", "9", "--to", "3", "--help"});
    // --from 9 with --to 3 is an error by itself, and --help comes last, so an error found earlier
    // must not win.
    EXPECT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.help);
    // Each option with its default, as the parser has it.
    for (const char* line : {"--ticks-per-frame N", "--supersample N", "[1]", "[crawl.mp4]", "--transparent",
                             "[--to TICK | --duration SECONDS | --until-gone]", "--duration SECONDS "})
        EXPECT_NE(recordUsage().find(line), std::string::npos) << line;
}

// --rate R is R ticks a second: at a whole number of ticks a frame the same
// frames as --ticks-per-frame, and otherwise frames between two ticks.
TEST(GoodOptions, RateIsTicksASecond) {
    const RecordOptions byFrame = parseRecordOptions({"--ticks-per-frame", "12", "--to", "7188"}).options;
    const RecordOptions bySecond = parseRecordOptions({"--rate", "720", "--to", "7188"}).options;
    EXPECT_EQ(framesUpTo(bySecond), 600);
    for (const long k : {0L, 1L, 77L, 599L}) {
        EXPECT_EQ(frameTick(bySecond, k), frameTick(byFrame, k)) << k;
        EXPECT_EQ(frameTickPart(bySecond, k), 0.0) << k;
    }
    EXPECT_DOUBLE_EQ(ticksASecond(bySecond), 720.0);
    // 100 ticks a second at 60 fps: frame k at 5k/3 ticks.
    const RecordOptions slow = parseRecordOptions({"--rate", "100", "--from", "10", "--duration", "1"}).options;
    EXPECT_EQ(framesUpTo(slow), 60);
    EXPECT_EQ(frameTick(slow, 1), 11);
    EXPECT_DOUBLE_EQ(frameTickPart(slow, 1), 2.0 / 3.0);
    EXPECT_EQ(frameTick(slow, 3), 15);
    EXPECT_EQ(frameTickPart(slow, 3), 0.0);
    EXPECT_EQ(frameTick(slow, 59), 10 + 98);
    EXPECT_DOUBLE_EQ(frameTickPart(slow, 59), 1.0 / 3.0);
    EXPECT_EQ(slow.to, 10 + 98);
    // Slower than a tick a frame, too.
    const RecordOptions crawl = parseRecordOptions({"--rate", "15", "--to", "3"}).options;
    EXPECT_EQ(framesUpTo(crawl), 13);
    EXPECT_DOUBLE_EQ(frameTickPart(crawl, 2), 0.5);
}

// --fit S: round(S x fps) frames, frame k at from + k (end - from) /
// (frames - 1), the last one at the read end exactly.
TEST(Fit, PutsTheReadEndOnTheLastFrame) {
    CaptionTable sample;
    ASSERT_TRUE(readCaptionFile(support::sampleCaptions().c_str(), sample));
    const long end = static_cast<long>(crawlReadEndTick(sample));
    EXPECT_EQ(end, 27013);  // the figure docs/recording.md gives
    for (const Args& args : {Args{"--fit", "10"}, Args{"--fit", "7.3", "--fps", "24", "--from", "5000"},
                             Args{"--fit", "1000", "--from", "100"}, Args{"--fit", "0.05", "--fps", "60"}}) {
        RecordOptions o = parseRecordOptions(args).options;
        ASSERT_EQ(fitToReadEnd(o, sample), "") << args[1];
        const long frames = std::lround(std::stod(args[1]) * o.fps);
        ASSERT_EQ(framesUpTo(o), frames) << args[1];
        EXPECT_EQ(o.to, end);
        EXPECT_EQ(frameTick(o, 0), o.from);
        EXPECT_EQ(frameTickPart(o, 0), 0.0);
        EXPECT_EQ(frameTick(o, frames - 1), end) << args[1];
        EXPECT_EQ(frameTickPart(o, frames - 1), 0.0) << args[1];
        // A constant pace: every frame (end - from) / (frames - 1) ticks after the one before.
        const double step = static_cast<double>(end - o.from) / static_cast<double>(frames - 1);
        EXPECT_NEAR(ticksASecond(o), step * o.fps, 1e-9 * step * o.fps);
        for (const long k : {1L, frames / 3, frames / 2, frames - 2}) {
            const double tick = static_cast<double>(frameTick(o, k)) + frameTickPart(o, k);
            EXPECT_NEAR(tick, static_cast<double>(o.from) + static_cast<double>(k) * step, 1e-6) << args[1] << " " << k;
        }
    }
    // From a later cycle, the same crawl again; from the read end on, nothing to fit.
    RecordOptions later = parseRecordOptions({"--fit", "10", "--from", std::to_string(kCycleTicks + 1)}).options;
    ASSERT_EQ(fitToReadEnd(later, sample), "");
    EXPECT_EQ(later.to, static_cast<long>(kCycleTicks) + end);
    RecordOptions past = parseRecordOptions({"--fit", "10", "--from", std::to_string(end)}).options;
    EXPECT_EQ(fitToReadEnd(past, sample), "--fit: the text is read by tick 27013 of the crawl's cycle, and --from 27013 "
                                          "is not before it");
}

// With --audio and no length, the video lasts as long as the sound does in
// it; --fit audio fits to that; a length given keeps its own.
TEST(SoundLength, SetsTheFramesWhereNothingElseDoes) {
    RecordOptions plain = parseRecordOptions({"--audio", "a.wav"}).options;
    ASSERT_EQ(lengthOfSound(plain, 3.0), "");
    EXPECT_EQ(framesUpTo(plain), 180);
    EXPECT_EQ(plain.to, 179 * 12);
    RecordOptions later = parseRecordOptions({"--audio", "a.wav", "--audio-offset", "1.5", "--fps", "30"}).options;
    ASSERT_EQ(lengthOfSound(later, 3.0), "");
    EXPECT_EQ(framesUpTo(later), 135);
    RecordOptions cut = parseRecordOptions({"--audio", "a.wav", "--audio-offset=-1"}).options;
    ASSERT_EQ(lengthOfSound(cut, 3.0), "");
    EXPECT_EQ(framesUpTo(cut), 120);
    RecordOptions gone = parseRecordOptions({"--audio", "a.wav", "--audio-offset=-4"}).options;
    EXPECT_EQ(lengthOfSound(gone, 3.0), "--audio-offset -4 s puts the sound before the first frame: it lasts 3 s");
    RecordOptions blink = parseRecordOptions({"--audio", "a.wav", "--fit", "audio"}).options;
    EXPECT_EQ(lengthOfSound(blink, 0.02), "--fit audio: the sound lasts 0.02 s in the video, less than two frames");
    RecordOptions fit = parseRecordOptions({"--audio", "a.wav", "--fit", "audio"}).options;
    ASSERT_EQ(lengthOfSound(fit, 2.5), "");
    EXPECT_EQ(framesUpTo(fit), 150);
    for (const Args& given : {Args{"--to", "600"}, Args{"--duration", "1"}, Args{"--until-gone"}}) {
        Args args = given;
        args.insert(args.end(), {"--audio", "a.wav"});
        RecordOptions o = parseRecordOptions(args).options;
        const RecordOptions before = o;
        ASSERT_EQ(lengthOfSound(o, 3.0), "") << given[0];
        EXPECT_EQ(o.frames, before.frames) << given[0];
        EXPECT_EQ(o.to, before.to) << given[0];
    }
    EXPECT_EQ(parseRecordOptions({"--audio", "a.wav"}).options.audioFade, 1.0);
    EXPECT_EQ(parseRecordOptions({"--audio", "a.wav", "--audio-offset", "-0.25"}).options.audioOffset, -0.25);
}

// ---------------------------------------------------------------- the output's name

struct NameCase {
    const char* name;
    bool known;
    VideoFormat format;  // when known
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class OutputName : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputName, ChoosesTheFormatOrIsRefusedWithTheKnownKinds) {
    VideoFormat format = VideoFormat::mp4;
    std::string error;
    const bool known = formatFor(GetParam().name, format, error);
    // Stops here on a mismatch, since the format means something only for a name that was
    // accepted.
    ASSERT_EQ(known, GetParam().known) << error;
    if (known) EXPECT_EQ(format, GetParam().format);
    else EXPECT_NE(error.find(".mp4, .mov, .mkv or .webm"), std::string::npos) << error;
}

// Only the last ending counts, in upper or lower case: "dir.mp4/Crawl.WebM" is WebM in spite of
// its folder, and "crawl.webm.mp4" is MP4. A bare "webm" has no dot, so it is a name without an
// ending. The format in the refused rows is a filler that is not compared.
INSTANTIATE_TEST_SUITE_P(Table, OutputName, ::testing::Values(
    NameCase{"crawl.webm", true, VideoFormat::webm},
    NameCase{"dir.mp4/Crawl.WebM", true, VideoFormat::webm},
    NameCase{"crawl.mp4", true, VideoFormat::mp4},
    NameCase{"crawl.webm.mp4", true, VideoFormat::mp4},
    NameCase{"crawl.MOV", true, VideoFormat::mov},
    NameCase{"crawl.mkv", true, VideoFormat::mkv},
    NameCase{"frames/crawl-%06d.png", true, VideoFormat::pngSequence},
    NameCase{"crawl.avi", false, VideoFormat::mp4},
    NameCase{"webm", false, VideoFormat::mp4},
    NameCase{"crawl", false, VideoFormat::mp4}));

struct SequenceCase {
    const char* out;
    const char* message;  // a part of the error
};
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.out; }

class BadSequenceName : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(BadSequenceName, IsRefusedWithAReason) {
    VideoFormat format = VideoFormat::mp4;
    std::string error;
    EXPECT_FALSE(formatFor(GetParam().out, format, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// The first name has no folder, and the second has a number pattern in its folder part; both get
// the same message. The next two have a folder but the wrong ending or a second pattern. "%6d"
// without its zero gets the message for ordinary video names instead.
INSTANTIATE_TEST_SUITE_P(Table, BadSequenceName, ::testing::Values(
    SequenceCase{"crawl-%06d.png", "needs a new folder of its own"},
    SequenceCase{"a/%3d/frame%d.PNG", "needs a new folder of its own"},
    SequenceCase{"frames/crawl-%06d.jpg", "DIR/NAME%06d.png"},
    SequenceCase{"frames/crawl-%06d-%d.png", "DIR/NAME%06d.png"},
    SequenceCase{"frames/crawl-%6d.png", "must end in .mp4"}));

TEST(SequenceName, FilesOfTheSequenceAreItsPrefixDigitsAndSuffix) {
    SequenceName name;
    ASSERT_TRUE(splitSequenceName("out/frames/crawl-%06d.png", name));
    EXPECT_EQ(name.folder, "out/frames");
    EXPECT_EQ(name.prefix, "crawl-");
    // The width in %06d is a minimum: shorter numbers do not match, longer ones do.
    EXPECT_EQ(name.digits, 6);
    EXPECT_EQ(name.suffix, ".png");
    EXPECT_TRUE(isSequenceFile(name, "crawl-000000.png"));
    EXPECT_TRUE(isSequenceFile(name, "crawl-1234567.png"));  // past a million frames
    EXPECT_FALSE(isSequenceFile(name, "crawl-00001.png"));
    EXPECT_FALSE(isSequenceFile(name, "crawl-00000a.png"));
    EXPECT_FALSE(isSequenceFile(name, "notes.txt"));
    EXPECT_FALSE(isSequenceFile(name, "crawl-000000.png.bak"));
    // The doubled slash leaves no trace in the folder. The same object is used again, so the split
    // must overwrite what the first name left, here 6 digits with 0.
    ASSERT_TRUE(splitSequenceName("frames//f%d.png", name));
    EXPECT_EQ(name.folder, "frames");
    EXPECT_EQ(name.digits, 0);
    // Width 0, from a plain %d, lets a single digit match.
    EXPECT_TRUE(isSequenceFile(name, "f7.png"));
}

TEST(GoodOptions, TransparentOnlyWhereAnAlphaChannelFits) {
    for (const char* out : {"a.webm", "a.mov", "a.mkv", "f/a%04d.png"})
        EXPECT_EQ(parseRecordOptions({"--transparent", "-o", out}).error, "") << out;
    // MP4 is refused by the parser itself, so the clash shows up before a recording starts.
    const ParsedOptions mp4 = parseRecordOptions({"--transparent", "-o", "a.mp4"});
    EXPECT_NE(mp4.error.find("cannot hold an alpha channel"), std::string::npos) << mp4.error;
}

// ---------------------------------------------------------------- schedule

TEST(Schedule, FrameKShowsTheCrawlAfterFromPlusKTimesTicksPerFrame) {
    RecordOptions o;
    o.from = 1000;
    o.ticksPerFrame = 250;
    EXPECT_EQ(frameTick(o, 0), 1000);
    EXPECT_EQ(frameTick(o, 1), 1250);
    // 1000 + 40 x 250: the tick is computed from the frame's number.
    EXPECT_EQ(frameTick(o, 40), 11000);
    // --to is the last tick a frame may show: frames at 1000, 1250, ... up to it.
    o.to = 1000;
    EXPECT_EQ(framesUpTo(o), 1);
    o.to = 1249;
    // The count is (to - from) / ticksPerFrame, rounded down, plus one for the frame at --from:
    // 249 / 250 gives 0, so one frame. One tick more gives 250 / 250 and a second frame, and 10000
    // / 250 + 1 gives the 41 below.
    EXPECT_EQ(framesUpTo(o), 1);
    o.to = 1250;
    EXPECT_EQ(framesUpTo(o), 2);
    o.to = 11000;
    EXPECT_EQ(framesUpTo(o), 41);
    // Far beyond the int range of ticks.
    o.from = 0;
    o.ticksPerFrame = 1;
    o.to = kMaxTick;
    // With a step of 1 from tick 0, each tick up to and including the last has a frame, hence the
    // extra one; the sum must still fit the return type.
    EXPECT_EQ(framesUpTo(o), kMaxTick + 1);
}

// --part K/N: the parts hold every frame once, in order, each at least one
// and the longest one more than the shortest at most; up to the most
// frames (a frame every 240th of a tick up to kMaxTick) in the most parts.
TEST(Schedule, PartsHoldEveryFrameOnceInOrder) {
    struct Case {
        long to, paceFrames, parts;
    } cases[] = {{0, 1, 1}, {6, 1, 7}, {9, 1, 3}, {9, 1, 4}, {kMaxTick, 240, kMaxParts}};
    for (const Case& c : cases) {
        RecordOptions o;
        o.ticksPerFrame = 1;
        o.paceFrames = c.paceFrames;
        o.to = c.to;
        o.parts = c.parts;
        const long frames = framesUpTo(o);
        long next = 0, shortest = frames, longest = 0;
        for (o.part = 1; o.part <= c.parts; ++o.part) {
            FrameRange range;
            ASSERT_EQ(partOf(o, range), "") << o.part << "/" << c.parts;
            ASSERT_EQ(range.first, next) << o.part << "/" << c.parts;
            shortest = std::min(shortest, range.count);
            longest = std::max(longest, range.count);
            next = range.first + range.count;
        }
        EXPECT_EQ(next, frames) << c.parts << " parts";
        EXPECT_GE(shortest, 1) << c.parts << " parts";
        EXPECT_LE(longest - shortest, 1) << c.parts << " parts";
    }
    // Ten frames in three: 0-2, 3-5, 6-9.
    RecordOptions ten;
    ten.ticksPerFrame = 1;
    ten.to = 9;
    ten.parts = 3;
    ten.part = 3;
    FrameRange last;
    ASSERT_EQ(partOf(ten, last), "");
    EXPECT_EQ(last.first, 6);
    EXPECT_EQ(last.count, 4);
    // No part without a frame; without --part, the whole.
    ten.part = ten.parts = 11;
    EXPECT_EQ(partOf(ten, last), "--part 11/11: the video has 10 frames, fewer than 11 parts");
    ten.part = ten.parts = 0;
    ASSERT_EQ(partOf(ten, last), "");
    EXPECT_EQ(last.first, 0);
    EXPECT_EQ(last.count, 10);
}

// Builds a caption table in memory with one line for each string. The rows must fit the table in
// number and length, as neither is checked here.
CaptionTable tableOf(const std::vector<std::string>& rows) {
    CaptionTable t;
    // The copies below bring no terminator; the zeroed bytes after each row end it.
    std::memset(&t, 0, sizeof t);
    for (std::size_t i = 0; i < rows.size(); ++i) std::memcpy(t.lines[i], rows[i].data(), rows[i].size());
    t.lineCount = static_cast<std::int32_t>(rows.size());
    return t;
}

// --until-gone is --to at the tick from which nothing lights the frames any
// more: the page's default end too (crawl/visible_rows.h). A row of a
// letter beyond ASCII far down the text, which draws nothing, once held the
// recorder's end back by 23 s of black (18,029 frames).
TEST(UntilGone, EndsWhereTheLetteredRowsHaveGone) {
    std::vector<std::string> rows(132);
    rows[0] = "Hello";
    rows[131] = "\xc3\xa9";
    RecordOptions o = parseRecordOptions({}).options;
    o.to = untilGoneTick(o, tableOf(rows));
    EXPECT_EQ(o.to, 199676);  // the first tick at which row 0 has faded to black
    EXPECT_EQ(framesUpTo(o), 16640);
    // Nothing to show: one frame.
    EXPECT_EQ(untilGoneTick(o, tableOf({"", "   ", "\x80\x01"})), 0);
}

TEST(UntilGone, TheSampleAtTheDefaults) {
    CaptionTable sample;
    ASSERT_TRUE(readCaptionFile(support::sampleCaptions().c_str(), sample));
    RecordOptions o = parseRecordOptions({}).options;
    o.to = untilGoneTick(o, sample);
    EXPECT_EQ(framesUpTo(o), 17890);
}

// From a later first tick the video is the rest of the same crawl; from one
// past the end, that frame alone; from a later cycle, the same crawl again.
TEST(UntilGone, FromALaterTick) {
    const CaptionTable table = tableOf({"a", "b", "c"});
    RecordOptions o = parseRecordOptions({}).options;
    const long end = untilGoneTick(o, table);
    o.from = 100000;
    EXPECT_EQ(untilGoneTick(o, table), end);
    o.from = end + 5;
    EXPECT_EQ(untilGoneTick(o, table), end + 5);
    o.from = static_cast<long>(kCycleTicks) + 100000;
    EXPECT_EQ(untilGoneTick(o, table), static_cast<long>(kCycleTicks) + end);
}

// Frames drawn N times as high with strokes N times as wide end as the
// frames they are averaged into, for a text whose rows all come into view.
TEST(UntilGone, SupersamplingKeepsTheEnd) {
    std::vector<std::string> rows(137, "x");
    RecordOptions o = parseRecordOptions({"--size", "640x360"}).options;
    const long plain = untilGoneTick(o, tableOf(rows));
    for (const int n : {2, 3, 4}) {
        o.supersample = n;
        EXPECT_EQ(untilGoneTick(o, tableOf(rows)), plain) << n;
    }
}

// With no length option the video ends at the read end of --from's cycle
// (the sample's 27013: 2252 frames, 37.5 s at the defaults), and from the
// read end on where the text has gone; --until-gone asks for that always.
TEST(DefaultEnd, IsTheReadEndOrPastItWhereTheTextHasGone) {
    CaptionTable sample;
    ASSERT_TRUE(readCaptionFile(support::sampleCaptions().c_str(), sample));
    const long read = 27013;
    const long cycle = static_cast<long>(kCycleTicks);
    const struct {
        Args args;
        long to;  // the default end; -1: untilGoneTick's
    } cases[] = {
        {{}, read},
        {{"--from", "27012"}, read},
        {{"--from", "27013"}, -1},
        {{"--from", "100000"}, -1},
        {{"--from", std::to_string(cycle + 100)}, cycle + read},
        {{"--from", "5", "--ticks-per-frame", "7"}, read},
    };
    for (const auto& c : cases) {
        RecordOptions o = parseRecordOptions(c.args).options;
        ASSERT_FALSE(o.untilGone);
        ASSERT_LT(o.to, 0);
        const long gone = untilGoneTick(o, sample);
        EXPECT_EQ(readEndOrGoneTick(o, sample), c.to < 0 ? gone : c.to) << (c.args.empty() ? "" : c.args[1]);
    }
    RecordOptions o = parseRecordOptions({}).options;
    o.to = readEndOrGoneTick(o, sample);
    EXPECT_EQ(framesUpTo(o), 2252);
    EXPECT_TRUE(parseRecordOptions({"--until-gone"}).options.untilGone);
    // 200 rows: the last ones never come up, and are read only at the far
    // plane, after the text has gone from the frames: the end where it has.
    std::vector<std::string> rows(200, "Row of the text");
    RecordOptions many = parseRecordOptions({}).options;
    EXPECT_GT(static_cast<long>(crawlReadEndTick(tableOf(rows))), untilGoneTick(many, tableOf(rows)));
    EXPECT_EQ(readEndOrGoneTick(many, tableOf(rows)), untilGoneTick(many, tableOf(rows)));
    // A text with no strokes: one frame, at --from.
    const RecordOptions later = parseRecordOptions({"--from", "40"}).options;
    EXPECT_EQ(readEndOrGoneTick(later, tableOf({"", "   ", "\x80\x01"})), 40);
}

// ---------------------------------------------------------------- progress

TEST(Progress, BarFiguresAndTimeLeft) {
    EXPECT_EQ(progressLine(50, 100, 5.0, 10), "[#####.....]  50/100 frames  10.0 fps  0:05 left");
    EXPECT_EQ(progressLine(0, 100, 0.0, 4), "[....]  0/100 frames  0.0 fps  -:-- left");
    EXPECT_EQ(progressLine(100, 100, 4.0, 4), "[####]  100/100 frames  25.0 fps  0:00 left");
}

// Redrawn in place: a shorter line blanks what is left of the longer one.
TEST(Progress, EachLineCoversTheOneBefore) {
    ProgressLine line;
    EXPECT_EQ(line.update("[##..]  99/100 frames  1000.0 fps"), "\r[##..]  99/100 frames  1000.0 fps");
    EXPECT_EQ(line.update("[####]  100/100 frames  99.5 fps"), "\r[####]  100/100 frames  99.5 fps ");
    EXPECT_EQ(line.update("[####]  100/100 frames  99.5 fps"), "\r[####]  100/100 frames  99.5 fps");
}

// The table the page's time text is held to as well.
TEST(Progress, ClockText) {
    const std::string table = readFile(TOLVAREN_CLOCK_TEXT_CASES);
    int cases = 0;
    for (std::size_t start = 0, end; (end = table.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = table.substr(start, end - start);
        if (line.empty() || line[0] == '#') continue;
        const std::size_t gap = line.find(' ');
        ASSERT_NE(gap, std::string::npos) << line;
        const std::string seconds = line.substr(0, gap);
        EXPECT_EQ(clockText(std::strtod(seconds.c_str(), nullptr)), line.substr(gap + 1)) << "seconds " << seconds;
        ++cases;
    }
    EXPECT_GT(cases, 0) << "no case in " << TOLVAREN_CLOCK_TEXT_CASES;
}

}  // namespace
