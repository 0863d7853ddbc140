// Test support: a video file read back with FFmpeg's libraries.
#include "decoded_video.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <png.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// FFmpeg reports failure as a negative number, so zero and positive results pass; that lets a
// stream index be checked here too. The thrown text joins `what` with FFmpeg's own words.
void check(int code, const char* what) {
    if (code < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        throw std::runtime_error(std::string(what) + ": " + text);
    }
}

// The frame as RGB (straight colour) and, when it has one, its alpha plane.
void toRgb(const AVFrame* f, DecodedVideo& video) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    const bool alpha = format != nullptr && (format->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    // Taken from the first frame alone; later frames leave it as it is.
    if (video.pixelFormat.empty() && format != nullptr) video.pixelFormat = format->name;
    SwsContext* convert = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                         f->height, alpha ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24,
                                         SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (convert == nullptr) throw std::runtime_error("no conversion to RGB");
    const int* matrix = sws_getCoefficients(f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
    // Without this the scaler would use its default matrix and shift BT.709 colours. The source
    // range follows the frame's tag, the result is full range, and brightness 0 with contrast and
    // saturation 1 << 16 (1.0 in 16.16 fixed point) changes nothing.
    sws_setColorspaceDetails(convert, matrix, f->color_range == AVCOL_RANGE_JPEG, matrix, 1, 0, 1 << 16, 1 << 16);
    const std::size_t pixels = static_cast<std::size_t>(f->width) * static_cast<std::size_t>(f->height);
    std::vector<unsigned char> converted(pixels * (alpha ? 4 : 3));
    uint8_t* rows[] = {converted.data()};
    // Rows are packed without padding, so the buffer can serve directly as an RgbFrame's pixels.
    const int strides[] = {f->width * (alpha ? 4 : 3)};
    sws_scale(convert, f->data, f->linesize, 0, f->height, rows, strides);
    sws_freeContext(convert);
    // A frame without alpha adds nothing to `alphas`, which stays empty for an opaque video.
    if (!alpha) {
        video.frames.push_back(RgbFrame{f->width, f->height, std::move(converted)});
        return;
    }
    RgbFrame rgb{f->width, f->height, std::vector<unsigned char>(pixels * 3)};
    std::vector<unsigned char> plane(pixels);
    // Splits four bytes a pixel into three and one: pixel 2 has its colour at bytes 8 to 10, which
    // go to 6 to 8, and its alpha at byte 11, which goes to plane[2].
    for (std::size_t k = 0; k < pixels; ++k) {
        std::copy_n(&converted[k * 4], 3, &rgb.rgb[k * 3]);
        plane[k] = converted[k * 4 + 3];
    }
    video.frames.push_back(std::move(rgb));
    video.alphas.push_back(std::move(plane));
}

}  // namespace

// What a decoding holds, freed however it ends.
struct Decoding {
    // The pointers start null and the FFmpeg calls in the destructor accept that, so a throw at
    // any step of decodeVideo frees just what was made by then.
    AVFormatContext* file = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    ~Decoding() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&file);
    }
};

