// The real tolvaren-record with a sound (--audio) and fitted to the text
// (--fit): sound files made by FFmpeg's own generators in the test's
// folder, the videos read back with FFmpeg's libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "captions/captions.h"
#include "crawl/clock.h"
#include "crawl/visible_rows.h"
#include "decoded_video.h"
#include "folder_state.h"
#include "process.h"
#include "recorder_run.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using recording::copySample;
using recording::record;
using support::Outcome;

constexpr double kClick = 1.0;  // seconds into every test sound: a short loud pulse on a quiet tone

// A sound of `seconds` at `rate` made by ffmpeg's aevalsrc, in two channels:
// a 440 Hz tone of amplitude 0.2, and a 2 ms pulse of 0.7 on it at kClick.
// `encode`: ffmpeg's options for the file (its codec).
fs::path makeSound(const fs::path& dir, const std::string& name, const std::vector<std::string>& encode,
                   double seconds = 3.0, int rate = 44100) {
    const std::string wave = "0.2*sin(2*PI*440*t)+0.7*between(t," + std::to_string(kClick) + "," +
                             std::to_string(kClick + 0.002) + ")";
    support::Launch launch;
    launch.program = "ffmpeg";
    launch.args = {"-v", "error", "-nostdin", "-f", "lavfi", "-i",
                   "aevalsrc='" + wave + "|" + wave + "':s=" + std::to_string(rate) + ":d=" + std::to_string(seconds)};
    launch.args.insert(launch.args.end(), encode.begin(), encode.end());
    launch.args.push_back((dir / name).string());
    const Outcome made = support::runToEnd(launch, 60s);
    if (made.status != 0) throw std::runtime_error("ffmpeg could not make " + name + ": " + made.err);
    return dir / name;
}

// A file's sound read back: its codec, its packets as they are, and its
// first channel decoded, placed in time against the video's first frame.
struct DecodedSound {
    std::string codec;
    int rate = 0;
    int frameSize = 0;                 // samples an encoded packet holds (0: any)
    double start = 0.0;                // seconds of its first decoded sample after the video's first frame
    std::vector<float> samples;        // the first channel
    std::vector<std::vector<uint8_t>> packets;

    double seconds() const { return static_cast<double>(samples.size()) / rate; }

    // Seconds of one encoded packet: what a sound's length is good to.
    double packetSeconds() const { return static_cast<double>(frameSize > 0 ? frameSize : 1024) / rate; }

    // When the first sample louder than the tone can be comes, seconds from the video's first frame.
    double clickAt() const {
        const auto loud = std::find_if(samples.begin(), samples.end(), [](float v) { return std::fabs(v) > 0.6f; });
        if (loud == samples.end()) return -1.0;
        return start + static_cast<double>(loud - samples.begin()) / rate;
    }

    // The root mean square of the samples from `from` to `to` seconds after the video's first frame.
    double rms(double from, double to) const {
        const auto at = [&](double t) {
            return static_cast<std::size_t>(std::clamp((t - start) * rate, 0.0, static_cast<double>(samples.size())));
        };
        double sum = 0.0;
        for (std::size_t k = at(from); k < at(to); ++k) sum += static_cast<double>(samples[k]) * samples[k];
        return at(to) > at(from) ? std::sqrt(sum / static_cast<double>(at(to) - at(from))) : 0.0;
    }
};

float firstChannel(const AVFrame* f, int k) {
    switch (f->format) {
        case AV_SAMPLE_FMT_FLTP: return reinterpret_cast<const float*>(f->extended_data[0])[k];
        case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(f->data[0])[k * f->ch_layout.nb_channels];
        case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*>(f->extended_data[0])[k] / 32768.0f;
        case AV_SAMPLE_FMT_S16:
            return reinterpret_cast<const int16_t*>(f->data[0])[k * f->ch_layout.nb_channels] / 32768.0f;
        default: throw std::runtime_error("a sample format the test does not read");
    }
}

