// The recorder's video file, encoded with FFmpeg's libraries.
#include "record/encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "crawl/capture.h"

namespace {

// What each format is written as, opaque and with alpha.
struct Codec {
    const char* muxer;     // libavformat's name
    const char* encoder;   // libavcodec's name; nullptr: none
    AVPixelFormat pixels;  // what the encoder is given
};
struct FormatCodecs {
    VideoFormat format;
    Codec opaque;
    Codec alpha;
};
const FormatCodecs kFormats[] = {
    /* format                  opaque: muxer  encoder       pixels                alpha: muxer  encoder       pixels */
    {VideoFormat::mp4,         {"mp4",      "libx264",    AV_PIX_FMT_YUV420P}, {"mp4",      nullptr,      AV_PIX_FMT_NONE}},
    {VideoFormat::mov,         {"mov",      "libx264",    AV_PIX_FMT_YUV420P}, {"mov",      "prores_ks",  AV_PIX_FMT_YUVA444P10LE}},
    {VideoFormat::mkv,         {"matroska", "libx264",    AV_PIX_FMT_YUV420P}, {"matroska", "libvpx-vp9", AV_PIX_FMT_YUVA420P}},
    {VideoFormat::webm,        {"webm",     "libvpx-vp9", AV_PIX_FMT_YUV420P}, {"webm",     "libvpx-vp9", AV_PIX_FMT_YUVA420P}},
    {VideoFormat::pngSequence, {"image2",   "png",        AV_PIX_FMT_RGB24},   {"image2",   "png",        AV_PIX_FMT_RGBA}},
};

const Codec& codecFor(VideoFormat format, bool alpha) {
    for (const FormatCodecs& f : kFormats)
        if (f.format == format) return alpha ? f.alpha : f.opaque;
    throw EncodeError("no codec for this format");
}

// What each format's sound is written with, opaque and with alpha.
struct FormatSound {
    VideoFormat format;
    const char* opaque;
    const char* alpha;
};
const FormatSound kSounds[] = {
    {VideoFormat::mp4,         "aac",     nullptr},
    {VideoFormat::mov,         "aac",     "pcm_s16le"},  // ProRes 4444 goes with PCM
    {VideoFormat::mkv,         "aac",     "aac"},
    {VideoFormat::webm,        "libopus", "libopus"},
    {VideoFormat::pngSequence, nullptr,   nullptr},
};

constexpr int kPcmFrame = 1024;         // samples a packet of PCM

// The crawl draws only (c, c, 0) on black: as an overlay that is its
// yellow with alpha c, straight (not multiplied into the colour), so that
// composited over black it gives back the opaque frame.
void overlayOf(const RgbFrame& frame, std::vector<uint8_t>& rgba) {
    rgba.resize(frame.rgb.size() / 3 * 4);
    const unsigned char* from = frame.rgb.data();
    uint8_t* to = rgba.data();
    for (std::size_t k = 0; k < frame.rgb.size(); k += 3, from += 3, to += 4) {
        to[0] = 255;
        to[1] = 255;
        to[2] = 0;
        to[3] = from[0];
    }
}

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Throws unless `code` is a success.
void check(int code, const std::string& what) {
    if (code < 0) throw EncodeError(what + ": " + avError(code));
}

// Whether the encoder takes video's YUV colours, not a picture's RGB.
bool isVideoColour(AVPixelFormat pixels) { return pixels != AV_PIX_FMT_RGB24 && pixels != AV_PIX_FMT_RGBA; }

// Each encoder's settings at each quality, chosen from measurement
// (bench/encoder_settings.py, docs/benchmarks.md): frames a second, file
// size, and PSNR and SSIM of the decoded frames against the drawn ones.
// best is 1.0's. The letters are thin lines on black, which blur first.
struct QualitySettings {
    const char* encoder;
    Quality quality;
    std::vector<EncoderSetting> settings;
};
const QualitySettings kSettings[] = {
    // medium already outruns the page's H.264 with smaller files; the faster
    // presets lose PSNR, but for superfast, which doubles the size.
    {"libx264", Quality::draft, {{"crf", "18"}, {"preset", "superfast"}}},
    {"libx264", Quality::good, {{"crf", "18"}, {"preset", "medium"}}},
    {"libx264", Quality::best, {{"crf", "18"}, {"preset", "medium"}}},
    // b 0: the quality (crf) alone decides the rate. The realtime deadline
    // is three to four times as fast as the good one; tuned for screen
    // content (sharp edges on flat black) its files are a quarter smaller,
    // and at cpu-used 7 a quarter smaller again than at 8, a fifth slower.
    // Opaque and with alpha alike.
    {"libvpx-vp9", Quality::draft,
     {{"crf", "30"}, {"b", "0"}, {"deadline", "realtime"}, {"cpu-used", "8"}, {"tune-content", "screen"}, {"row-mt", "1"}}},
    {"libvpx-vp9", Quality::good,
     {{"crf", "24"}, {"b", "0"}, {"deadline", "realtime"}, {"cpu-used", "7"}, {"tune-content", "screen"}, {"row-mt", "1"}}},
    {"libvpx-vp9", Quality::best, {{"crf", "24"}, {"b", "0"}, {"cpu-used", "4"}, {"row-mt", "1"}}},
    // The ProRes that holds alpha. The crawl's alpha has 8 bits, which 8
    // bits of ProRes alpha hold exactly, in a smaller file.
    {"prores_ks", Quality::draft, {{"profile", "4444"}, {"alpha_bits", "8"}}},
    {"prores_ks", Quality::good, {{"profile", "4444"}, {"alpha_bits", "8"}}},
    {"prores_ks", Quality::best, {{"profile", "4444"}}},
};

}  // namespace

