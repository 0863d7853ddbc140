// The real tolvaren-record in parts (--part K/N): a sequence's pictures
// are the whole run's, byte for byte; videos joined by FFmpeg's concat
// demuxer hold every frame of the whole run, in order, at its time; a
// part holds no sound; the refusals; and scripts/record-parts.sh run with
// GNU parallel's local workers, over names a shell would misread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "decoded_video.h"
#include "folder_state.h"
#include "process.h"
#include "program.h"
#include "recorder_run.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using recording::copySample;
using recording::record;
using support::Outcome;

// Every run here: 10 frames (which neither 3 nor 4 divides) of 160x90 at
// 30 fps (a frame is no whole number of ms), 150 ticks apart, where the
// sample's rows are in view.
constexpr long kFrames = 10;
constexpr int kFps = 30;
const std::vector<std::string> kFrame = {"--size", "160x90", "--fps", "30", "--from", "1500"};
const std::vector<std::string> kPace = {"--ticks-per-frame", "150", "--to", "2850"};
// The same number of frames at 133.5 ticks a frame: every other frame
// between two ticks.
const std::vector<std::string> kHalfTicks = {"--rate", "4005", "--to", "2702"};

std::vector<std::string> runWith(std::vector<std::string> more, const std::vector<std::string>& pace = kPace) {
    std::vector<std::string> args = kFrame;
    args.insert(args.end(), pace.begin(), pace.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The frames part K of N holds, by their numbers in the whole video:
// floor((K - 1) F / N) up to floor(K F / N) - 1.
std::vector<long> framesOfPart(long k, long n) {
    std::vector<long> frames;
    for (long f = (k - 1) * kFrames / n; f < k * kFrames / n; ++f) frames.push_back(f);
    return frames;
}

// "f-0007.png": frame 7's picture.
std::string pictureName(long frame) {
    char name[32];
    std::snprintf(name, sizeof name, "f-%04ld.png", frame);
    return name;
}

// PSNR of one plane of bytes against another of the same size, dB.
double planePsnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size() || a.empty()) return 0.0;
    double sum = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
    const double mse = sum / static_cast<double>(a.size());
    return mse == 0.0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The parts' files joined with FFmpeg's concat demuxer, -c copy, into
// `out`; `durations`: the list gives each part's length, its frames / fps.
void join(const fs::path& dir, const std::vector<std::string>& parts, long n, bool durations, const std::string& out) {
    std::ofstream list(dir / "parts.txt");
    for (long k = 1; k <= n; ++k) {
        list << "file '" << parts[static_cast<std::size_t>(k - 1)] << "'\n";
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.9f", static_cast<double>(framesOfPart(k, n).size()) / kFps);
        if (durations) list << "duration " << seconds << "\n";
    }
    list.close();
    support::Launch launch;
    launch.program = "ffmpeg";
    launch.workingDir = dir;
    launch.args = {"-v", "error", "-nostdin", "-f", "concat", "-safe", "0", "-i", "parts.txt", "-c", "copy", out};
    const Outcome joined = support::runToEnd(launch, 60s);
    if (joined.status != 0) throw std::runtime_error("ffmpeg could not join the parts: " + joined.err);
}

// The streams of a file of these kinds: "video", "audio".
std::vector<std::string> streamKinds(const fs::path& path) {
    AVFormatContext* file = nullptr;
    if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0) throw std::runtime_error("cannot read " + path.string());
    std::vector<std::string> kinds;
    for (unsigned s = 0; s < file->nb_streams; ++s)
        kinds.push_back(av_get_media_type_string(file->streams[s]->codecpar->codec_type));
    avformat_close_input(&file);
    return kinds;
}

const std::vector<long> kPartCounts = {1, 3, 4};

// ---------------------------------------------------------------- a sequence

