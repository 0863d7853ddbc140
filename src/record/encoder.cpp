// The recorder's video file, encoded with FFmpeg's libraries.
#include "record/encoder.h"

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "crawl/capture.h"

namespace {

// Quality: the letters are thin lines on black, which blur first.
constexpr const char* kH264Crf = "18";     // near transparent
constexpr const char* kH264Preset = "medium";
constexpr const char* kVp9Crf = "24";
constexpr const char* kVp9Speed = "4";     // libvpx cpu-used: 0 slowest .. 8 fastest
constexpr const char* kProResProfile = "4444";  // the ProRes that holds alpha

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

// The encoder's settings, by its name.
void settingsFor(const std::string& encoder, AVDictionary** settings) {
    if (encoder == "libx264") {
        av_dict_set(settings, "crf", kH264Crf, 0);
        av_dict_set(settings, "preset", kH264Preset, 0);
    } else if (encoder == "libvpx-vp9") {
        av_dict_set(settings, "crf", kVp9Crf, 0);
        av_dict_set(settings, "b", "0", 0);  // quality alone decides the rate
        av_dict_set(settings, "cpu-used", kVp9Speed, 0);
        av_dict_set(settings, "row-mt", "1", 0);
    } else if (encoder == "prores_ks") {
        av_dict_set(settings, "profile", kProResProfile, 0);
    }
}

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

}  // namespace

const char* encoderName(VideoFormat format, bool transparent) { return codecFor(format, transparent).encoder; }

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
    bool finished = false;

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
    c->thread_count = 0;  // as many threads as the encoder finds useful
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
void openCodec(VideoEncoder::Parts& p, const Codec& chosen) {
    AVDictionary* settings = nullptr;
    settingsFor(chosen.encoder, &settings);
    const int opened = avcodec_open2(p.codec, p.encoder, &settings);
    av_dict_free(&settings);
    check(opened, std::string("cannot start the ") + chosen.encoder + " encoder");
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

// The file opened and its header written.
void openFile(VideoEncoder::Parts& p, VideoFormat format, const std::string& path) {
    // An image sequence opens a file of its own for each picture.
    if (!(p.file->oformat->flags & AVFMT_NOFILE))
        check(avio_open(&p.file->pb, path.c_str(), AVIO_FLAG_WRITE), "cannot open " + path);
    AVDictionary* muxing = nullptr;
    if (format == VideoFormat::mp4) av_dict_set(&muxing, "movflags", "+faststart", 0);  // the index first: plays while loading
    if (format == VideoFormat::pngSequence) av_dict_set(&muxing, "start_number", "0", 0);
    const int header = avformat_write_header(p.file, &muxing);
    av_dict_free(&muxing);
    check(header, "cannot write " + p.what);
}

}  // namespace

VideoEncoder::VideoEncoder(const std::string& path, VideoFormat format, bool transparent, int width, int height,
                           int fps)
    : parts_(new Parts) {
    av_log_set_level(AV_LOG_ERROR);  // the libraries' chatter is not the user's business
    Parts& p = *parts_;
    const Codec& chosen = codecFor(format, transparent);
    if (chosen.encoder == nullptr) throw EncodeError("this format holds no alpha channel");
    p.transparent = transparent;
    p.what = format == VideoFormat::pngSequence ? "the pictures" : "the video";
    addStream(p, chosen, path, width, height, fps);
    openCodec(p, chosen);
    allocatePicture(p, chosen);
    openFile(p, format, path);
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
}

void VideoEncoder::finish() {
    Parts& p = *parts_;
    if (p.finished) return;
    p.finished = true;
    p.encode(nullptr);
    check(av_write_trailer(p.file), "cannot complete " + p.what);
    if (!(p.file->oformat->flags & AVFMT_NOFILE)) check(avio_closep(&p.file->pb), "cannot write " + p.what);
}