// Opens the file, picks the video stream and its decoder, notes the stream's facts, then sends
// packets and drains frames until the file ends. Any failed check throws, and `d` cleans up.
DecodedVideo decodeVideo(const std::string& path) {
    DecodedVideo video;
    Decoding d;
    check(avformat_open_input(&d.file, path.c_str(), nullptr, nullptr), "cannot open the video");
    check(avformat_find_stream_info(d.file, nullptr), "no stream info");
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(d.file, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    check(index, "no video stream");
    const AVStream* stream = d.file->streams[index];
    const AVDictionaryEntry* alphaMode = av_dict_get(stream->metadata, "alpha_mode", nullptr, 0);
    if (stream->codecpar->codec_id == AV_CODEC_ID_VP9 && alphaMode != nullptr && std::string(alphaMode->value) == "1")
        decoder = avcodec_find_decoder_by_name("libvpx-vp9");
    // Also catches an FFmpeg built without libvpx, where the lookup by name gives null.
    if (decoder == nullptr) throw std::runtime_error("no decoder");
    d.codec = avcodec_alloc_context3(decoder);
    // Hands the decoder the size and setup data held by the container; it has to come before the
    // decoder is opened.
    check(avcodec_parameters_to_context(d.codec, stream->codecpar), "bad stream parameters");
    check(avcodec_open2(d.codec, decoder, nullptr), "cannot start the decoder");
    video.container = d.file->iformat->name;
    video.codec = decoder->name;
    video.width = d.codec->width;
    video.height = d.codec->height;
    video.rateNum = stream->avg_frame_rate.num;
    video.rateDen = stream->avg_frame_rate.den;
    // The container counts in units of AV_TIME_BASE, a millionth of a second: 2500000 is 2.5 s.
    video.duration = static_cast<double>(d.file->duration) / AV_TIME_BASE;
    const AVCodecParameters* tags = stream->codecpar;
    // FFmpeg gives null for a value it has no name for, and a std::string cannot be made from
    // null.
    const auto named = [](const char* name) { return std::string(name != nullptr ? name : "unknown"); };
    video.colorRange = named(av_color_range_name(tags->color_range));
    video.colorSpace = named(av_color_space_name(tags->color_space));
    video.colorPrimaries = named(av_color_primaries_name(tags->color_primaries));
    video.colorTransfer = named(av_color_transfer_name(tags->color_trc));

    // One packet may yield no frame or several, so this takes frames until the decoder wants more
    // input (EAGAIN) or is finished (EOF). Frame, time and key flag are added together, so one
    // index fits all three lists.
    const auto drain = [&] {
        for (;;) {
            const int got = avcodec_receive_frame(d.codec, d.frame);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            check(got, "cannot decode");
            toRgb(d.frame, video);
            // The timestamp counts in the stream's time base: 512 at 1/12800 is 0.04 s.
            video.times.push_back(static_cast<double>(d.frame->best_effort_timestamp) * av_q2d(stream->time_base));
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
            video.keys.push_back((d.frame->flags & AV_FRAME_FLAG_KEY) != 0);
#else
            video.keys.push_back(d.frame->key_frame != 0);
#endif
        }
    };
    while (av_read_frame(d.file, d.packet) >= 0) {
        // Packets of other streams, such as sound, are skipped but still released below.
        if (d.packet->stream_index == index) check(avcodec_send_packet(d.codec, d.packet), "cannot decode");
        av_packet_unref(d.packet);
        drain();
    }
    // A null packet tells the decoder that the input is over. Without it the frames it holds back
    // for reordering would be lost from the end.
    check(avcodec_send_packet(d.codec, nullptr), "cannot decode");
    drain();
    return video;
}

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
    // The mean is over pixels, not bytes. Greys that differ by 1 everywhere give 1, and so about
    // 48.1 dB.
    const double mse = sum / static_cast<double>(a.rgb.size() / 3);
    return mse == 0.0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
}

RgbFrame overBlack(const RgbFrame& colour, const std::vector<unsigned char>& alpha) {
    RgbFrame f = colour;
    // The three colour bytes of a pixel share one alpha, hence k / 3. A colour of 200 at alpha 128
    // gives 100.4, rounded to 100.
    for (std::size_t k = 0; k < f.rgb.size(); ++k)
        f.rgb[k] = static_cast<unsigned char>(std::lround(colour.rgb[k] * alpha[k / 3] / 255.0));
    return f;
}

RgbFrame readPng(const std::string& path) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read " + path);
    // The format must be set after the header is read and before PNG_IMAGE_SIZE, which works out
    // the buffer's size from it.
    image.format = PNG_FORMAT_RGB;
    RgbFrame frame{static_cast<int>(image.width), static_cast<int>(image.height),
                   std::vector<unsigned char>(PNG_IMAGE_SIZE(image))};
    // A row stride of 0 means rows packed without padding. With no background given, a picture
    // with alpha is laid over what the buffer holds, here zeros, so black.
    if (!png_image_finish_read(&image, nullptr, frame.rgb.data(), 0, nullptr))
        throw std::runtime_error("cannot decode " + path);
    return frame;
}