std::vector<EncoderSetting> encoderSettings(const std::string& encoder, Quality quality) {
    for (const QualitySettings& q : kSettings)
        if (encoder == q.encoder && quality == q.quality) return q.settings;
    return {};
}

const char* encoderName(VideoFormat format, bool transparent) { return codecFor(format, transparent).encoder; }

const char* soundEncoderName(VideoFormat format, bool transparent) {
    for (const FormatSound& f : kSounds)
        if (f.format == format) return transparent ? f.alpha : f.opaque;
    return nullptr;
}

bool copiesSound(const SoundPlan& sound, VideoFormat format, bool transparent) {
    const char* name = soundEncoderName(format, transparent);
    const AVCodec* encoder = name != nullptr ? avcodec_find_encoder_by_name(name) : nullptr;
    if (encoder == nullptr || sound.file.codec != avcodec_get_name(encoder->id)) return false;
    return sound.offset == 0.0 && (!soundOutlastsVideo(sound) || sound.fade == 0.0);
}

bool soundOutlastsVideo(const SoundPlan& sound) {
    return sound.offset + sound.file.seconds > sound.videoSeconds + kCutUnheard;
}

std::string soundWrittenAs(const SoundPlan& sound, VideoFormat format, bool transparent) {
    const std::string name = soundEncoderName(format, transparent);
    const std::string codec = name == "aac" ? "AAC" : name == "libopus" ? "Opus" : "PCM";
    return copiesSound(sound, format, transparent) ? "copied, " + codec : codec;
}

// The sound's side of the file: its stream, and what feeds it, samples
// to encode or the file's packets to copy. Fed as the frames are, up to
// the time they have reached, so that the two interleave in the file.
struct SoundOut {
    AVFormatContext* file = nullptr;  // the video's
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;  // none when copying
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int channels = 0;
    int frameSize = 0;                // samples a frame the encoder takes
    bool smallLast = false;           // the encoder takes a shorter last frame
    std::unique_ptr<SoundSamples> samples;
    std::unique_ptr<SoundPackets> packets;
    AVRational from = {1, 1};         // the copied packets' time base
    bool pending = false;             // `packet` holds the next packet to copy
    long silence = 0;                 // samples of silence before the sound starts
    long total = 0;                   // samples to write, at most
    long written = 0;
    long videoSamples = 0;            // the video's length in samples
    long fadeSamples = 0;             // 0: no fade
    std::vector<float> buffer;