DecodedSound decodeSound(const fs::path& path) {
    AVFormatContext* file = nullptr;
    if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0 || avformat_find_stream_info(file, nullptr) < 0)
        throw std::runtime_error("cannot read " + path.string());
    const int audio = av_find_best_stream(file, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const int video = av_find_best_stream(file, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (audio < 0) {
        avformat_close_input(&file);
        throw std::runtime_error(path.string() + " holds no sound");
    }
    const AVStream* stream = file->streams[audio];
    DecodedSound sound;
    sound.codec = avcodec_get_name(stream->codecpar->codec_id);
    sound.rate = stream->codecpar->sample_rate;
    sound.frameSize = stream->codecpar->frame_size;
    double videoStart = 0.0;
    if (video >= 0 && file->streams[video]->start_time != AV_NOPTS_VALUE)
        videoStart = static_cast<double>(file->streams[video]->start_time) * av_q2d(file->streams[video]->time_base);
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    if (avcodec_open2(decoder, codec, nullptr) < 0) throw std::runtime_error("cannot decode " + path.string());
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool first = true;
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            if (first && frame->best_effort_timestamp != AV_NOPTS_VALUE)
                sound.start = static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base) - videoStart;
            first = false;
            for (int k = 0; k < frame->nb_samples; ++k) sound.samples.push_back(firstChannel(frame, k));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(file, packet) >= 0) {
        if (packet->stream_index == audio) {
            sound.packets.emplace_back(packet->data, packet->data + packet->size);
            avcodec_send_packet(decoder, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&file);
    return sound;
}

// The recorder in `dir` on the sample, at a small size, with these arguments.
Outcome recordSmall(const fs::path& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--size", "32x32", "--fps", "30"});
    return record(dir, args);
}

constexpr double kFrame = 1.0 / 30.0;  // seconds, at the tests' 30 fps

// ---------------------------------------------------------------- each format

struct FormatCase {
    const char* name;
    const char* source;             // tone.flac, or tone.wav (PCM)
    std::vector<std::string> args;  // the output and what goes with it
    const char* file;
    const char* codec;              // what ffprobe calls the sound's codec
    const char* says;               // how the summary names it
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class RecordSound : public ::testing::TestWithParam<FormatCase> {};

// From a sound at 44.1 kHz, each container's own codec, the video as long
// as the sound, the click where it was.
TEST_P(RecordSound, IsTheContainersCodecForAsLongAsTheSoundFromFrame0) {
    const FormatCase& c = GetParam();
    ScratchDir scratch;
    copySample(scratch.path());
    makeSound(scratch.path(), c.source, {});
    std::vector<std::string> args = {"--audio", c.source};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = recordSmall(scratch.path(), args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(std::string("wrote ") + c.file + ": 90 frames of 32x32 at 30 fps (3.00 s)"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(std::string(" with the sound of ") + c.source + " (" + c.says + ")"), std::string::npos)
        << r.err;
    const DecodedSound sound = decodeSound(scratch.path() / c.file);
    EXPECT_EQ(sound.codec, c.codec);
    EXPECT_EQ(decodeVideo((scratch.path() / c.file).string()).frames.size(), 90u);
    EXPECT_NEAR(sound.seconds() + sound.start, 3.0, sound.packetSeconds()) << "start " << sound.start;
    EXPECT_NEAR(sound.clickAt(), kClick, kFrame);
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordSound, ::testing::Values(
    FormatCase{"Mp4", "tone.flac", {"-o", "crawl.mp4"}, "crawl.mp4", "aac", "AAC"},
    FormatCase{"Mov", "tone.flac", {"-o", "crawl.mov"}, "crawl.mov", "aac", "AAC"},
    FormatCase{"MovWithAlpha", "tone.flac", {"--transparent", "-o", "crawl.mov"}, "crawl.mov", "pcm_s16le", "PCM"},
    FormatCase{"MovWithAlphaFromPcm", "tone.wav", {"--transparent", "-o", "crawl.mov"}, "crawl.mov", "pcm_s16le",
               "copied, PCM"},
    FormatCase{"Mkv", "tone.flac", {"-o", "crawl.mkv"}, "crawl.mkv", "aac", "AAC"},
    FormatCase{"MkvWithAlpha", "tone.flac", {"--transparent", "-o", "crawl.mkv"}, "crawl.mkv", "aac", "AAC"},
    FormatCase{"WebM", "tone.flac", {"-o", "crawl.webm"}, "crawl.webm", "opus", "Opus"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- where it starts and ends

// --audio-offset moves the click, either way, and the video's end with the sound's.
TEST(RecordSoundOffset, MovesTheSoundEitherWay) {
    ScratchDir scratch;
    copySample(scratch.path());
    makeSound(scratch.path(), "tone.flac", {"-c:a", "flac"});
    for (const double offset : {0.5, -0.4}) {
        const std::string out = offset > 0 ? "later.mp4" : "sooner.webm";
        const Outcome r = recordSmall(scratch.path(), {"--audio", "tone.flac", "--audio-offset", std::to_string(offset),
                                                       "-o", out});
        ASSERT_EQ(r.status, 0) << r.err;
        const long frames = std::lround((3.0 + offset) * 30);
        EXPECT_NE(r.err.find(": " + std::to_string(frames) + " frames"), std::string::npos) << r.err;
        const DecodedSound sound = decodeSound(scratch.path() / out);
        EXPECT_NEAR(sound.clickAt(), kClick + offset, kFrame) << out;
        EXPECT_NEAR(sound.start + sound.seconds(), 3.0 + offset, sound.packetSeconds()) << out;
    }
}

// A video shorter than the sound fades it out over its last second (or
// --audio-fade's seconds), or cuts it with 0.
TEST(RecordSoundFade, FadesOutWhereTheVideoEndsFirst) {
    ScratchDir scratch;
    copySample(scratch.path());
    makeSound(scratch.path(), "tone.ogg", {"-c:a", "libvorbis"}, 4.0);
    const double tone = 0.2 / std::sqrt(2.0);  // the tone's RMS
    struct {
        std::vector<std::string> fade;
        double middle;  // the level 1.5 s in, in parts of the tone's
        double last;    // in the last 0.1 s
    } cases[] = {{{}, 0.5, 0.1}, {{"--audio-fade", "0.5"}, 1.0, 0.2}, {{"--audio-fade", "0"}, 1.0, 1.0}};
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--audio", "tone.ogg", "--duration", "2", "-y", "-o", "short.mp4"};
        args.insert(args.end(), c.fade.begin(), c.fade.end());
        const Outcome r = recordSmall(scratch.path(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        const DecodedSound sound = decodeSound(scratch.path() / "short.mp4");
        EXPECT_NEAR(sound.start + sound.seconds(), 2.0, sound.packetSeconds());
        EXPECT_NEAR(sound.rms(0.3, 0.9), tone, 0.1 * tone);  // before any fade: the tone as it was
        EXPECT_NEAR(sound.rms(1.45, 1.55), c.middle * tone, 0.1 * tone) << (c.fade.empty() ? "1" : c.fade[1]);
        EXPECT_LE(sound.rms(1.9, 2.0), c.last * tone + 0.05 * tone) << (c.fade.empty() ? "1" : c.fade[1]);
        if (c.last == 1.0) {
            EXPECT_GT(sound.rms(1.9, 1.98), 0.9 * tone);
        }
    }
}

// ---------------------------------------------------------------- copied

struct CopyCase {
    const char* name;
    const char* source;
    std::vector<std::string> encode;  // ffmpeg's options for the source
    const char* out;
    const char* says;
};
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class RecordSoundCopy : public ::testing::TestWithParam<CopyCase> {};

// AAC into MP4 and Opus into WebM go in packet for packet; moved by an
// offset, the same sound is encoded anew.
TEST_P(RecordSoundCopy, HoldsTheFilesOwnPackets) {
    const CopyCase& c = GetParam();
    ScratchDir scratch;
    copySample(scratch.path());
    makeSound(scratch.path(), c.source, c.encode, 2.0, 48000);
    const Outcome r = recordSmall(scratch.path(), {"--audio", c.source, "-o", c.out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(std::string("with the sound of ") + c.source + " (copied, " + c.says + ")"), std::string::npos)
        << r.err;
    const DecodedSound source = decodeSound(scratch.path() / c.source);
    const DecodedSound copied = decodeSound(scratch.path() / c.out);
    EXPECT_EQ(copied.packets, source.packets);
    EXPECT_NEAR(copied.clickAt(), kClick, kFrame);

    const std::string moved = std::string("moved") + fs::path(c.out).extension().string();
    const Outcome m = recordSmall(scratch.path(), {"--audio", c.source, "--audio-offset", "0.25", "-o", moved});
    ASSERT_EQ(m.status, 0) << m.err;
    EXPECT_NE(m.err.find(std::string("with the sound of ") + c.source + " (" + c.says + ")"), std::string::npos)
        << m.err;
    EXPECT_NE(decodeSound(scratch.path() / moved).packets, source.packets);
    EXPECT_NEAR(decodeSound(scratch.path() / moved).clickAt(), kClick + 0.25, kFrame);
}

INSTANTIATE_TEST_SUITE_P(Codecs, RecordSoundCopy, ::testing::Values(
    CopyCase{"AacIntoMp4", "tone.m4a", {"-c:a", "aac", "-b:a", "96k"}, "crawl.mp4", "AAC"},
    CopyCase{"OpusIntoWebM", "tone.opus", {"-c:a", "libopus", "-b:a", "64k"}, "crawl.webm", "Opus"}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// On a terminal the progress bar names the sound too, from its first line.
TEST(RecordSoundSays, InTheProgressBarAndTheSummary) {
    ScratchDir scratch;
    copySample(scratch.path());
    makeSound(scratch.path(), "tone.m4a", {"-c:a", "aac"}, 2.0, 48000);
    const support::Launch launch =
        recording::onATerminal(recording::recorder(scratch.path(), {"--size", "32x32", "--audio", "tone.m4a"}));
    const Outcome r = support::runToEnd(launch, 60s);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::size_t wrote = r.out.find("tolvaren-record: wrote crawl.mp4: ");
    ASSERT_NE(wrote, std::string::npos) << r.out;
    const std::string note = "  with the sound of tone.m4a (copied, AAC)";
    int bars = 0;
    for (std::size_t at = r.out.find("\r["); at != std::string::npos && at < wrote; at = r.out.find("\r[", at + 1)) {
        std::string bar = r.out.substr(at + 1, r.out.find_first_of("\r\n", at + 1) - at - 1);
        bar.erase(bar.find_last_not_of(' ') + 1);  // what covers a longer line before it
        EXPECT_EQ(bar.substr(bar.size() - std::min(bar.size(), note.size())), note) << bar;
        ++bars;
    }
    EXPECT_GE(bars, 1) << r.out;
    EXPECT_NE(r.out.find("(12 a frame) with the sound of tone.m4a (copied, AAC), in ", wrote), std::string::npos)
        << r.out;
}

// ---------------------------------------------------------------- refused

// Bytes that look like noise, the same every run.
std::string noise(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<char>(state >> 24);
    }
    return bytes;
}

// A WAV whose header says MP3 and whose data is noise.
std::string wavOfNoise() {
    const auto le = [](std::uint32_t v, int bytes) {
        std::string s;
        for (int k = 0; k < bytes; ++k) s += static_cast<char>((v >> (8 * k)) & 0xff);
        return s;
    };
    const std::string data = noise(20000);
    const std::string format = le(0x55, 2) + le(2, 2) + le(44100, 4) + le(16000, 4) + le(1, 2) + le(0, 2);
    const std::string body = "WAVEfmt " + le(static_cast<std::uint32_t>(format.size()), 4) + format + "data" +
                             le(static_cast<std::uint32_t>(data.size()), 4) + data;
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

struct RefusedCase {
    const char* name;
    const char* file;
    const char* message;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RecordSoundRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RecordSoundRefused, WithStatus2BeforeAnyFrameAndNothingWritten) {
    const RefusedCase& c = GetParam();
    ScratchDir scratch;
    copySample(scratch.path());
    scratch.write("notes.wav", "These are not sounds.\n");
    scratch.write("noise.wav", wavOfNoise());
    support::Launch picture;
    picture.program = "ffmpeg";
    picture.args = {"-v", "error", "-nostdin", "-f", "lavfi", "-i", "color=c=black:s=16x16:d=0.2",
                    (scratch.path() / "silent.mp4").string()};
    ASSERT_EQ(support::runToEnd(picture, 60s).status, 0);
    const std::vector<std::string> before = support::entryNames(scratch.path());
    for (const std::string out : {"crawl.mp4", "crawl.webm"}) {
        const Outcome r = recordSmall(scratch.path(), {"--audio", c.file, "-o", out});
        EXPECT_EQ(r.status, 2) << out;
        EXPECT_EQ(r.err, std::string("tolvaren-record: ") + c.message + "; nothing written\n") << out;
        EXPECT_EQ(support::entryNames(scratch.path()), before) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RecordSoundRefused, ::testing::Values(
    RefusedCase{"Missing", "gone.wav", "cannot read the sound file 'gone.wav': No such file or directory"},
    RefusedCase{"NotASoundFile", "notes.wav",
                "cannot read the sound file 'notes.wav': Invalid data found when processing input"},
    RefusedCase{"NoSoundInIt", "silent.mp4", "'silent.mp4' holds no sound"},
    RefusedCase{"CannotBeDecoded", "noise.wav",
                "cannot decode the sound of 'noise.wav': Invalid data found when processing input"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(RecordSoundRefused, ByAPictureSequence) {
    ScratchDir scratch;
    copySample(scratch.path());
    makeSound(scratch.path(), "tone.wav", {"-c:a", "pcm_s16le"}, 0.5);
    const Outcome r = recordSmall(scratch.path(), {"--audio", "tone.wav", "-o", "frames/f%04d.png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tolvaren-record: --audio: frames/f%04d.png is a sequence of pictures, which holds no sound; "
                     "write .mp4, .mov, .mkv or .webm; nothing written\n");
    EXPECT_EQ(support::entryNames(scratch.path()), (std::vector<std::string>{"captions.txt", "tone.wav"}));
}

// ---------------------------------------------------------------- fitted

// The rows of a frame that hold a lit pixel: how high the letters stand.
int litRows(const RgbFrame& f) {
    int first = -1, last = -1;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.rgb[static_cast<std::size_t>((y * f.width + x) * 3)] > 96) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

// --fit SECONDS: that many seconds of frames, the last at the read end,
// where the capitals stand 1/50 of the frame high; --fit audio: the sound's.
TEST(RecordFit, EndsOnTheReadEndAfterThatManySeconds) {
    ScratchDir scratch;
    scratch.write("captions.txt", "HHHH\n");
    makeSound(scratch.path(), "tone.wav", {"-c:a", "pcm_s16le"}, 1.5);
    CaptionTable table;
    ASSERT_TRUE(readCaptionFile((scratch.path() / "captions.txt").c_str(), table));
    const long end = static_cast<long>(crawlReadEndTick(table));
    const struct {
        std::vector<std::string> args;
        long frames;
    } cases[] = {{{"--fit", "2", "-o", "two.mp4"}, 60}, {{"--fit", "audio", "--audio", "tone.wav", "-o", "sound.mp4"}, 45}};
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--size", "480x480", "--fps", "30", "--line-width", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = record(scratch.path(), args);
        ASSERT_EQ(r.status, 0) << r.err;
        char pace[64];
        std::snprintf(pace, sizeof pace, "%.6g ticks a second", static_cast<double>(end) * 30 / (c.frames - 1));
        EXPECT_NE(r.err.find(std::to_string(c.frames) + " frames of 480x480 at 30 fps"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("ticks 0 to " + std::to_string(end) + " at " + pace), std::string::npos) << r.err;
        const DecodedVideo video = decodeVideo((scratch.path() / c.args.back()).string());
        ASSERT_EQ(video.frames.size(), static_cast<std::size_t>(c.frames));
        // 1/50 of 480 is 9.6 pixels of letter, and the 1-pixel stroke's edges.
        const int last = litRows(video.frames.back());
        EXPECT_GE(last, 9);
        EXPECT_LE(last, 12);
        // A frame earlier they stood higher, and once risen into view much higher.
        EXPECT_GE(litRows(video.frames[video.frames.size() - 2]), last);
        EXPECT_GT(litRows(video.frames[video.frames.size() / 10]), 2 * last);
    }
}

}  // namespace