class PartSequence : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(PartSequence, ThePartsPicturesAreTheWholeRunsByteForByte) {
    const std::vector<std::string>& pace = GetParam();
    ScratchDir scratch;
    const fs::path& dir = scratch.path();
    copySample(dir);
    const Outcome whole = record(dir, runWith({"-o", "whole/f-%04d.png"}, pace));
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(support::entryNames(dir / "whole").size(), static_cast<std::size_t>(kFrames));
    for (const long n : kPartCounts) {
        std::vector<std::string> every;
        for (long k = 1; k <= n; ++k) {
            const std::string folder = "n" + std::to_string(n) + "k" + std::to_string(k);
            const std::string part = std::to_string(k) + "/" + std::to_string(n);
            const Outcome r = record(dir, runWith({"--part", part, "-o", folder + "/f-%04d.png"}, pace));
            ASSERT_EQ(r.status, 0) << part << ": " << r.err;
            std::vector<std::string> expected;
            for (const long f : framesOfPart(k, n)) expected.push_back(pictureName(f));
            ASSERT_EQ(support::entryNames(dir / folder), expected) << part;
            for (const std::string& name : expected)
                EXPECT_EQ(readFile(dir / folder / name), readFile(dir / "whole" / name)) << part << " " << name;
            every.insert(every.end(), expected.begin(), expected.end());
        }
        EXPECT_EQ(every, support::entryNames(dir / "whole")) << n << " parts";
    }
}

INSTANTIATE_TEST_SUITE_P(Paces, PartSequence, ::testing::Values(kPace, kHalfTicks),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
                             return info.param[0] == "--rate" ? std::string("HalfTicks") : std::string("WholeTicks");
                         });

// ---------------------------------------------------------------- videos

struct VideoCase {
    const char* ending;             // "mp4"
    std::vector<std::string> args;  // more of the recorder's options
    bool durations;                 // the list of parts gives their lengths (see the table below)
    double timeSlack;               // seconds a frame's time may be off k / fps
};
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.ending << (c.args.empty() ? "" : " transparent"); }

class PartVideo : public ::testing::TestWithParam<VideoCase> {};

// Below it, a frame is not the whole run's frame of its number: measured
// here, a frame against its own in the whole video gives 42 dB or more
// (H.264; VP9 and ProRes the very same pictures), against the one before
// it 20 dB at most.
constexpr double kSameFrame = 30.0;