    ~SoundOut() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }

    void write(AVPacket* p, AVRational timeBase) {
        av_packet_rescale_ts(p, timeBase, stream->time_base);
        p->stream_index = stream->index;
        check(av_interleaved_write_frame(file, p), "cannot write the video");
    }

    // Every packet the encoder gives back for `f` (nullptr: the end).
    void encode(AVFrame* f) {
        check(avcodec_send_frame(codec, f), "cannot encode the sound");
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            check(got, "cannot encode the sound");
            write(packet, codec->time_base);
        }
    }

    // One frame of up to frameSize samples from `written` on; false once
    // there are none left.
    bool encodeFrame() {
        const long n = std::min<long>(frameSize, total - written);
        if (n <= 0) return false;
        buffer.assign(static_cast<std::size_t>(frameSize) * channels, 0.0f);
        const long quiet = std::clamp(silence - written, 0L, n);
        long got = quiet;
        if (n > quiet) got += samples->read(buffer.data() + quiet * channels, n - quiet);
        if (got < n) total = written + got;  // the sound ended a little early
        if (got <= 0) return false;
        if (fadeSamples > 0)
            for (long j = 0; j < got; ++j) {
                const double gain = std::clamp(static_cast<double>(videoSamples - written - j) / fadeSamples, 0.0, 1.0);
                for (int c = 0; c < channels; ++c) buffer[static_cast<std::size_t>(j * channels + c)] *= static_cast<float>(gain);
            }
        check(av_frame_make_writable(frame), "out of memory");
        frame->nb_samples = smallLast ? static_cast<int>(got) : frameSize;
        const std::size_t count = static_cast<std::size_t>(frame->nb_samples);
        if (codec->sample_fmt == AV_SAMPLE_FMT_FLTP) {
            for (int c = 0; c < channels; ++c) {
                float* plane = reinterpret_cast<float*>(frame->extended_data[c]);
                for (std::size_t j = 0; j < count; ++j) plane[j] = buffer[j * channels + c];
            }
        } else if (codec->sample_fmt == AV_SAMPLE_FMT_FLT) {
            std::memcpy(frame->data[0], buffer.data(), count * channels * sizeof(float));
        } else {
            int16_t* out = reinterpret_cast<int16_t*>(frame->data[0]);
            for (std::size_t k = 0; k < count * channels; ++k)
                out[k] = static_cast<int16_t>(std::lround(std::clamp(buffer[k], -1.0f, 1.0f) * 32767.0f));
        }
        frame->pts = written;
        written += got;
        encode(frame);
        return true;
    }

    // The copied packet's start, seconds.
    double startOf(const AVPacket* p) const {
        const int64_t t = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        return t == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(t) * av_q2d(from);
    }

    // The sound up to `seconds` of the video; to its end with `last`.
    void feed(double seconds, bool last) {
        const double videoSeconds = static_cast<double>(videoSamples) / kSoundRate;
        if (packets) {
            while (pending && (last || startOf(packet) < seconds)) {
                if (startOf(packet) >= videoSeconds) {  // past the video's end: cut
                    av_packet_unref(packet);
                    pending = false;
                    break;
                }
                write(packet, from);
                pending = packets->next(packet);
            }
            return;
        }
        const long upTo = last ? total : std::min(total, std::lround(seconds * kSoundRate));
        while (written + (last ? 0 : frameSize) <= upTo && written < total)
            if (!encodeFrame()) break;
        if (last) encode(nullptr);
    }
};

