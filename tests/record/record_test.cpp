// The real tolvaren-record as a process: the video it writes, read back
// with FFmpeg's libraries and compared with the snapshot tool's pictures;
// its refusals of bad input, its failures and races (its endings by a
// signal: endings_test.cpp).
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "captions/captions.h"
#include "captions/letters.h"
#include "crawl/letter_view.h"
#include "crawl/scene.h"
#include "crawl/stroke_width.h"
#include "crawl/visible_rows.h"
#include "decoded_video.h"
#include "folder_state.h"
#include "program.h"
#include "recorder_run.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using support::Outcome;
using recording::copySample;
using recording::record;
using recording::recorder;
using recording::withFaults;

// ---------------------------------------------------------------- pictures

// Lit in a decoded frame: well above the encoder's noise on black.
bool lit(const RgbFrame& f) {
    return std::any_of(f.rgb.begin(), f.rgb.end(), [](unsigned char v) { return v > 24; });
}

#ifdef TOLVAREN_SNAPSHOT
// The snapshot tool's pictures of the sample at these ticks.
std::vector<RgbFrame> snapshots(const fs::path& dir, const std::string& size, const std::vector<long>& ticks) {
    support::Launch launch;
    launch.program = TOLVAREN_SNAPSHOT;
    launch.env = support::glChildEnv();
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
// Cases print as what names them: ctest lists a test by what it prints,
// and a case's bytes hold pointers that change with each build.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.file; }

class RecordedVideo : public ::testing::TestWithParam<FormatCase> {
protected:
    // Must stay above dir_: members are initialised in the order they are declared, and dir_ takes
    // its value from scratch_.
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
    // BT.709 of limited range, and said so, as players and editors take video (the page's videos too).
    EXPECT_EQ((std::vector<std::string>{v.colorRange, v.colorSpace, v.colorPrimaries, v.colorTransfer}),
              (std::vector<std::string>{"tv", "bt709", "bt709", "bt709"}));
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

// The two runs differ in the output's name alone, so neither the name nor anything that changes
// from run to run, such as the time of day, may reach the file's bytes. Different names also mean
// that the second run needs no -y.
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
    // Guards against two empty or barely started files, which would also be equal.
    EXPECT_GT(bytes.size(), 1000u);
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, so that a failure does not print two whole
    // videos as text.
    EXPECT_TRUE(bytes == readFile(dir_ / second));
}

// The test's name is what follows the six characters of "crawl.": crawl.webm gives "webm". A new
// row needs a file with that same beginning and an ending of letters and digits, as GoogleTest
// takes no dots in these names.
INSTANTIATE_TEST_SUITE_P(Formats, RecordedVideo, ::testing::Values(
    FormatCase{"crawl.mp4", "mp4", "h264"},
    FormatCase{"crawl.mov", "mov", "h264"},
    FormatCase{"crawl.mkv", "matroska", "h264"},
    FormatCase{"crawl.webm", "webm", "vp9"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.file).substr(6); });

TEST(RecordMp4, KeepsItsIndexInFrontForPlayersThatStreamIt) {
    ScratchDir scratch;
    copySample(scratch.path());
    const Outcome r = record(scratch.path(), {"--size", "64x64", "--to", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = readFile(scratch.path() / "crawl.mp4");
    // Must be known first: were mdat missing, find would return npos, the largest value, and the
    // comparison below would pass. A missing moov needs no such check, since npos is then on the
    // left and the comparison fails.
    ASSERT_NE(bytes.find("mdat"), std::string::npos);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
}

// --until-gone ends where the text has gone from frames of that size
// (crawl/visible_rows.h), as the page's seek bar does: the video stops on
// the last frame at or before that tick, and at most its last second is
// black.
struct GoneCase {
    const char* name;
    std::string text;
    const char* size;
    int height;
};
void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }

class RecordUntilGone : public ::testing::TestWithParam<GoneCase> {};

TEST_P(RecordUntilGone, EndsWithinASecondOfTheLastLitFrame) {
    const GoneCase& c = GetParam();
    ScratchDir scratch;
    scratch.write("captions.txt", c.text);
    // Read as the recorder reads it: its letters.
    static LetterTable table;
    ASSERT_TRUE(readLetterFile((scratch.path() / "captions.txt").c_str(), table));
    int width = 0;
    ASSERT_EQ(std::sscanf(c.size, "%dx", &width), 1);
    const long end = static_cast<long>(crawlEndTick(strokeRowsOf(table), c.height, frameStrokeWidth(width, c.height)));
    // The last 1500 ticks at the default pace: 125 frames, about two seconds.
    const long from = end - 1500;
    const Outcome r = record(scratch.path(), {"--size", c.size, "--from", std::to_string(from), "--until-gone"});
    ASSERT_EQ(r.status, 0) << r.err;
    const long frames = 1500 / 12 + 1;
    const long last = from + (frames - 1) * 12;
    EXPECT_NE(r.err.find(": " + std::to_string(frames) + " frames of " + c.size + " at 60 fps"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("ticks " + std::to_string(from) + " to " + std::to_string(last)), std::string::npos) << r.err;
    const DecodedVideo v = decodeVideo((scratch.path() / "crawl.mp4").string());
    ASSERT_EQ(v.frames.size(), static_cast<std::size_t>(frames));
    const auto lastLit = std::find_if(v.frames.rbegin(), v.frames.rend(), lit);
    ASSERT_NE(lastLit, v.frames.rend()) << "nothing of the text in the last frames";
    EXPECT_LE(lastLit - v.frames.rbegin(), 60) << "more than a second of black at the end";
}

std::string helloAndAnAccent() { return "Hello\n" + std::string(130, '\n') + "\xc3\xa9\n"; }

std::string rowsOfText(int rows) {
    std::string text;
    for (int i = 0; i < rows; ++i) text += "Row " + std::to_string(i) + " of the text\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(Texts, RecordUntilGone, ::testing::Values(
    GoneCase{"ThreeRowsOneEmpty", "A short crawl\n\nof three rows\n", "160x90", 90},
    GoneCase{"HelloAndAnAccentFarDown", helloAndAnAccent(), "160x90", 90},
    GoneCase{"SpacesAndBytesWithoutGlyphsAfter", "Letters\n   \n\x80\x01\xff\n \n", "320x180", 180},
    GoneCase{"Rows137", rowsOfText(137), "160x90", 90},
    GoneCase{"Rows200", rowsOfText(200), "640x360", 360}),
    [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

// A text that never shows, or a first tick past the end: one frame.
TEST(RecordUntilGoneNothingLeft, IsOneFrame) {
    ScratchDir scratch;
    scratch.write("captions.txt", "   \n\n\x80\xe9\n");
    const Outcome blank = record(scratch.path(), {"--size", "64x64", "--until-gone", "-o", "blank.mp4"});
    ASSERT_EQ(blank.status, 0) << blank.err;
    EXPECT_NE(blank.err.find("wrote blank.mp4: 1 frame of 64x64 at 60 fps (0.02 s), ticks 0 to 0"),
              std::string::npos) << blank.err;
    scratch.write("captions.txt", "A row\n");
    const Outcome late = record(scratch.path(), {"--size", "64x64", "--from", "250000", "--until-gone", "-o", "late.mp4"});
    ASSERT_EQ(late.status, 0) << late.err;
    EXPECT_NE(late.err.find("wrote late.mp4: 1 frame of 64x64 at 60 fps (0.02 s), ticks 250000 to 250000"),
              std::string::npos) << late.err;
}

// With no length option the video ends at the read end (the sample's
// 27013), not where the text has gone, 190 thousand ticks later.
TEST(RecordDefaultEnd, IsTheReadEnd) {
    ScratchDir scratch;
    copySample(scratch.path());
    const Outcome r = record(scratch.path(), {"--size", "64x64", "--from", "26000", "--ticks-per-frame", "100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("wrote crawl.mp4: 11 frames of 64x64 at 60 fps (0.18 s), ticks 26000 to 27000"),
              std::string::npos) << r.err;
}

// ---------------------------------------------------------------- bad input

struct BadInput {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // a part of what stderr says
};
// GoogleTest finds PrintTo by argument-dependent lookup, so each of these overloads must stand in
// the same namespace as its type.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class RecordBadInput : public ::testing::TestWithParam<BadInput> {};

// Status 2 stands for a refusal before recording; failures during a run, tested further down, give
// 1. The folder starts with a file under the default output name and an empty subfolder, and both
// must come through untouched even in the rows that give -y.
TEST_P(RecordBadInput, IsRefusedWithStatus2AndLeavesNothingBehind) {
    ScratchDir scratch;
    const fs::path& dir = scratch.path();
    copySample(dir);
    fs::create_directory(dir / "folder");
    scratch.write("crawl.mp4", "kept");
    // A copy, since the parameter is const. The table is built before the scratch folder exists,
    // so a row writes "@folder" where the path of the subfolder is to go.
    std::vector<std::string> args = GetParam().args;
    for (std::string& a : args)
        if (a == "@folder") a = (dir / "folder").string();
    const Outcome r = record(dir, args);
    EXPECT_EQ(r.status, 2);
    // rfind with position 0 can match at the start alone, which makes it a test for a prefix.
    EXPECT_EQ(r.err.rfind("tolvaren-record: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    // "; nothing written\n" is 18 characters long. The size is checked first because size() - 18
    // would wrap round on a shorter text and make compare throw.
    EXPECT_TRUE(r.err.size() > 18 && r.err.compare(r.err.size() - 18, 18, "; nothing written\n") == 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(support::entryNames(dir), (std::vector<std::string>{"captions.txt", "crawl.mp4", "folder"}));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_EQ(readFile(dir / "crawl.mp4"), "kept");
}

// Most rows give -y because crawl.mp4 is already there and would otherwise be a second reason to
// refuse; OutputExists leaves it out to get that very refusal. The out-of-range sizes, 14x180 and
// 7680x4322, are even both ways, so they cannot be turned away for being odd. Each message is a
// part of the expected text, long enough to tell one refusal from another.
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
             "cannot write to the folder 'nowhere': it does not exist; make it first (mkdir -p 'nowhere')"},
    BadInput{"MissingFolderOfASequencesFolder", {"-y", "--out", "nowhere/frames/f%d.png"},
             "cannot write to the folder 'nowhere': it does not exist; make it first"},
    BadInput{"FolderOfTheSystem", {"-y", "--out", "/proc/crawl.mp4"},
             "cannot write to the folder '/proc': its file system takes no new files"},
    BadInput{"FolderThatIsAFile", {"-y", "--out", "crawl.mp4/crawl.webm"},
             "cannot write to the folder 'crawl.mp4': it is not a folder"},
    BadInput{"NoNameBeforeTheEnding", {"-y", "--out", ".mp4"}, "'.mp4' has no name before .mp4"},
    BadInput{"DurationWithTo", {"-y", "--duration", "2", "--to", "100"}, "--duration and --to cannot both be given"},
    BadInput{"OutputExists", {}, "crawl.mp4 exists; give -y to replace it"},
    BadInput{"MissingCaptions", {"-y", "--captions", "gone.txt"},
             "cannot open the caption file 'gone.txt': No such file or directory"},
    BadInput{"CaptionsAreAFolder", {"-y", "--captions", "@folder"}, "Is a directory"},
    BadInput{"UnknownContainer", {"-y", "--out", "crawl.avi"},
             "it must end in .mp4, .mov, .mkv or .webm, or be DIR/NAME%06d.png"},
    BadInput{"TransparentMp4", {"-y", "--transparent"}, "crawl.mp4 cannot hold an alpha channel"},
    BadInput{"SequenceInTheFolderItself", {"-y", "--out", "crawl-%04d.png"}, "needs a new folder of its own"},
    BadInput{"SequenceOverFiles", {"-y", "--out", "crawl.mp4/f%d.png"}, "it is a regular file"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.name; });

// The scratch folder has no captions, so help must come before the recorder looks for its input.
// It is an answer and not a diagnostic: stderr stays empty.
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
    // Without --ticks-per-frame a frame advances 12 ticks, so --to 24 gives frames at 0, 12 and
    // 24. Decoding also proves that "old" is gone, which a check of the name alone would not.
    EXPECT_EQ(decodeVideo((scratch.path() / "crawl.mp4").string()).frames.size(), 3u);
    EXPECT_EQ(support::entryNames(scratch.path()), (std::vector<std::string>{"captions.txt", "crawl.mp4"}));
}

// ---------------------------------------------------------------- outputs that are not files

struct SpecialCase {
    const char* name;
    // A maker returns void because the ASSERT macros inside some of them return from the function
    // they stand in. Such a failure ends the maker, not the test that called it.
    void (*make)(const fs::path& out);  // makes `out`, and whatever it points to
};
void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

void makeFifo(const fs::path& out) { ASSERT_EQ(mkfifo(out.c_str(), 0644), 0); }
// The link's text is relative and so resolves in the link's own folder, where target.mp4 lies. A
// recorder that opened crawl.mp4 and wrote through the link would change "kept".
void makeLink(const fs::path& out) {
    std::ofstream(out.parent_path() / "target.mp4") << "kept";
    fs::create_symlink("target.mp4", out);
}
// nowhere.mp4 is not made. A check that follows links would find nothing at crawl.mp4 and take the
// name as free, so this case needs the link itself to be looked at.
void makeDanglingLink(const fs::path& out) { fs::create_symlink("nowhere.mp4", out); }
void makeFolder(const fs::path& out) { fs::create_directory(out); }
void makeSocket(const fs::path& out) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Strictly less, to leave room for the terminating zero that strcpy adds. A very long
    // temporary path fails here instead of running past sun_path.
    ASSERT_LT(out.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, out.c_str());
    // bind is what creates the socket's entry in the folder. Closing the descriptor does not
    // remove it, so it is still there when the recorder runs.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

class RecordOverSpecial : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(RecordOverSpecial, IsRefusedEvenWithOverwriteAndLeftAsItWas) {
    ScratchDir scratch;
    const fs::path& dir = scratch.path();
    copySample(dir);
    GetParam().make(dir / "crawl.mp4");
    // Taken after the special entry is made and just before the run, so that the comparison below
    // covers that entry along with the captions and would also notice a leftover.
    const support::FolderState before = support::folderState(dir);
    const Outcome r = record(dir, {"-y", "--size", "64x64", "--to", "0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write crawl.mp4: it is a"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("only a regular file is replaced"), std::string::npos) << r.err;
    EXPECT_TRUE(support::folderState(dir) == before);
    // True in the Link case alone, the one that makes this file.
    if (fs::exists(dir / "target.mp4")) {
        EXPECT_EQ(readFile(dir / "target.mp4"), "kept");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RecordOverSpecial, ::testing::Values(
    SpecialCase{"NamedPipe", makeFifo},
    SpecialCase{"Link", makeLink},
    SpecialCase{"DanglingLink", makeDanglingLink},
    SpecialCase{"Folder", makeFolder},
    SpecialCase{"Socket", makeSocket}),
    [](const ::testing::TestParamInfo<SpecialCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- image sequences

// The frames of a sequence in `folder`, as the file names it holds.
std::vector<std::string> sequenceNames(int count) {
    // The names follow the pattern f-%04d.png used by the tests, counting from zero: 3 gives
    // f-0000.png, f-0001.png and f-0002.png. The zero padding makes the order of the names that of
    // the frames, so the list can be compared with a folder's sorted entries.
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "f-%04d.png", k);
        names.push_back(name);
    }
    return names;
}

struct FolderCase {
    const char* name;
    // An empty list and "-" are different cases: the first makes an empty frames/, the second
    // leaves it to the recorder to make.
    std::vector<std::string> there;  // files in frames/ before the run; "-": no folder at all
    bool overwrite;
    int status;
    const char* message;  // a part of stderr on refusal
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class RecordSequenceFolder : public ::testing::TestWithParam<FolderCase> {};

// Each run asks for three frames, at ticks 3000, 3100 and 3200. A refusal must leave the folder
// exactly as it was; a success must leave those three pictures and nothing else.
TEST_P(RecordSequenceFolder, IsMadeNewOrReplacesOnlyASequence) {
    const FolderCase& c = GetParam();
    ScratchDir scratch;
    const fs::path& dir = scratch.path();
    copySample(dir);
    // The empty list is ruled out first, since there[0] would not exist for it.
    const bool folder = c.there.empty() || c.there[0] != "-";
    if (folder) fs::create_directory(dir / "frames");
    for (const std::string& name : c.there)
        if (name != "-") scratch.write("frames/" + name, "old");
    const support::FolderState before = support::folderState(dir);
    std::vector<std::string> args = {"--out", "frames/f-%04d.png", "--size", "64x64", "--from", "3000",
                                     "--ticks-per-frame", "100", "--to", "3200"};
    if (c.overwrite) args.push_back("-y");
    const Outcome r = record(dir, args);
    ASSERT_EQ(r.status, c.status) << r.err;
    if (c.status != 0) {
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(support::folderState(dir) == before);
        return;
    }
    EXPECT_EQ(support::entryNames(dir), (std::vector<std::string>{"captions.txt", "frames"}));
    // In the row that starts with five pictures, this shows that f-0003.png and f-0004.png went as
    // well; left behind, they would play on as the end of the new sequence.
    EXPECT_EQ(support::entryNames(dir / "frames"), sequenceNames(3));
    // The pattern itself is handed over, as FFmpeg reads a numbered series of images as one video.
    // The placeholder text "old" would not decode as a picture.
    EXPECT_EQ(decodeVideo((dir / "frames/f-%04d.png").string()).frames.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Table, RecordSequenceFolder, ::testing::Values(
    FolderCase{"New", {"-"}, false, 0, ""},
    FolderCase{"ExistingWithoutOverwrite", {}, false, 2, "frames exists; give -y to replace it"},
    FolderCase{"EmptyWithOverwrite", {}, true, 0, ""},
    FolderCase{"LongerSequenceWithOverwrite", sequenceNames(5), true, 0, ""},
    FolderCase{"OtherFilesWithOverwrite", {"f-0000.png", "notes.txt"}, true, 2,
               "cannot replace the folder frames: it holds more than pictures of the same sequence"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

#ifdef TOLVAREN_SNAPSHOT
// PNG loses nothing, so the pixels must be equal, not merely close as with the videos. Frame k is
// tick 1000 + 5000 * k, which is how the three ticks asked of the snapshot tool line up with the
// files.
TEST(RecordSequence, HoldsTheProgramsOwnPixelsNumberedFromZero) {
    ScratchDir scratch;
    copySample(scratch.path());
    const Outcome r = record(scratch.path(), {"--out", "frames/f-%04d.png", "--size", "320x180", "--from", "1000",
                                              "--ticks-per-frame", "5000", "--to", "11000"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(support::entryNames(scratch.path() / "frames"), sequenceNames(3));
    const std::vector<RgbFrame> expected = snapshots(scratch.path(), "320x180", {1000, 6000, 11000});
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const RgbFrame got = readPng(scratch.path() / "frames" / sequenceNames(3)[k]);
        ASSERT_TRUE(lit(expected[k]));
        EXPECT_TRUE(got.rgb == expected[k].rgb) << "frame " << k;
    }
}

// ---------------------------------------------------------------- stroke width

// The SHA-256 of `bytes`, in hex.
std::string sha256(const std::string& bytes) {
    AVSHA* sha = av_sha_alloc();
    av_sha_init(sha, 256);
    av_sha_update(sha, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<unsigned>(bytes.size()));
    uint8_t digest[32];
    av_sha_final(sha, digest);
    av_free(sha);
    std::string hex;
    char two[3];
    for (const uint8_t b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// --line-width 3 draws the pictures of 1.0, whose strokes were 3 pixels at
// any size: the PNG files of these runs as the recorder of 1.0 wrote them,
// byte for byte (by their SHA-256), supersampled too.
struct PinnedCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> sha256;  // of frame 0, 1, ...
};
void PrintTo(const PinnedCase& c, std::ostream* os) { *os << c.name; }

class RecordLineWidth3 : public ::testing::TestWithParam<PinnedCase> {};

TEST_P(RecordLineWidth3, WritesThePicturesOf10ByteForByte) {
    const PinnedCase& c = GetParam();
    ScratchDir scratch;
    copySample(scratch.path());
    std::vector<std::string> args = {"--line-width", "3", "--out", "frames/f-%04d.png"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = record(scratch.path(), args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> names = sequenceNames(static_cast<int>(c.sha256.size()));
    ASSERT_EQ(support::entryNames(scratch.path() / "frames"), names);
    for (std::size_t k = 0; k < names.size(); ++k)
        EXPECT_EQ(sha256(readFile(scratch.path() / "frames" / names[k])), c.sha256[k]) << names[k];
}

INSTANTIATE_TEST_SUITE_P(Runs, RecordLineWidth3, ::testing::Values(
    PinnedCase{"Small", {"--size", "320x180", "--from", "1000", "--ticks-per-frame", "5000", "--to", "11000"},
               {"60bed447e584170edc906be1e04197390ee278154cee654c05f4908e2d7563cc",
                "e51d2a024b567d35a9ca1fcbd1900b35f54546a4b32731ca992a10dd154f969d",
                "13c721ca14ec39246fbb7001e47b31b73d28ce1e35ef91f450ca64b9c29699af"}},
    PinnedCase{"FullHd", {"--size", "1920x1080", "--from", "43200", "--to", "43200"},
               {"2bc132cdfd4073671ded27f625fddb0e04842e16e7fcd9f9d66e26331b18a16a"}},
    PinnedCase{"SupersampledNot16By9", {"--size", "640x480", "--from", "20000", "--ticks-per-frame", "3000", "--to",
                                        "26000", "--supersample", "2"},
               {"d3493a036a0ea6b72cba43dc59b4124887c806665b05fdfeedc984ae80c9d5ff",
                "be3428c9a903b6920e789b54ff62feb018f64ef9a699358aa63191f19a6a367f",
                "600431528c38167df3fd76b433da6d8d36049191a09cac8c8444f7a1e86bced2"}}),
    [](const ::testing::TestParamInfo<PinnedCase>& info) { return std::string(info.param.name); });

// The most common length of a horizontal run of lit pixels: the width of
// the upright strokes, which the letters have most of.
int commonRun(const RgbFrame& f) {
    std::vector<int> runs(static_cast<std::size_t>(f.width) + 1, 0);
    for (int y = 0; y < f.height; ++y) {
        int run = 0;
        for (int x = 0; x <= f.width; ++x) {
            const bool on = x < f.width && f.rgb[(static_cast<std::size_t>(y) * f.width + x) * 3] >= 128;
            if (on) {
                ++run;
            } else if (run > 0) {
                ++runs[static_cast<std::size_t>(run)];
                run = 0;
            }
        }
    }
    return static_cast<int>(std::max_element(runs.begin(), runs.end()) - runs.begin());
}

// Without --line-width the strokes are as wide as the size's own, measured
// in the frame: 3 pixels at 1280x720 and in proportion elsewhere, of any shape.
struct WidthCase {
    const char* size;
    std::vector<std::string> args;
    int strokes;  // pixels, as measured
};
void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.size << (c.args.empty() ? "" : " " + c.args[1]); }

class RecordStrokes : public ::testing::TestWithParam<WidthCase> {};

TEST_P(RecordStrokes, AreAsWideAsTheSizesOwnOrAsAskedFor) {
    const WidthCase& c = GetParam();
    ScratchDir scratch;
    copySample(scratch.path());
    std::vector<std::string> args = {"--out", "frames/f-%04d.png", "--size", c.size, "--from", "3000", "--to", "3000"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = record(scratch.path(), args);
    ASSERT_EQ(r.status, 0) << r.err;
    const RgbFrame frame = readPng(scratch.path() / "frames" / "f-0000.png");
    EXPECT_EQ(commonRun(frame), c.strokes);
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(c.size, "%dx%d", &width, &height), 2);
    if (c.args.empty()) {
        EXPECT_EQ(frameStrokeWidth(width, height), c.strokes);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RecordStrokes, ::testing::Values(
    WidthCase{"1280x720", {}, 3},
    WidthCase{"1920x1080", {}, 4},
    WidthCase{"3840x2160", {}, 9},
    WidthCase{"1000x1000", {}, 2},  // square: its width holds the letters smaller
    WidthCase{"1600x2400", {}, 4},
    WidthCase{"1920x1080", {"--line-width", "7"}, 7}),
    [](const ::testing::TestParamInfo<WidthCase>& info) {
        std::string name = std::string("Size") + info.param.size + (info.param.args.empty() ? "" : "Asked");
        std::replace(name.begin(), name.end(), 'x', 'X');
        return name;
    });

// ---------------------------------------------------------------- supersampling

double meanBrightness(const RgbFrame& f) {
    double sum = 0.0;
    for (const unsigned char v : f.rgb) sum += v;
    return sum / static_cast<double>(f.rgb.size());
}

// The red (as bright as the green) of the pixel at (x, y).
unsigned char red(const RgbFrame& f, int x, int y) {
    // Rows lie one after another with three bytes to a pixel: in a frame 320 wide, (2, 1) is at (1
    // * 320 + 2) * 3 = 966. The caller keeps x and y within the frame.
    return f.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) + static_cast<std::size_t>(x)) * 3];
}

// Whether a pixel of `f` within `reach` pixels of (x, y) is lit.
bool litNear(const RgbFrame& f, int x, int y, int reach) {
    // The square is cut off at the picture's edges, so a point on the border is fine. A reach of 2
    // looks at up to 5 by 5 pixels. Anything above zero counts, unlike in lit(), because these
    // frames come from PNG files and carry no encoder noise.
    for (int v = std::max(0, y - reach); v <= std::min(f.height - 1, y + reach); ++v)
        for (int u = std::max(0, x - reach); u <= std::min(f.width - 1, x + reach); ++u)
            if (red(f, u, v) != 0) return true;
    return false;
}

// Records the same single frame (tick 4000) twice, without supersampling and with 3, into folders
// x1 and x3, and compares the two pictures.
TEST(RecordSupersample, SmoothsTheStrokeEdgesAndKeepsTheirWeightAndPlace) {
    ScratchDir scratch;
    copySample(scratch.path());
    std::vector<RgbFrame> frames;
    for (const char* n : {"1", "3"}) {
        const std::string folder = std::string("x") + n;
        const Outcome r = record(scratch.path(), {"--out", folder + "/f-%04d.png", "--size", "320x180", "--from",
                                                  "4000", "--to", "4000", "--supersample", n});
        ASSERT_EQ(r.status, 0) << r.err;
        frames.push_back(readPng(scratch.path() / folder / "f-0000.png"));
    }
    const RgbFrame& plain = frames[0];
    const RgbFrame& smooth = frames[1];
    ASSERT_TRUE(lit(plain));
    // Scaling down spreads a stroke's light over more pixels without changing its total, so the
    // means must agree within 3 percent. Strokes that came out thinner or thicker than in the
    // plain picture would shift it.
    EXPECT_NEAR(meanBrightness(smooth), meanBrightness(plain), 0.03 * meanBrightness(plain));
    std::set<int> greys;  // levels between black and the full yellow
    for (std::size_t k = 0; k < smooth.rgb.size(); k += 3)
        if (smooth.rgb[k] > 0 && smooth.rgb[k] < 255) greys.insert(smooth.rgb[k]);
    // At least three different levels in between are needed; a picture of nothing but black and
    // full yellow has none.
    EXPECT_GT(greys.size(), 2u);
    // Looks one way only: each pixel lit in the smooth picture needs a lit one nearby in the plain
    // picture, so nothing may have moved or appeared. Strokes missing from the smooth picture
    // would show in the brightness check above.
    for (int y = 0; y < smooth.height; ++y)
        for (int x = 0; x < smooth.width; ++x)
            if (red(smooth, x, y) != 0) {
                ASSERT_TRUE(litNear(plain, x, y, 2)) << "lit at " << x << "," << y << " far from any stroke";
            }
}

// ---------------------------------------------------------------- overlays with alpha

struct AlphaCase {
    const char* name;
    const char* out;
    const char* codec;
    const char* pixels;   // the decoded pixel format
    int blackAlpha;       // the most alpha where the opaque frame is black (lossy codecs)
    double alphaPsnr;     // dB, the alpha plane against the opaque frame's brightness
};
void PrintTo(const AlphaCase& c, std::ostream* os) { *os << c.name; }

class RecordTransparent : public ::testing::TestWithParam<AlphaCase> {};

// PSNR of alpha against the red (= green) of the opaque frame.
double alphaPsnr(const std::vector<unsigned char>& alpha, const RgbFrame& opaque) {
    double sum = 0.0;
    for (std::size_t k = 0; k < alpha.size(); ++k) {
        const double d = static_cast<double>(alpha[k]) - opaque.rgb[k * 3];
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(alpha.size());
    return mse == 0.0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Checks the two halves of a transparent frame apart and then together: the colour must be full
// yellow wherever it shows, the alpha must equal the opaque picture's brightness, and the two laid
// over black must give the opaque picture back.
TEST_P(RecordTransparent, IsTheCrawlsYellowWithItsBrightnessAsAlpha) {
    const AlphaCase& c = GetParam();
    ScratchDir scratch;
    copySample(scratch.path());
    // Rows at full yellow (tick 6000), and the first row half faded (199340,
    // position -2995).
    const std::vector<long> ticks = {6000, 199340};
    // The step is the distance between the two ticks, 199340 - 6000 = 193340, so the recording has
    // just these two frames.
    const Outcome r = record(scratch.path(), {"--transparent", "--out", c.out, "--size", "320x180", "--from", "6000",
                                              "--ticks-per-frame", "193340", "--to", "199340"});
    ASSERT_EQ(r.status, 0) << r.err;
    const DecodedVideo v = decodeVideo((scratch.path() / c.out).string());
    EXPECT_EQ(v.codec, c.codec);
    EXPECT_EQ(v.pixelFormat, c.pixels);
    ASSERT_EQ(v.frames.size(), ticks.size());
    ASSERT_EQ(v.alphas.size(), ticks.size());
    const std::vector<RgbFrame> opaque = snapshots(scratch.path(), "320x180", ticks);
    int fading = 0;
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const std::vector<unsigned char>& alpha = v.alphas[k];
        int blackAlpha = 0;
        for (std::size_t p = 0; p < alpha.size(); ++p) {
            // Keeps the worst alpha found where nothing was drawn. A lossless output must have 0
            // there, while lossy coding lets some spill over from the strokes.
            if (opaque[k].rgb[p * 3] == 0) blackAlpha = std::max<int>(blackAlpha, alpha[p]);
            // Where little shows, lossy coding may leave almost any colour and no one would see
            // it, so the colour is checked from alpha 64 upwards.
            if (alpha[p] < 64) continue;
            // Where it shows, it is the crawl's yellow, faded or not.
            EXPECT_GE(v.frames[k].rgb[p * 3], 240) << "tick " << ticks[k];
            EXPECT_GE(v.frames[k].rgb[p * 3 + 1], 240) << "tick " << ticks[k];
            EXPECT_LE(v.frames[k].rgb[p * 3 + 2], 16) << "tick " << ticks[k];
            // Counts pixels that are about half as bright in the opaque picture, 65 to 191, and
            // have just passed the full-yellow checks. They show that fading goes into the alpha
            // and does not darken the colour; the check after the loop fails if there were none.
            if (opaque[k].rgb[p * 3] > 64 && opaque[k].rgb[p * 3] < 192) ++fading;
        }
        EXPECT_LE(blackAlpha, c.blackAlpha) << "tick " << ticks[k];
        EXPECT_GE(alphaPsnr(alpha, opaque[k]), c.alphaPsnr) << "tick " << ticks[k];
        // Held to the same limit as the alpha alone. For PNG that limit is infinity, so the luma
        // of the result must match exactly.
        EXPECT_GE(lumaPsnr(opaque[k], overBlack(v.frames[k], alpha)), c.alphaPsnr) << "tick " << ticks[k];
    }
    EXPECT_GT(fading, 0) << "no half-faded pixel to look at";
}

// PNG is lossless and must be exact: no alpha on black and an infinite PSNR. The other two are
// lossy and get limits of their own, with VP9 allowed the most.
INSTANTIATE_TEST_SUITE_P(Formats, RecordTransparent, ::testing::Values(
    AlphaCase{"Png", "frames/f-%04d.png", "png", "rgba", 0, INFINITY},
    AlphaCase{"ProRes", "crawl.mov", "prores", "yuva444p12le", 0, 45.0},
    AlphaCase{"Vp9", "crawl.webm", "libvpx-vp9", "yuva420p", 40, 30.0}),
    [](const ::testing::TestParamInfo<AlphaCase>& info) { return info.param.name; });
#endif

// ---------------------------------------------------------------- failures while recording

// A run that ends with status 1, its message, and nothing left behind.
void expectFailedCleanly(const Outcome& r, const fs::path& dir, const std::string& message) {
    // Serves tests whose scratch folder holds the captions and nothing else. The full-disk and
    // race tests have other entries there and check the folder themselves.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(support::entryNames(dir), std::vector<std::string>{"captions.txt"});
}

TEST(RecordFailure, AFrameTheGraphicsLibraryCannotDrawEndsTheRun) {
    ScratchDir scratch;
    copySample(scratch.path());
    // Three times 7680x4320 is past what Mesa draws (16384 a side).
    const Outcome r = record(scratch.path(), {"--size", "7680x4320", "--supersample", "3", "--to", "0"});
    // 7680x4320 is itself within the limits for --size, so the options are accepted and the run
    // fails at its first drawing: status 1, not 2. The message gives the enlarged size, 3 * 7680
    // by 3 * 4320.
    expectFailedCleanly(r, scratch.path(), "cannot draw a frame of 23040x12960 pixels");
}

struct FaultCase {
    const char* name;
    // A whole NAME=value entry, which goes into the recorder's environment as it stands.
    std::string setting;  // for the fault shim
    const char* message;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class RecordFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RecordFault, EndsWithAMessageAndNothingLeft) {
    ScratchDir scratch;
    copySample(scratch.path());
    const support::Launch launch =
        recorder(scratch.path(), {"--size", "320x180", "--ticks-per-frame", "500", "--to", "5000"});
    expectFailedCleanly(support::runToEnd(withFaults(launch, {GetParam().setting}), 60s), scratch.path(),
                        GetParam().message);
}

// At three bytes a pixel a 320x180 frame takes 172800 bytes, above the 150000 set here. Changing
// the size in the test above moves that figure, and the limit would have to move with it.
INSTANTIATE_TEST_SUITE_P(Table, RecordFault, ::testing::Values(
    // The read-back of a 320x180 frame is the first allocation this large.
    FaultCase{"Allocation", "TOLVAREN_FAIL_NEW_FROM=150000", "std::bad_alloc"},
    // The signal thread starts, the encoding thread cannot.
    FaultCase{"Thread", "TOLVAREN_FAIL_THREADS_AFTER=1", "Resource temporarily unavailable"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// Mounts a small tmpfs on a folder of its own; unmounts it when done.
class SmallDisk {
public:
    // A failed mount does not throw; the test asks mounted() and reports errno, so nothing that
    // could change errno should come after the mount call.
    explicit SmallDisk(const fs::path& where) : path_(where) {
        fs::create_directory(path_);
        mounted_ = mount("tolvaren-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") == 0;
    }
    ~SmallDisk() {
        // Unmounting comes first because a folder with a file system mounted on it cannot be
        // removed. MNT_DETACH lets it succeed even if something still has a file open there.
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
        std::error_code ignored;
        // The error_code form does not throw, which matters in a destructor.
        fs::remove(path_, ignored);
    }
    bool mounted() const { return mounted_; }

private:
    fs::path path_;
    bool mounted_ = false;
};

struct DiskCase {
    const char* name;
    const char* out;
    const char* what;  // what the message says could not be written
};
void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class RecordFullDisk : public ::testing::TestWithParam<DiskCase> {};

TEST_P(RecordFullDisk, SaysSoAndLeavesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system for the full disk needs root";
    ScratchDir scratch;
    copySample(scratch.path());
    // Declared after scratch and so destroyed before it: the file system is unmounted by the time
    // the scratch folder goes.
    SmallDisk disk(scratch.path() / "disk");
    ASSERT_TRUE(disk.mounted()) << std::strerror(errno);
    // Far more than 256 KB of video.
    const Outcome r = record(scratch.path(), {"--out", std::string("disk/") + GetParam().out, "--size", "320x180",
                                              "--from", "3000", "--ticks-per-frame", "20", "--to", "60000"});
    // 2851 frames are asked for, (60000 - 3000) / 20 + 1, and the disk fills on the way. That is a
    // failure of the run, hence status 1.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(std::string("cannot write ") + GetParam().what + ": No space left on device"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; nothing written"), std::string::npos) << r.err;
    // Hidden temporary files would count as well. In the Sequence row neither the pictures nor
    // their folder may remain.
    EXPECT_TRUE(fs::is_empty(scratch.path() / "disk"));
}

INSTANTIATE_TEST_SUITE_P(Outputs, RecordFullDisk, ::testing::Values(
    DiskCase{"Video", "crawl.mp4", "the video"},
    DiskCase{"Sequence", "frames/f-%04d.png", "the pictures"}),
    [](const ::testing::TestParamInfo<DiskCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- others at work in the same folder

struct RaceCase {
    const char* name;
    const char* out;
    bool overwrite;
    std::vector<std::string> faults;  // for the fault shim: what appears, and when
    const char* message;              // a part of stderr; "": the run succeeds
    const char* entry;                // what the folder then holds besides the captions
    // The rows with nullptr have an empty message, and the test returns for those before it would
    // call this.
    bool (*isWhatAppeared)(const fs::path& entry);  // nullptr: the recording
};
void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

// symlink_status looks at the entry itself, so a link to such a thing does not pass for it. The
// kind is tested first, which keeps file_size and is_empty from being asked about something else.
bool emptyFile(const fs::path& p) { return fs::is_regular_file(fs::symlink_status(p)) && fs::file_size(p) == 0; }
bool emptyFolder(const fs::path& p) { return fs::is_directory(fs::symlink_status(p)) && fs::is_empty(p); }
bool fifo(const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }

class RecordRace : public ::testing::TestWithParam<RaceCase> {};

// What another process puts in the output's place while the recorder runs
// is never replaced, unless -y allows it and it is of the output's kind.
TEST_P(RecordRace, KeepsWhatAppearedAndSaysWhy) {
    const RaceCase& c = GetParam();
    ScratchDir scratch;
    copySample(scratch.path());
    // Three frames, at ticks 3000, 3012 and 3024, by the default step of 12.
    std::vector<std::string> args = {"--out", c.out, "--size", "64x64", "--from", "3000", "--to", "3024"};
    if (c.overwrite) args.push_back("-y");
    const Outcome r = support::runToEnd(withFaults(recorder(scratch.path(), args), c.faults), 60s);
    // Checked for successes and failures alike: the captions and one entry, with no temporary
    // output beside them.
    EXPECT_EQ(support::entryNames(scratch.path()), (std::vector<std::string>{"captions.txt", c.entry}));
    if (*c.message == '\0') {
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(decodeVideo((scratch.path() / c.out).string()).frames.size(), 3u);
        return;
    }
    EXPECT_EQ(r.status, 1) << r.err;
    // The ending is part of the search, so the message must stop exactly where the row says, with
    // no further advice after it.
    EXPECT_NE(r.err.find(std::string(c.message) + "; nothing written\n"), std::string::npos) << r.err;
    if (c.overwrite) {
        // Someone who has already given -y must not be told to give it.
        EXPECT_EQ(r.err.find("give -y"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(c.isWhatAppeared(scratch.path() / c.entry));
}

// RENAME_NOREPLACE is Linux's way to rename without replacing, and not every file system supports
// it. The rows with this setting expect the same results as ordinary runs: a file that appeared is
// kept, and a free name receives the recording.
const char* const kNoNoreplace = "TOLVAREN_NO_RENAME_NOREPLACE=1";

// A plain rename silently replaces an existing file, and a folder renamed onto an empty folder
// replaces that too, which is why both get a row. TOLVAREN_RACE_AT=place goes with the rows that
// make the entry at the last moment; the others leave it out. The pipe row has -y and is still
// refused, because -y covers regular files alone.
INSTANTIATE_TEST_SUITE_P(Table, RecordRace, ::testing::Values(
    RaceCase{"FileJustBeforePlacing", "crawl.mp4", false,
             {"TOLVAREN_RACE_MAKE=file:crawl.mp4", "TOLVAREN_RACE_AT=place"},
             "cannot write crawl.mp4: it exists now (give -y to replace it)", "crawl.mp4", emptyFile},
    RaceCase{"FileJustBeforePlacingWithoutNoreplace", "crawl.mp4", false,
             {"TOLVAREN_RACE_MAKE=file:crawl.mp4", "TOLVAREN_RACE_AT=place", kNoNoreplace},
             "cannot write crawl.mp4: it exists now (give -y to replace it)", "crawl.mp4", emptyFile},
    RaceCase{"EmptyFolderJustBeforePlacing", "frames/f-%04d.png", false,
             {"TOLVAREN_RACE_MAKE=folder:frames", "TOLVAREN_RACE_AT=place"},
             "cannot write frames: it exists now (give -y to replace it)", "frames", emptyFolder},
    RaceCase{"FileWhileRecording", "crawl.mp4", false, {"TOLVAREN_RACE_MAKE=file:crawl.mp4"},
             "cannot write crawl.mp4: it exists now (give -y to replace it)", "crawl.mp4", emptyFile},
    RaceCase{"PipeWhileRecordingWithOverwrite", "crawl.mp4", true, {"TOLVAREN_RACE_MAKE=fifo:crawl.mp4"},
             "cannot write crawl.mp4: it is now a named pipe, and only a regular file is replaced", "crawl.mp4", fifo},
    RaceCase{"FileWithoutNoreplace", "crawl.mp4", false, {kNoNoreplace}, "", "crawl.mp4", nullptr},
    RaceCase{"SequenceWithoutNoreplace", "frames/f-%04d.png", false, {kNoNoreplace}, "", "frames", nullptr}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- what it says

TEST(RecordSays, NoDisplayAndWhereToGetOne) {
    ScratchDir scratch;
    copySample(scratch.path());
    support::Launch launch = recorder(scratch.path(), {"--size", "64x64", "--to", "0"});
    launch.env.push_back("DISPLAY=");
    const Outcome r = support::runToEnd(launch, 60s);
    expectFailedCleanly(r, scratch.path(),
                        "no display to draw with (DISPLAY is not set): run it on a desktop, or under a virtual "
                        "display, e.g. xvfb-run -a tolvaren-record ... (xvfb-run is in Debian's xvfb package)");
    EXPECT_EQ(r.err.find("scripts/"), std::string::npos) << "a path an installed recorder's user does not have";
}

TEST(RecordSays, Utf16CaptionsAsTheProgramDoesAndRecordsThem) {
    ScratchDir scratch;
    // The bytes are FF FE, the little-endian byte order mark, then H, i and a newline, each
    // followed by a zero. The length is given because a string made from the pointer alone would
    // stop at the first zero.
    scratch.write("captions.txt", std::string("\xff\xfeH\0i\0\n\0", 8));
    const Outcome r = record(scratch.path(), {"--size", "64x64", "--to", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A warning and not a refusal: it comes first on stderr, and the recording still succeeds.
    EXPECT_EQ(r.err.rfind("tolvaren-record: captions.txt looks like UTF-16 text (\"Unicode\" in Notepad), of which "
                          "only the first letter shows: save it as ANSI or UTF-8\n", 0), 0u) << r.err;
}

// The summary line: frames, one or many, and the seconds they last.
TEST(RecordSays, FramesAndSeconds) {
    ScratchDir scratch;
    copySample(scratch.path());
    const Outcome one = record(scratch.path(), {"--size", "64x64", "--to", "0", "-o", "one.mp4"});
    ASSERT_EQ(one.status, 0) << one.err;
    // One frame at 60 fps lasts 0.0167 s, shown as 0.02, and the word is "frame" in the singular.
    EXPECT_NE(one.err.find("wrote one.mp4: 1 frame of 64x64 at 60 fps (0.02 s), ticks 0 to 0"), std::string::npos)
        << one.err;
    const Outcome some = record(scratch.path(), {"--size", "64x64", "--fps", "10", "--from", "1000000000",
                                                 "--duration", "0.5", "-o", "some.mp4"});
    ASSERT_EQ(some.status, 0) << some.err;
    // Half a second at 10 fps is 5 frames. At 12 ticks each the last is 1000000000 + 4 * 12 =
    // 1000000048, so the tick step does not depend on the frame rate. The high start also shows
    // that such ticks are counted exactly.
    EXPECT_NE(some.err.find("wrote some.mp4: 5 frames of 64x64 at 10 fps (0.50 s), ticks 1000000000 to 1000000048"),
              std::string::npos) << some.err;
    EXPECT_EQ(decodeVideo((scratch.path() / "some.mp4").string()).frames.size(), 5u);
}

// ---------------------------------------------------------------- on a terminal

// The line a terminal shows last, after carriage returns have moved the
// cursor back over it: what a user reads when the run is done.
std::vector<std::string> screenLines(const std::string& bytes) {
    // Replays the bytes as a terminal would: a carriage return moves back to column 0 without
    // erasing, and later characters overwrite one at a time. "abc\rX\n" gives "Xbc" and then an
    // empty line, since each newline starts another.
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (const char c : bytes) {
        if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (c == '\r') {
            column = 0;
        } else {
            std::string& line = lines.back();
            if (column < line.size()) line[column] = c;
            else line += c;
            ++column;
        }
    }
    return lines;
}

TEST(RecordOnATerminal, TheBarCountsToTheVideosFramesFromTheStart) {
    ScratchDir scratch;
    // Row 136, the last that ever shows, rises long after the others have
    // gone: the end is known before the first frame all the same.
    std::string rows;
    for (int i = 0; i < 137; ++i) rows += std::string(20, 'x') + "\n";
    scratch.write("captions.txt", rows);
    // Under a terminal of its own (script(1)).
    const support::Launch launch =
        recording::onATerminal(recorder(scratch.path(), {"--size", "64x64", "--ticks-per-frame", "2370"}));
    const Outcome r = support::runToEnd(launch, 60s);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::size_t wrote = r.out.find("tolvaren-record: wrote crawl.mp4: ");
    ASSERT_NE(wrote, std::string::npos) << r.out;
    const std::string frames = r.out.substr(wrote + 34, r.out.find(' ', wrote + 34) - wrote - 34);
    ASSERT_GT(std::stol(frames), 90) << r.out;
    // Every bar drawn on the way, from the first, shows the video's frames as the total.
    int bars = 0;
    for (std::size_t at = r.out.find("\r["); at != std::string::npos && at < wrote; at = r.out.find("\r[", at + 1)) {
        const std::string bar = r.out.substr(at + 1, r.out.find_first_of("\r\n", at + 1) - at - 1);
        EXPECT_NE(bar.find("/" + frames + " frames"), std::string::npos) << bar;
        EXPECT_EQ(bar.find('~'), std::string::npos) << bar;
        ++bars;
    }
    EXPECT_GE(bars, 2) << r.out;
    std::vector<std::string> lines = screenLines(r.out);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_GE(lines.size(), 2u) << r.out;
    const std::string bar = lines[lines.size() - 2];
    EXPECT_EQ(bar.rfind("[" + std::string(30, '#') + "]  " + frames + "/" + frames + " frames", 0), 0u) << bar;
    EXPECT_EQ(bar.substr(bar.find(" left") + 5).find_first_not_of(' '), std::string::npos) << "'" << bar << "'";
    EXPECT_EQ(lines.back().rfind("tolvaren-record: wrote crawl.mp4", 0), 0u) << lines.back();
}

}  // namespace