TEST_P(PartVideo, JoinedPartsHoldEveryFrameOfTheWholeInOrderAtItsTime) {
    const VideoCase& c = GetParam();
    ScratchDir scratch;
    const fs::path& dir = scratch.path();
    copySample(dir);
    const std::string ending = std::string(".") + c.ending;
    std::vector<std::string> args = runWith(c.args);
    args.insert(args.end(), {"-o", "whole" + ending});
    const Outcome whole = record(dir, args);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const DecodedVideo all = decodeVideo((dir / ("whole" + ending)).string());
    ASSERT_EQ(all.frames.size(), static_cast<std::size_t>(kFrames));
    for (const long n : kPartCounts) {
        std::vector<std::string> parts;
        for (long k = 1; k <= n; ++k) {
            const std::string name = "n" + std::to_string(n) + "k" + std::to_string(k) + ending;
            std::vector<std::string> partArgs = runWith(c.args);
            partArgs.insert(partArgs.end(), {"--part", std::to_string(k) + "/" + std::to_string(n), "-o", name});
            const Outcome r = record(dir, partArgs);
            ASSERT_EQ(r.status, 0) << name << ": " << r.err;
            // Each part a video of its own: its frames, from a key frame at 0.
            const DecodedVideo part = decodeVideo((dir / name).string());
            ASSERT_EQ(part.frames.size(), framesOfPart(k, n).size()) << name;
            EXPECT_TRUE(part.keys.front()) << name;
            EXPECT_NEAR(part.times.front(), 0.0, 1e-9) << name;
            parts.push_back(name);
        }
        const std::string joined = "joined" + std::to_string(n) + ending;
        join(dir, parts, n, c.durations, joined);
        const DecodedVideo video = decodeVideo((dir / joined).string());
        ASSERT_EQ(video.frames.size(), static_cast<std::size_t>(kFrames)) << joined;
        EXPECT_EQ(video.alphas.size(), all.alphas.size()) << joined;
        for (std::size_t f = 0; f < video.frames.size(); ++f) {
            EXPECT_NEAR(video.times[f], static_cast<double>(f) / kFps, c.timeSlack) << joined << " frame " << f;
            // With alpha, the picture is in it; the colour is the same yellow everywhere.
            const auto psnr = [&](std::size_t wholeFrame, std::size_t got) {
                return all.alphas.empty() ? lumaPsnr(all.frames[wholeFrame], video.frames[got])
                                          : planePsnr(all.alphas[wholeFrame], video.alphas[got]);
            };
            EXPECT_GE(psnr(f, f), kSameFrame) << joined << " frame " << f;
            if (f > 0) EXPECT_LT(psnr(f - 1, f), kSameFrame) << joined << " frame " << f;
        }
        // Its length as the joined file gives it, which FFmpeg's tool wrote in ms.
        EXPECT_NEAR(video.duration, static_cast<double>(kFrames) / kFps, 1e-3) << joined;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PartVideo, ::testing::Values(
    // MP4 and MOV give a length of whole frames, where the next part goes
    // with a plain list of files. WebM counts time in ms, a file's length
    // too, so its list gives the parts' lengths; a frame's time in its part
    // and the part's place are each rounded to a ms.
    VideoCase{"mp4", {}, false, 1e-6},
    VideoCase{"webm", {}, true, 1e-3},
    VideoCase{"mov", {"--transparent"}, false, 1e-6},
    VideoCase{"webm", {"--transparent"}, true, 1e-3}));

// ---------------------------------------------------------------- the sound

// A sound of `seconds` in two channels, a 440 Hz tone of amplitude 0.2,
// made by ffmpeg's aevalsrc as a WAV file.
fs::path makeTone(const fs::path& dir, const std::string& name, double seconds) {
    support::Launch launch;
    launch.program = "ffmpeg";
    const std::string wave = "0.2*sin(2*PI*440*t)";
    launch.args = {"-v", "error", "-nostdin", "-f", "lavfi", "-i",
                   "aevalsrc=" + wave + "|" + wave + ":s=44100:d=" + std::to_string(seconds), (dir / name).string()};
    const Outcome made = support::runToEnd(launch, 60s);
    if (made.status != 0) throw std::runtime_error("ffmpeg could not make " + name + ": " + made.err);
    return dir / name;
}

// The root mean square of a file's first sound channel in each `window`
// seconds from its first frame's time on, decoded with FFmpeg's libraries.
std::vector<double> loudness(const fs::path& path, double window) {
    AVFormatContext* file = nullptr;
    if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0 || avformat_find_stream_info(file, nullptr) < 0)
        throw std::runtime_error("cannot read " + path.string());
    const int audio = av_find_best_stream(file, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVCodec* decoder = audio >= 0 ? avcodec_find_decoder(file->streams[audio]->codecpar->codec_id) : nullptr;
    AVCodecContext* codec = decoder != nullptr ? avcodec_alloc_context3(decoder) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<double> sums, counts;
    const auto take = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            const double start = static_cast<double>(frame->best_effort_timestamp) * av_q2d(file->streams[audio]->time_base);
            for (int k = 0; k < frame->nb_samples; ++k) {
                float v = 0.0f;
                if (frame->format == AV_SAMPLE_FMT_FLTP) v = reinterpret_cast<const float*>(frame->extended_data[0])[k];
                else if (frame->format == AV_SAMPLE_FMT_FLT) v = reinterpret_cast<const float*>(frame->data[0])[k * frame->ch_layout.nb_channels];
                else if (frame->format == AV_SAMPLE_FMT_S16) v = reinterpret_cast<const int16_t*>(frame->data[0])[k * frame->ch_layout.nb_channels] / 32768.0f;
                else throw std::runtime_error("a sample format the test does not read");
                const double t = start + static_cast<double>(k) / frame->sample_rate;
                if (t < 0.0) continue;
                const std::size_t w = static_cast<std::size_t>(t / window);
                if (w >= sums.size()) sums.resize(w + 1, 0.0), counts.resize(w + 1, 0.0);
                sums[w] += static_cast<double>(v) * v;
                counts[w] += 1.0;
            }
        }
    };
    if (codec != nullptr && avcodec_parameters_to_context(codec, file->streams[audio]->codecpar) >= 0 &&
        avcodec_open2(codec, decoder, nullptr) >= 0) {
        while (av_read_frame(file, packet) >= 0) {
            if (packet->stream_index == audio && avcodec_send_packet(codec, packet) >= 0) take();
            av_packet_unref(packet);
        }
        avcodec_send_packet(codec, nullptr);
        take();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&file);
    std::vector<double> rms;
    for (std::size_t w = 0; w < sums.size(); ++w) rms.push_back(counts[w] > 0 ? std::sqrt(sums[w] / counts[w]) : 0.0);
    return rms;
}