struct VideoEncoder::Parts {
    std::string what;  // "the video", or "the pictures" of a sequence, for messages
    const AVCodec* encoder = nullptr;
    AVFormatContext* file = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* convert = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    bool transparent = false;
    std::vector<uint8_t> overlay;  // the frame as RGBA, with --transparent
    long frames = 0;
    int fps = 0;
    bool finished = false;
    std::unique_ptr<SoundOut> sound;  // none without --audio

    ~Parts() {
        sws_freeContext(convert);
        av_frame_free(&picture);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (file != nullptr && !(file->oformat->flags & AVFMT_NOFILE)) avio_closep(&file->pb);
        avformat_free_context(file);
    }

    // Sends a frame (nullptr: the end) and writes every packet that comes out.
    void encode(AVFrame* frame) {
        check(avcodec_send_frame(codec, frame), "cannot encode a frame");
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            check(got, "cannot encode a frame");
            if (packet->duration == 0) packet->duration = 1;  // one frame, in the codec's time base
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(file, packet), "cannot write " + what);
        }
    }
};

namespace {

// The set-up in the steps of FFmpeg's own muxing example, one function a
// step: the stream added, the codec opened, the picture allocated, the file
// opened; then each frame written, and the end.

// The container and the stream in it, with the encoder's context set for
// frames of width x height at `fps`.
void addStream(VideoEncoder::Parts& p, const Codec& chosen, const std::string& path, int width, int height, int fps) {
    check(avformat_alloc_output_context2(&p.file, nullptr, chosen.muxer, path.c_str()), "cannot set up " + p.what);
    // No random file id or date: the same options make the same bytes.
    p.file->flags |= AVFMT_FLAG_BITEXACT;
    p.encoder = avcodec_find_encoder_by_name(chosen.encoder);
    if (p.encoder == nullptr) throw EncodeError(std::string("this libavcodec has no ") + chosen.encoder + " encoder");
    p.stream = avformat_new_stream(p.file, nullptr);
    p.codec = avcodec_alloc_context3(p.encoder);
    if (p.stream == nullptr || p.codec == nullptr) throw EncodeError("out of memory");
    AVCodecContext* c = p.codec;
    c->width = width;
    c->height = height;
    c->pix_fmt = chosen.pixels;
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    c->sample_aspect_ratio = AVRational{1, 1};
    // As many threads as the encoder finds useful for the cores the process
    // may run on, beside llvmpipe's, which take every core too: fewer of
    // the encoder's cost up to half the speed, fewer of llvmpipe's gained
    // nothing (docs/benchmarks.md).
    c->thread_count = 0;
    if (isVideoColour(chosen.pixels)) {
        // BT.709 colours, limited range: what players assume for video.
        c->color_range = AVCOL_RANGE_MPEG;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
    }
    if (p.file->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

// The encoder started with its settings, and the stream told what it makes.
void openCodec(VideoEncoder::Parts& p, const Codec& chosen, Quality quality) {
    AVDictionary* settings = nullptr;
    for (const EncoderSetting& s : encoderSettings(chosen.encoder, quality))
        av_dict_set(&settings, s.name.c_str(), s.value.c_str(), 0);
    const int opened = avcodec_open2(p.codec, p.encoder, &settings);
    const int left = av_dict_count(settings);
    const std::string unknown = left > 0 ? av_dict_get(settings, "", nullptr, AV_DICT_IGNORE_SUFFIX)->key : "";
    av_dict_free(&settings);
    check(opened, std::string("cannot start the ") + chosen.encoder + " encoder");
    // An option the encoder did not take is a mistake in kSettings.
    if (left > 0) throw EncodeError(std::string("the ") + chosen.encoder + " encoder has no option " + unknown);
    check(avcodec_parameters_from_context(p.stream->codecpar, p.codec), "cannot set up the video stream");
    p.stream->time_base = p.codec->time_base;
    p.stream->avg_frame_rate = p.codec->framerate;
}

// The picture the encoder is given, the packet it gives back, and the
// conversion from the crawl's RGB (or RGBA overlay) into the picture.
void allocatePicture(VideoEncoder::Parts& p, const Codec& chosen) {
    const AVCodecContext* c = p.codec;
    p.picture = av_frame_alloc();
    p.packet = av_packet_alloc();
    if (p.picture == nullptr || p.packet == nullptr) throw EncodeError("out of memory");
    p.picture->format = c->pix_fmt;
    p.picture->width = c->width;
    p.picture->height = c->height;
    check(av_frame_get_buffer(p.picture, 0), "out of memory");
    p.convert = sws_getContext(c->width, c->height, p.transparent ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24, c->width,
                               c->height, chosen.pixels, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr,
                               nullptr, nullptr);
    if (p.convert == nullptr) throw EncodeError("cannot set up the colour conversion");
    if (isVideoColour(chosen.pixels)) {
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(p.convert, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    }
}

// The sound's stream: its packets copied, or an encoder for its samples.
void addSound(VideoEncoder::Parts& p, const SoundPlan& plan, VideoFormat format, bool transparent) {
    auto out = std::make_unique<SoundOut>();
    SoundOut& o = *out;
    o.file = p.file;
    o.packet = av_packet_alloc();
    o.stream = avformat_new_stream(p.file, nullptr);
    if (o.packet == nullptr || o.stream == nullptr) throw EncodeError("out of memory");
    o.videoSamples = std::lround(plan.videoSeconds * kSoundRate);
    try {
        if (copiesSound(plan, format, transparent)) {
            o.packets = std::make_unique<SoundPackets>(plan.file.path);
            check(avcodec_parameters_copy(o.stream->codecpar, o.packets->parameters()), "cannot set up the sound");
            o.stream->codecpar->codec_tag = 0;
            o.from = AVRational{o.packets->timeBaseNum(), o.packets->timeBaseDen()};
            o.stream->time_base = o.from;
            o.pending = o.packets->next(o.packet);
            p.sound = std::move(out);
            return;
        }
        o.channels = plan.file.channels;
        o.samples = std::make_unique<SoundSamples>(plan.file.path, o.channels);
    } catch (const std::runtime_error& e) {
        throw EncodeError(e.what());
    }
    const char* name = soundEncoderName(format, transparent);
    const AVCodec* encoder = avcodec_find_encoder_by_name(name);
    if (encoder == nullptr) throw EncodeError(std::string("this libavcodec has no ") + name + " encoder");
    o.codec = avcodec_alloc_context3(encoder);
    o.frame = av_frame_alloc();
    if (o.codec == nullptr || o.frame == nullptr) throw EncodeError("out of memory");
    AVCodecContext* c = o.codec;
    c->sample_rate = kSoundRate;
    av_channel_layout_default(&c->ch_layout, o.channels);
    c->sample_fmt = std::string(name) == "aac" ? AV_SAMPLE_FMT_FLTP
                    : std::string(name) == "libopus" ? AV_SAMPLE_FMT_FLT
                                                     : AV_SAMPLE_FMT_S16;
    c->bit_rate = kSoundBitRate;
    c->time_base = AVRational{1, kSoundRate};
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    if (p.file->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(c, encoder, nullptr), std::string("cannot start the ") + name + " encoder");
    check(avcodec_parameters_from_context(o.stream->codecpar, c), "cannot set up the sound");
    o.stream->time_base = c->time_base;
    o.frameSize = c->frame_size > 0 ? c->frame_size : kPcmFrame;
    o.smallLast = c->frame_size == 0 || (encoder->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME |
                                                                   AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
    o.frame->format = c->sample_fmt;
    o.frame->sample_rate = c->sample_rate;
    o.frame->nb_samples = o.frameSize;
    check(av_channel_layout_copy(&o.frame->ch_layout, &c->ch_layout), "out of memory");
    check(av_frame_get_buffer(o.frame, 0), "out of memory");
    // Where it starts: after silence, or with its beginning cut off.
    const long shift = std::lround(plan.offset * kSoundRate);
    o.silence = std::max(0L, shift);
    if (shift < 0) {
        std::vector<float> skipped(static_cast<std::size_t>(4096) * o.channels);
        for (long left = -shift; left > 0;) {
            const long got = o.samples->read(skipped.data(), std::min(left, 4096L));
            if (got <= 0) break;
            left -= got;
        }
    }
    const long soundSamples = std::lround((plan.offset + plan.file.seconds) * kSoundRate);
    o.total = std::min(o.videoSamples, soundSamples);
    if (soundOutlastsVideo(plan)) o.fadeSamples = std::lround(plan.fade * kSoundRate);
    p.sound = std::move(out);
}

// The file opened and its header written.
void openFile(VideoEncoder::Parts& p, VideoFormat format, const std::string& path, long firstNumber) {
    // An image sequence opens a file of its own for each picture.
    if (!(p.file->oformat->flags & AVFMT_NOFILE))
        check(avio_open(&p.file->pb, path.c_str(), AVIO_FLAG_WRITE), "cannot open " + path);
    AVDictionary* muxing = nullptr;
    if (format == VideoFormat::mp4) av_dict_set(&muxing, "movflags", "+faststart", 0);  // the index first: plays while loading
    if (format == VideoFormat::pngSequence) av_dict_set(&muxing, "start_number", std::to_string(firstNumber).c_str(), 0);
    if (format == VideoFormat::mp4 || format == VideoFormat::mov) {
        // The file's length in the video track's own units (the frame rate
        // doubled to 10000 or more, as the muxer counts it), not in ms: a
        // length of whole frames, which is where a join puts the next video.
        int scale = p.fps;
        while (scale < 10000) scale *= 2;
        av_dict_set(&muxing, "movie_timescale", std::to_string(scale).c_str(), 0);
    }
    const int header = avformat_write_header(p.file, &muxing);
    av_dict_free(&muxing);
    check(header, "cannot write " + p.what);
}

}  // namespace

VideoEncoder::VideoEncoder(const std::string& path, VideoFormat format, bool transparent, int width, int height,
                           int fps, const SoundPlan* sound, Quality quality, long firstNumber)
    : parts_(new Parts) {
    av_log_set_level(AV_LOG_ERROR);  // the libraries' chatter is not the user's business
    Parts& p = *parts_;
    const Codec& chosen = codecFor(format, transparent);
    if (chosen.encoder == nullptr) throw EncodeError("this format holds no alpha channel");
    p.transparent = transparent;
    p.what = format == VideoFormat::pngSequence ? "the pictures" : "the video";
    addStream(p, chosen, path, width, height, fps);
    openCodec(p, chosen, quality);
    p.fps = fps;
    if (sound != nullptr) addSound(p, *sound, format, transparent);
    allocatePicture(p, chosen);
    openFile(p, format, path, firstNumber);
}

VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::addFrame(const RgbFrame& frame) {
    Parts& p = *parts_;
    check(av_frame_make_writable(p.picture), "out of memory");
    if (p.transparent) overlayOf(frame, p.overlay);
    const uint8_t* rows[] = {p.transparent ? p.overlay.data() : frame.rgb.data()};
    const int strides[] = {frame.width * (p.transparent ? 4 : 3)};
    sws_scale(p.convert, rows, strides, 0, frame.height, p.picture->data, p.picture->linesize);
    p.picture->pts = p.frames++;
    p.encode(p.picture);
    if (p.sound) p.sound->feed(static_cast<double>(p.frames) / p.fps, false);
}

void VideoEncoder::finish() {
    Parts& p = *parts_;
    if (p.finished) return;
    p.finished = true;
    if (p.sound) p.sound->feed(static_cast<double>(p.frames) / p.fps, true);
    p.encode(nullptr);
    check(av_write_trailer(p.file), "cannot complete " + p.what);
    if (!(p.file->oformat->flags & AVFMT_NOFILE)) check(avio_closep(&p.file->pb), "cannot write " + p.what);
}
