// The real tolvaren-record ended in the middle of a run, every way it can
// end: by a signal sent to it, by one the kernel raises on its writes, by
// SIGKILL and the run after it; and what a run leaves at its end: the
// output flushed before it says so, the hidden outputs of runs killed
// before it gone, and nobody else's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "decoded_video.h"
#include "folder_state.h"
#include "program.h"
#include "recorder_run.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using recording::copySample;
using recording::recorder;
using recording::withFaults;

const char* const kNoTmpfile = "TOLVAREN_NO_O_TMPFILE=1";  // for the fault shim

// Some 4,300 frames to the crawl's end: far longer than any test waits.
const std::vector<std::string> kLongRun = {"--size", "320x180", "--ticks-per-frame", "50"};

std::vector<std::string> longRunTo(const std::string& out) {
    std::vector<std::string> args = kLongRun;
    args.insert(args.end(), {"--out", out});
    return args;
}

// The launch behind `sh -c 'LINE; exec "$@"'`: the same process, set up
// by the shell first (limits, traps, redirections).
support::Launch behindShell(support::Launch launch, const std::string& line) {
    launch.wrapper = {"sh", "-c", line + "; exec \"$@\"", "sh"};
    return launch;
}

// The bytes the recorder has written in `dir` so far: the files it holds
// open there, named or not (O_TMPFILE), and the hidden files and folders
// of pictures there, each counted once.
std::uintmax_t bytesWritten(pid_t pid, const fs::path& dir) {
    std::error_code ignored;
    const std::string folder = fs::canonical(dir, ignored).string() + "/";
    std::set<ino_t> counted;
    std::uintmax_t bytes = 0;
    const auto count = [&](const fs::path& file) {
        struct stat info;
        if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && counted.insert(info.st_ino).second)
            bytes += static_cast<std::uintmax_t>(info.st_size);
    };
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored))
        if (fs::read_symlink(fd.path(), ignored).string().rfind(folder, 0) == 0) count(fd.path());
    for (const auto& e : fs::directory_iterator(dir, ignored)) {
        if (e.path().filename().string()[0] != '.') continue;
        count(e.path());
        if (e.is_directory(ignored))
            for (const auto& inner : fs::directory_iterator(e.path(), ignored)) count(inner.path());
    }
    return bytes;
}

// Once the output has its first encoded frames, the run is well under way.
bool underWay(support::Child& child, const fs::path& dir) {
    return support::pollUntil(30s, [&] { return !child.running() || bytesWritten(child.pid(), dir) > 4000; }) &&
           child.running();
}