TEST(PartSound, APartHoldsNoSoundAndIsAsLongAsTheSoundMakesTheVideo) {
    ScratchDir scratch;
    const fs::path& dir = scratch.path();
    copySample(dir);
    makeTone(dir, "tone.wav", 1.0);
    // The sound sets the length: 1 s, 30 frames; part 2 of 4 is frames 7 to 14.
    const Outcome r = record(dir, {"--size", "160x90", "--fps", "30", "--audio", "tone.wav", "--part", "2/4", "-o", "p.mp4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("wrote p.mp4: 8 frames of 160x90 at 30 fps (0.27 s) (part 2 of 4: frames 7 to 14 of 30)"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("without the sound of tone.wav (a part holds none)"), std::string::npos) << r.err;
    EXPECT_EQ(streamKinds(dir / "p.mp4"), std::vector<std::string>{"video"});
    EXPECT_EQ(decodeVideo((dir / "p.mp4").string()).frames.size(), 8u);
}

// ---------------------------------------------------------------- refusals

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // a part of what stderr says
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class PartRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(PartRefused, WithStatus2AndNothingWritten) {
    ScratchDir scratch;
    copySample(scratch.path());
    const Outcome r = record(scratch.path(), runWith(GetParam().args));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("tolvaren-record: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; nothing written\n"), std::string::npos) << r.err;
    EXPECT_EQ(support::entryNames(scratch.path()), std::vector<std::string>{"captions.txt"});
}

INSTANTIATE_TEST_SUITE_P(Table, PartRefused, ::testing::Values(
    Refusal{"NoSlash", {"--part", "2"}, "--part must be K/N, the K-th of N parts (e.g. 2/4), not '2'"},
    Refusal{"Signed", {"--part", "-1/3"}, "not '-1/3'"},
    Refusal{"NoN", {"--part", "1/"}, "not '1/'"},
    Refusal{"KZero", {"--part", "0/3"}, "--part 0/3: K must be a whole number from 1 to 3"},
    Refusal{"KPastN", {"--part=4/3"}, "--part 4/3: K must be a whole number from 1 to 3"},
    Refusal{"NZero", {"--part", "1/0"}, "--part 1/0: N must be a whole number from 1 to 1000000"},
    Refusal{"NPastTheLimit", {"--part", "1/1000001"}, "N must be a whole number from 1 to 1000000"},
    Refusal{"MorePartsThanFrames", {"--part", "11/11"}, "--part 11/11: the video has 10 frames, fewer than 11 parts"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// ---------------------------------------------------------------- the script

// scripts/record-parts.sh in `dir`, with the recorder of this build.
Outcome recordParts(const fs::path& dir, const std::vector<std::string>& args) {
    support::Launch launch;
    launch.program = TOLVAREN_RECORD_PARTS;
    launch.workingDir = dir;
    launch.env = support::glChildEnv();
    launch.args = {"--recorder", TOLVAREN_RECORD};
    launch.args.insert(launch.args.end(), args.begin(), args.end());
    return support::runToEnd(launch, 120s);
}

// Names that a shell would split, expand or run, and parallel's own {}.
const std::string kOddOut = "out $(touch ran) `touch ran` 'it''s' \"q\" {} ;.mp4";
const std::string kOddCaptions = "cap tions 'x' \"y\" $HOME.txt";
const std::string kOddSound = "the tone's \"one\" {}.wav";

TEST(RecordPartsScript, RecordsThePartsWithParallelAndJoinsThemWithTheirSoundAsTheWholeRun) {
    ScratchDir scratch;
    const fs::path& dir = scratch.path();
    copySample(dir);
    fs::rename(dir / "captions.txt", dir / kOddCaptions);
    makeTone(dir, kOddSound, 1.5);
    // 1 s (30 frames) of a sound of 1.5 s that starts 0.2 s in: faded out
    // over the last 0.4 s of the video.
    const std::vector<std::string> options = {"--captions", kOddCaptions, "--size", "160x90", "--fps", "30",
                                              "--from", "1500", "--duration", "1", "--audio", kOddSound,
                                              "--audio-offset", "0.2", "--audio-fade=0.4"};
    std::vector<std::string> whole = options;
    whole.insert(whole.end(), {"-o", "whole.mp4"});
    const Outcome single = record(dir, whole);
    ASSERT_EQ(single.status, 0) << single.err;
    std::vector<std::string> args = {"--parts", "3", "--jobs", "2", "--"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-o", kOddOut});
    const Outcome r = recordParts(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("record-parts.sh: wrote " + kOddOut + " from 3 parts"), std::string::npos) << r.err;
    // Nothing ran that a name held, and nothing is left but the output.
    EXPECT_EQ(support::entryNames(dir), (std::vector<std::string>{kOddCaptions, kOddOut, kOddSound, "whole.mp4"}));

    const DecodedVideo expected = decodeVideo((dir / "whole.mp4").string());
    const DecodedVideo got = decodeVideo((dir / kOddOut).string());
    ASSERT_EQ(got.frames.size(), 30u);
    ASSERT_EQ(expected.frames.size(), 30u);
    for (std::size_t f = 0; f < got.frames.size(); ++f) {
        EXPECT_GE(lumaPsnr(expected.frames[f], got.frames[f]), kSameFrame) << "frame " << f;
        EXPECT_NEAR(got.times[f], static_cast<double>(f) / 30, 1e-3) << "frame " << f;
    }
    EXPECT_EQ(streamKinds(dir / kOddOut), (std::vector<std::string>{"video", "audio"}));
    // The sound where the whole run puts it: silent for 0.2 s, then the
    // tone, fading from 0.6 s to nothing at 1 s, the video's end.
    const std::vector<double> want = loudness(dir / "whole.mp4", 0.05);
    const std::vector<double> have = loudness(dir / kOddOut, 0.05);
    // (The last packet of AAC may reach a little past the end.)
    ASSERT_GE(want.size(), 20u);
    ASSERT_GE(have.size(), 20u);
    EXPECT_LT(want[1], 0.01);
    EXPECT_NEAR(want[10], 0.2 / std::sqrt(2.0), 0.02);
    EXPECT_LT(want[19], 0.05);
    for (std::size_t w = 0; w < 20; ++w) EXPECT_NEAR(have[w], want[w], 0.005) << "at " << w * 0.05 << " s";
}

// Over ssh, to a stand-in that runs the commands here as ssh would: the
// words joined and read by a shell, in a home of its own, without the
// display (so a part there runs under xvfb-run); parallel copies the
// caption file and the sound there and the parts back (rsync, through the
// stand-in).
TEST(RecordPartsScript, RunsThePartsOverSshAndLeavesNothingThere) {
    ScratchDir scratch;
    const fs::path& dir = scratch.path();
    copySample(dir);
    fs::rename(dir / "captions.txt", dir / kOddCaptions);
    makeTone(dir, kOddSound, 1.0);
    const fs::path home = dir / "home";
    const fs::path calls = dir / "calls";
    fs::create_directory(home);
    fs::create_directory(dir / "out");
    const fs::path ssh = scratch.write("ssh", "#!/bin/bash\n"
        "echo \"$*\" >>'" + calls.string() + "'\n"
        "while [[ $1 == -* ]]; do case $1 in -[oplSiFO]) shift 2 ;; *) shift ;; esac; done\n"
        "shift\n"
        "[ \"${1:-}\" != -- ] || shift\n"
        // As sshd does: the login's home and shell (parallel's worker there
        // runs the job with $SHELL), and no display.
        "cd '" + home.string() + "' && HOME=$PWD && export SHELL=/bin/bash && unset DISPLAY XAUTHORITY && "
        "exec bash -c \"$*\"\n");
    fs::permissions(ssh, fs::perms::owner_all);
    support::Launch launch;
    launch.program = TOLVAREN_RECORD_PARTS;
    launch.workingDir = dir;
    launch.env = support::glChildEnv();
    launch.env.push_back("PARALLEL_SSH=" + ssh.string());
    // A part at a time there, and one here (":"), where the files already are.
    launch.args = {"--parts", "3", "--sshlogin", "1/far", "--sshlogin", "1/:", "--recorder", TOLVAREN_RECORD, "--",
                   "--captions", kOddCaptions, "--audio", kOddSound, "--size", "160x90", "--fps", "30",
                   "--from", "1500", "-o", "out/" + kOddOut};
    const Outcome r = support::runToEnd(launch, 120s);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile(calls).find("GNU_Parallel_worker"), std::string::npos) << "no job went through ssh";
    EXPECT_TRUE(fs::is_empty(home)) << support::entryNames(home).front();
    EXPECT_EQ(support::entryNames(dir / "out"), std::vector<std::string>{kOddOut});
    EXPECT_EQ(decodeVideo((dir / "out" / kOddOut).string()).frames.size(), 30u);
    EXPECT_EQ(streamKinds(dir / "out" / kOddOut), (std::vector<std::string>{"video", "audio"}));
}

struct ScriptRefusal {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};
void PrintTo(const ScriptRefusal& c, std::ostream* os) { *os << c.name; }

class RecordPartsScriptRefuses : public ::testing::TestWithParam<ScriptRefusal> {};

TEST_P(RecordPartsScriptRefuses, WithStatus2AndNothingWritten) {
    ScratchDir scratch;
    copySample(scratch.path());
    const Outcome r = recordParts(scratch.path(), GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(support::entryNames(scratch.path()), std::vector<std::string>{"captions.txt"});
}

INSTANTIATE_TEST_SUITE_P(Table, RecordPartsScriptRefuses, ::testing::Values(
    ScriptRefusal{"ASequence", {"--", "-o", "frames/f%04d.png"}, "a sequence of pictures needs no join"},
    ScriptRefusal{"ItsOwnPart", {"--", "--part", "1/2"}, "--part is this script's to give"},
    ScriptRefusal{"NoParts", {"--parts", "0", "--", "-o", "a.mp4"}, "--parts must be a whole number"},
    ScriptRefusal{"MissingSound", {"--", "--audio", "gone.wav"}, "cannot read the sound file 'gone.wav'"}),
    [](const ::testing::TestParamInfo<ScriptRefusal>& info) { return info.param.name; });

}  // namespace