// The NAME of a hidden output --help speaks of, .NAME.tolvaren-record-XXXXXX
// (six letters or digits); "" for any other name.
std::string hiddenOutputOf(const std::string& name) {
    const std::string mark = ".tolvaren-record-";
    const std::size_t at = name.size() < mark.size() + 6 ? std::string::npos : name.size() - mark.size() - 6;
    if (at == std::string::npos || at < 2 || name[0] != '.' || name.compare(at, mark.size(), mark) != 0) return "";
    const bool letters =
        std::all_of(name.end() - 6, name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    return letters ? name.substr(1, at - 1) : "";
}

std::vector<std::string> hiddenOutputs(const fs::path& dir) {
    std::vector<std::string> found;
    for (const std::string& name : support::entryNames(dir))
        if (!hiddenOutputOf(name).empty()) found.push_back(name);
    return found;
}

const std::vector<std::string> kCaptionsAlone = {"captions.txt"};

// ---------------------------------------------------------------- signals sent to it

struct SentCase {
    const char* name;
    int signal;
    const char* out;
    std::vector<std::string> faults;  // for the fault shim
};
void PrintTo(const SentCase& c, std::ostream* os) { *os << c.name; }

class RecordEnding : public ::testing::TestWithParam<SentCase> {};

// Whatever thread the signal meets and whatever is being written, the run
// ends by that signal, says so, and leaves only what was there; no core
// file either, where the system would write one to the working folder.
TEST_P(RecordEnding, BySignalLeavesNothingBehind) {
    const SentCase& c = GetParam();
    ScratchDir scratch;
    copySample(scratch.path());
    const support::Launch launch =
        behindShell(withFaults(recorder(scratch.path(), longRunTo(c.out)), c.faults),
                    "ulimit -c unlimited 2>/dev/null");
    support::Child child(launch);
    ASSERT_TRUE(underWay(child, scratch.path())) << child.err();
    const support::ExitStatus s = child.stop(c.signal);
    EXPECT_FALSE(s.exited);
    EXPECT_EQ(s.signal, c.signal) << "ends by the signal itself, as a shell expects";
    // Not a terminal: no line of a progress bar to end first.
    EXPECT_EQ(child.err(), "tolvaren-record: interrupted; nothing written\n");
    EXPECT_EQ(support::entryNames(scratch.path()), kCaptionsAlone);
}

INSTANTIATE_TEST_SUITE_P(Signals, RecordEnding, ::testing::Values(
    SentCase{"SigintVideo", SIGINT, "crawl.mp4", {}},
    SentCase{"SigtermWebm", SIGTERM, "crawl.webm", {}},
    SentCase{"SighupSequence", SIGHUP, "frames/f-%04d.png", {}},
    SentCase{"SigquitVideo", SIGQUIT, "crawl.mp4", {}},
    SentCase{"SigquitSequence", SIGQUIT, "frames/f-%04d.png", {}},
    SentCase{"SigpipeVideo", SIGPIPE, "crawl.mkv", {}},
    SentCase{"SigpipeSequence", SIGPIPE, "frames/f-%04d.png", {}},
    SentCase{"SigxfszVideo", SIGXFSZ, "crawl.mov", {}},
    // Where the file system makes no file without a name, the hidden one goes.
    SentCase{"SigtermVideoWithoutTmpfile", SIGTERM, "crawl.mp4", {kNoTmpfile}},
    SentCase{"SigquitVideoWithoutTmpfile", SIGQUIT, "crawl.mp4", {kNoTmpfile}},
    SentCase{"SigpipeVideoWithoutTmpfile", SIGPIPE, "crawl.webm", {kNoTmpfile}}),
    [](const ::testing::TestParamInfo<SentCase>& info) { return info.param.name; });

// With a sound, whose file is read on the encoder's thread as the frames
// are written, the same: the sound file stays, nothing else.
TEST(RecordEndingWithSound, BySignalLeavesNothingBehind) {
    ScratchDir scratch;
    copySample(scratch.path());
    support::Launch tone;
    tone.program = "ffmpeg";
    tone.args = {"-v", "error", "-nostdin", "-f", "lavfi", "-i", "sine=frequency=440:duration=120",
                 (scratch.path() / "tone.flac").string()};
    ASSERT_EQ(support::runToEnd(tone, 60s).status, 0);
    for (const int sig : {SIGINT, SIGTERM}) {
        std::vector<std::string> args = longRunTo(sig == SIGINT ? "crawl.mp4" : "crawl.webm");
        args.insert(args.end(), {"--audio", "tone.flac", "--audio-fade", "0"});
        support::Child child(recorder(scratch.path(), args));
        ASSERT_TRUE(underWay(child, scratch.path())) << child.err();
        const support::ExitStatus s = child.stop(sig);
        EXPECT_FALSE(s.exited);
        EXPECT_EQ(s.signal, sig);
        EXPECT_EQ(child.err(), "tolvaren-record: interrupted; nothing written\n");
        EXPECT_EQ(support::entryNames(scratch.path()), (std::vector<std::string>{"captions.txt", "tone.flac"}));
    }
}

// A signal ignored by whoever started the run (nohup, a shell's job in the
// background) is no ending: the run goes on to its end.
TEST(RecordEndingIgnored, StaysIgnoredAndTheRunEnds) {
    ScratchDir scratch;
    copySample(scratch.path());
    const support::Launch launch =
        behindShell(recorder(scratch.path(), {"--size", "320x180", "--ticks-per-frame", "50", "--to", "40000"}),
                    "trap '' HUP INT QUIT PIPE");
    support::Child child(launch);
    ASSERT_TRUE(underWay(child, scratch.path())) << child.err();
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE}) kill(child.pid(), sig);
    const std::optional<support::ExitStatus> s = child.waitExit(60s);
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE(s->exited) << "ended by signal " << s->signal;
    EXPECT_EQ(s->code, 0) << child.err();
    EXPECT_EQ(support::entryNames(scratch.path()), (std::vector<std::string>{"captions.txt", "crawl.mp4"}));
}

// ---------------------------------------------------------------- signals the kernel raises

struct LimitCase {
    const char* name;
    const char* out;
    std::vector<std::string> faults;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class RecordFileSizeLimit : public ::testing::TestWithParam<LimitCase> {};

// Past the file size limit the kernel raises SIGXFSZ on the thread that
// wrote (the encoder's): the run ends as by one sent to it.
TEST_P(RecordFileSizeLimit, EndsBySigxfszAndLeavesNothing) {
    const LimitCase& c = GetParam();
    ScratchDir scratch;
    copySample(scratch.path());
    // 64 blocks: 32 or 64 KB, by the shell; the video grows past that at once.
    const support::Launch launch =
        behindShell(withFaults(recorder(scratch.path(), longRunTo(c.out)), c.faults), "ulimit -f 64");
    support::Child child(launch);
    const std::optional<support::ExitStatus> ended = child.waitExit(60s);
    ASSERT_TRUE(ended.has_value()) << "still running";
    EXPECT_FALSE(ended->exited) << child.err();
    EXPECT_EQ(ended->signal, SIGXFSZ);
    EXPECT_EQ(child.err(), "tolvaren-record: interrupted; nothing written\n");
    EXPECT_EQ(support::entryNames(scratch.path()), kCaptionsAlone);
}

INSTANTIATE_TEST_SUITE_P(Outputs, RecordFileSizeLimit, ::testing::Values(
    LimitCase{"Video", "crawl.mp4", {}},
    LimitCase{"VideoWithoutTmpfile", "crawl.mp4", {kNoTmpfile}}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// The closing line written to a pipe nobody reads any more: the kernel
// raises SIGPIPE on the main thread; the video, in place by then, is kept.
TEST(RecordClosedStderr, EndsBySigpipeAndKeepsTheVideoInPlace) {
    ScratchDir scratch;
    copySample(scratch.path());
    const fs::path fifo = scratch.path() / "stderr.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Not inherited: the recorder itself would be a reader.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    support::Launch launch = behindShell(recorder(scratch.path(), {"--size", "64x64", "--to", "240"}),
                                         "exec 2>\"$ERR_FIFO\"");
    launch.env.push_back("ERR_FIFO=" + fifo.string());
    support::Child child(launch);
    // Its stderr open on the pipe, the reader goes.
    const std::string stderrLink = "/proc/" + std::to_string(child.pid()) + "/fd/2";
    ASSERT_TRUE(support::pollUntil(30s, [&] {
        std::error_code ignored;
        return !child.running() || fs::read_symlink(stderrLink, ignored) == fs::canonical(fifo);
    }));
    close(reader);
    const std::optional<support::ExitStatus> s = child.waitExit(60s);
    ASSERT_TRUE(s.has_value()) << "still running";
    EXPECT_FALSE(s->exited);
    EXPECT_EQ(s->signal, SIGPIPE);
    EXPECT_EQ(support::entryNames(scratch.path()),
              (std::vector<std::string>{"captions.txt", "crawl.mp4", "stderr.fifo"}));
    EXPECT_EQ(decodeVideo((scratch.path() / "crawl.mp4").string()).frames.size(), 21u);
}

// A signal that comes once the video is in place leaves it there.
TEST(RecordEndingLate, AfterTheVideoIsInPlaceKeepsItAndSaysSo) {
    ScratchDir scratch;
    copySample(scratch.path());
    // Its stderr is a pipe filled to the brim, so the closing line, written
    // once the video is in place, holds the recorder there until we read.
    const fs::path fifo = scratch.path() / "stderr.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    close(filler);
    support::Launch launch =
        behindShell(recorder(scratch.path(), {"--size", "64x64", "--to", "24"}), "exec 2>\"$ERR_FIFO\"");
    launch.env.push_back("ERR_FIFO=" + fifo.string());
    support::Child child(launch);
    ASSERT_TRUE(support::pollUntil(30s, [&] { return fs::exists(scratch.path() / "crawl.mp4"); })) << child.err();
    kill(child.pid(), SIGTERM);
    std::string said;
    char chunk[4096];
    fcntl(reader, F_SETFL, 0);  // blocking: read until the recorder has gone
    for (ssize_t got; (got = read(reader, chunk, sizeof chunk)) > 0;) said.append(chunk, static_cast<std::size_t>(got));
    close(reader);
    const std::optional<support::ExitStatus> s = child.waitExit(20s);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->signal, SIGTERM);
    said = said.substr(said.find_first_not_of('x'));
    EXPECT_EQ(said.find("nothing written"), std::string::npos) << said;
    EXPECT_NE(said.find("tolvaren-record: interrupted; crawl.mp4 was complete and is kept"), std::string::npos) << said;
    EXPECT_EQ(decodeVideo((scratch.path() / "crawl.mp4").string()).frames.size(), 3u);
}

// ---------------------------------------------------------------- SIGKILL, and the run after it

struct KilledCase {
    const char* name;
    const char* out;
    const char* entry;   // what the output is in its folder
    bool hiddenLeft;     // the kill leaves .ENTRY.tolvaren-record-XXXXXX behind
    std::vector<std::string> faults;
};
void PrintTo(const KilledCase& c, std::ostream* os) { *os << c.name; }

class RecordKilled : public ::testing::TestWithParam<KilledCase> {};

// What --help and the man page promise after SIGKILL: no output under its
// name, at most its hidden output beside it (never a video's, where the
// file system makes files without a name), and that gone with the next
// run in the same folder.
TEST_P(RecordKilled, LeavesAtMostItsHiddenOutputWhichTheNextRunRemoves) {
    const KilledCase& c = GetParam();
    ScratchDir scratch;
    copySample(scratch.path());
    {
        support::Child child(withFaults(recorder(scratch.path(), longRunTo(c.out)), c.faults));
        ASSERT_TRUE(underWay(child, scratch.path())) << child.err();
        EXPECT_EQ(child.stop(SIGKILL).signal, SIGKILL);
    }
    const std::vector<std::string> left = hiddenOutputs(scratch.path());
    std::vector<std::string> expected = kCaptionsAlone;
    if (c.hiddenLeft) {
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(hiddenOutputOf(left[0]), c.entry);
        expected.insert(expected.begin(), left[0]);
    }
    EXPECT_EQ(support::entryNames(scratch.path()), expected);

    const support::Outcome again = support::runToEnd(
        withFaults(recorder(scratch.path(), {"--out", c.out, "--size", "64x64", "--to", "24"}), c.faults), 60s);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(support::entryNames(scratch.path()), (std::vector<std::string>{"captions.txt", c.entry}));
    EXPECT_EQ(decodeVideo((scratch.path() / c.out).string()).frames.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Outputs, RecordKilled, ::testing::Values(
    KilledCase{"Video", "crawl.mp4", "crawl.mp4", false, {}},
    KilledCase{"VideoWithoutTmpfile", "crawl.mp4", "crawl.mp4", true, {kNoTmpfile}},
    KilledCase{"Sequence", "frames/f-%04d.png", "frames", true, {}}),
    [](const ::testing::TestParamInfo<KilledCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- what a run removes, and what it keeps

// An entry put in the folder before a run, and whether the run removes it.
struct Planted {
    const char* name;
    void (*make)(const fs::path& path);
    bool removed;
};

void plainFile(const fs::path& p) { std::ofstream(p) << "half a video"; }
void folderOfPictures(const fs::path& p) {
    fs::create_directory(p);
    std::ofstream(p / "f-0000.png") << "a picture";
}
void fifoAt(const fs::path& p) { mkfifo(p.c_str(), 0600); }
void linkToFile(const fs::path& p) {
    plainFile(p.parent_path() / "target.mp4");
    fs::create_symlink("target.mp4", p);
}
void anotherUsersFile(const fs::path& p) {
    plainFile(p);
    if (chown(p.c_str(), 65534, 65534) != 0) fs::remove(p);
}

// The file the test holds an flock on, as a live run does its hidden output.
const char* const kHeld = ".held.mp4.tolvaren-record-Hd0000";

TEST(RecordSweep, RemovesOnlyTheUsersOwnHiddenOutputsThatNoLiveRunHolds) {
    const std::vector<Planted> table = {
        {".crawl.mp4.tolvaren-record-Ab12Cd", plainFile, true},
        {".frames.tolvaren-record-Zz9099", folderOfPictures, true},
        {".other name.webm.tolvaren-record-000000", plainFile, true},
        {kHeld, plainFile, false},
        {".notes.txt.Ab12Cd", plainFile, false},                  // another program's (rsync names so)
        {".crawl.mp4.tolvaren-record-Ab12", plainFile, false},    // not six letters
        {".crawl.mp4.tolvaren-record-Ab_12C", plainFile, false},  // nor letters and digits
        {"crawl.mp4.tolvaren-record-Ab12Cd", plainFile, false},   // not hidden
        {".tolvaren-record-Ab12Cd", plainFile, false},            // no name before it
        {".pipe.mp4.tolvaren-record-Pp1234", fifoAt, false},
        {".link.mp4.tolvaren-record-Ln1234", linkToFile, false},
        {".theirs.mp4.tolvaren-record-Th1234", anotherUsersFile, false},
    };
    ScratchDir scratch;
    copySample(scratch.path());
    for (const Planted& p : table) p.make(scratch.path() / p.name);
    const int held = open((scratch.path() / kHeld).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::vector<std::string> before = support::entryNames(scratch.path());

    const support::Outcome r = recording::record(scratch.path(), {"--size", "64x64", "--to", "0"});
    close(held);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> expected = {"crawl.mp4"};
    for (const std::string& name : before) {
        const auto planted = std::find_if(table.begin(), table.end(), [&](const Planted& p) { return name == p.name; });
        if (planted == table.end() || !planted->removed) expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(support::entryNames(scratch.path()), expected);
    if (geteuid() == 0) {
        EXPECT_TRUE(fs::exists(scratch.path() / ".theirs.mp4.tolvaren-record-Th1234")) << "another user's";
    }
}

struct LiveCase {
    const char* name;
    const char* out;
    std::vector<std::string> faults;
};
void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }

class RecordBesideALiveRun : public ::testing::TestWithParam<LiveCase> {};

// Two runs in one folder: the second, start to end while the first
// records, leaves the first's hidden output alone.
TEST_P(RecordBesideALiveRun, LeavesItsHiddenOutputAlone) {
    const LiveCase& c = GetParam();
    ScratchDir scratch;
    copySample(scratch.path());
    support::Child first(withFaults(recorder(scratch.path(), longRunTo(c.out)), c.faults));
    ASSERT_TRUE(underWay(first, scratch.path())) << first.err();
    const std::vector<std::string> hidden = hiddenOutputs(scratch.path());
    ASSERT_EQ(hidden.size(), 1u);

    const support::Outcome second = support::runToEnd(
        withFaults(recorder(scratch.path(), {"--out", "second.mp4", "--size", "64x64", "--to", "0"}), c.faults), 60s);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(hiddenOutputs(scratch.path()), hidden);
    ASSERT_TRUE(first.running());
    EXPECT_EQ(first.stop(SIGTERM).signal, SIGTERM);
    EXPECT_EQ(first.err(), "tolvaren-record: interrupted; nothing written\n");
    EXPECT_EQ(support::entryNames(scratch.path()), (std::vector<std::string>{"captions.txt", "second.mp4"}));
}

INSTANTIATE_TEST_SUITE_P(Outputs, RecordBesideALiveRun, ::testing::Values(
    LiveCase{"VideoWithoutTmpfile", "crawl.mp4", {kNoTmpfile}},
    LiveCase{"Sequence", "frames/f-%04d.png", {}}),
    [](const ::testing::TestParamInfo<LiveCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- on disk before it says so

struct FlushCase {
    const char* name;
    std::vector<std::string> args;
    const char* placed;   // the output's name, as it is put in place
    const char* flushed;  // how its data is flushed: "fsync file", or "syncfs" for a sequence
    std::vector<std::string> faults;
    bool existing;  // an older video is there to be replaced
};
void PrintTo(const FlushCase& c, std::ostream* os) { *os << c.name; }

class RecordFlushes : public ::testing::TestWithParam<FlushCase> {};

// The fault shim says each fsync and each placing on stderr, in the order
// they come: the output's data reaches the disk before its name appears,
// and its folder (with the name) before the closing line.
TEST_P(RecordFlushes, TheOutputThenItsNameThenSaysSo) {
    const FlushCase& c = GetParam();
    ScratchDir scratch;
    copySample(scratch.path());
    if (c.existing) scratch.write(c.placed, "an older video");
    std::vector<std::string> args = {"--size", "64x64", "--to", "24"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> faults = c.faults;
    faults.push_back("TOLVAREN_TRACE_OUTPUT=1");
    const support::Outcome r = support::runToEnd(withFaults(recorder(scratch.path(), args), faults), 60s);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    const auto lastAt = [&](const std::string& line) {
        return lines.rend() - std::find(lines.rbegin(), lines.rend(), line) - 1;
    };
    const auto placing = at(std::string("fault shim: place ") + c.placed);
    const auto summary = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                             return l.rfind("tolvaren-record: wrote ", 0) == 0;
                         }) - lines.begin();
    const auto size = static_cast<std::ptrdiff_t>(lines.size());
    ASSERT_LT(placing, size) << r.err;
    ASSERT_LT(summary, size) << r.err;
    const std::string flushed = std::string("fault shim: ") + c.flushed;
    EXPECT_LT(at(flushed), placing) << r.err;
    EXPECT_LT(lastAt(flushed), placing) << r.err;
    EXPECT_GT(lastAt("fault shim: fsync folder"), placing) << r.err;
    EXPECT_LT(lastAt("fault shim: fsync folder"), summary) << r.err;
    EXPECT_EQ(support::entryNames(scratch.path()), (std::vector<std::string>{"captions.txt", c.placed}));
}

INSTANTIATE_TEST_SUITE_P(Outputs, RecordFlushes, ::testing::Values(
    FlushCase{"Video", {}, "crawl.mp4", "fsync file", {}, false},
    FlushCase{"VideoReplacing", {"-y"}, "crawl.mp4", "fsync file", {}, true},
    FlushCase{"VideoWithoutTmpfile", {}, "crawl.mp4", "fsync file", {kNoTmpfile}, false},
    FlushCase{"VideoWithoutTmpfileReplacing", {"-y"}, "crawl.mp4", "fsync file", {kNoTmpfile}, true},
    FlushCase{"Sequence", {"--out", "frames/f-%04d.png"}, "frames", "syncfs", {}, false}),
    [](const ::testing::TestParamInfo<FlushCase>& info) { return info.param.name; });

// A folder that cannot be flushed fails the run like any other write.
TEST(RecordFlushes, AFolderThatCannotBeFlushedFailsTheRun) {
    ScratchDir scratch;
    copySample(scratch.path());
    const support::Outcome r = support::runToEnd(
        withFaults(recorder(scratch.path(), {"--size", "64x64", "--to", "24"}), {"TOLVAREN_FAIL_FOLDER_FSYNC=1"}), 60s);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "tolvaren-record: cannot write crawl.mp4: Input/output error; nothing written\n");
    EXPECT_EQ(support::entryNames(scratch.path()), kCaptionsAlone);
}

// The output's folder may be a link to a folder: flushed as the folder it is.
TEST(RecordFlushes, AFolderReachedByALink) {
    ScratchDir scratch;
    copySample(scratch.path());
    fs::create_directory(scratch.path() / "videos");
    fs::create_directory_symlink("videos", scratch.path() / "linked");
    const support::Outcome r =
        recording::record(scratch.path(), {"--size", "64x64", "--to", "24", "-o", "linked/crawl.mp4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(support::entryNames(scratch.path() / "videos"), std::vector<std::string>{"crawl.mp4"});
}

// ---------------------------------------------------------------- permissions

struct ModeCase {
    const char* name;
    const char* out;
    const char* entry;
    mode_t mode;  // under umask 027
    std::vector<std::string> faults;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class RecordOutputMode : public ::testing::TestWithParam<ModeCase> {};

// However it was made (the hidden one is the recorder's alone), the output
// in place has what any new file or folder gets.
TEST_P(RecordOutputMode, IsWhatANewFileGets) {
    const ModeCase& c = GetParam();
    ScratchDir scratch;
    copySample(scratch.path());
    const support::Launch launch =
        behindShell(withFaults(recorder(scratch.path(), {"--out", c.out, "--size", "64x64", "--to", "0"}), c.faults),
                    "umask 027");
    const support::Outcome r = support::runToEnd(launch, 60s);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat info;
    ASSERT_EQ(lstat((scratch.path() / c.entry).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
}

INSTANTIATE_TEST_SUITE_P(Outputs, RecordOutputMode, ::testing::Values(
    ModeCase{"Video", "crawl.mp4", "crawl.mp4", 0640, {}},
    ModeCase{"VideoWithoutTmpfile", "crawl.mp4", "crawl.mp4", 0640, {kNoTmpfile}},
    ModeCase{"Sequence", "frames/f-%04d.png", "frames", 0750, {}}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- what it promises

// From the first line that starts with `first` to the end of its paragraph,
// with the man page's escapes and the lines' ends as a reader sees them.
std::string paragraphFrom(const std::string& text, const std::string& first) {
    std::istringstream in(text);
    std::string words;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!inside && line.rfind(first, 0) != 0) continue;
        if (inside && (line.empty() || line[0] == '.')) break;
        inside = true;
        for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
        words += (words.empty() ? "" : " ") + line;
    }
    return words;
}

// --help and the man page say the same of the endings, SIGKILL's among them.
TEST(RecordPromise, HelpAndTheManPageSayTheSameOfTheEndings) {
    ScratchDir scratch;
    const support::Outcome help = recording::record(scratch.path(), {"--help"});
    ASSERT_EQ(help.status, 0);
    const std::string said = paragraphFrom(help.out, "An interrupted run");
    EXPECT_NE(said.find("SIGKILL"), std::string::npos) << said;
    EXPECT_NE(said.find(".NAME.tolvaren-record-XXXXXX"), std::string::npos) << said;
    EXPECT_EQ(paragraphFrom(readFile(TOLVAREN_RECORD_MAN), "An interrupted run"), said);
}

}  // namespace
