// Test support: a video file read back with FFmpeg's libraries.
#include "decoded_video.h"

#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

void check(int code, const char* what) {
    if (code < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        throw std::runtime_error(std::string(what) + ": " + text);
    }
}

RgbFrame toRgb(const AVFrame* f) {
    SwsContext* convert = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                         f->height, AV_PIX_FMT_RGB24,
                                         SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (convert == nullptr) throw std::runtime_error("no conversion to RGB");
    const int* matrix = sws_getCoefficients(f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
    sws_setColorspaceDetails(convert, matrix, f->color_range == AVCOL_RANGE_JPEG, matrix, 1, 0, 1 << 16, 1 << 16);
    RgbFrame rgb{f->width, f->height, std::vector<unsigned char>(static_cast<std::size_t>(f->width * f->height * 3))};
    uint8_t* rows[] = {rgb.rgb.data()};
    const int strides[] = {f->width * 3};
    sws_scale(convert, f->data, f->linesize, 0, f->height, rows, strides);
    sws_freeContext(convert);
    return rgb;
}

}  // namespace

// What a decoding holds, freed however it ends.
struct Decoding {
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

DecodedVideo decodeVideo(const std::string& path) {
    DecodedVideo video;
    Decoding d;
    check(avformat_open_input(&d.file, path.c_str(), nullptr, nullptr), "cannot open the video");
    check(avformat_find_stream_info(d.file, nullptr), "no stream info");
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(d.file, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    check(index, "no video stream");
    const AVStream* stream = d.file->streams[index];
    d.codec = avcodec_alloc_context3(decoder);
    check(avcodec_parameters_to_context(d.codec, stream->codecpar), "bad stream parameters");
    check(avcodec_open2(d.codec, decoder, nullptr), "cannot start the decoder");
    video.container = d.file->iformat->name;
    video.codec = decoder->name;
    video.pixelFormat = av_get_pix_fmt_name(d.codec->pix_fmt);
    video.width = d.codec->width;
    video.height = d.codec->height;
    video.rateNum = stream->avg_frame_rate.num;
    video.rateDen = stream->avg_frame_rate.den;
    video.duration = static_cast<double>(d.file->duration) / AV_TIME_BASE;

    const auto drain = [&] {
        for (;;) {
            const int got = avcodec_receive_frame(d.codec, d.frame);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            check(got, "cannot decode");
            video.frames.push_back(toRgb(d.frame));
        }
    };
    while (av_read_frame(d.file, d.packet) >= 0) {
        if (d.packet->stream_index == index) check(avcodec_send_packet(d.codec, d.packet), "cannot decode");
        av_packet_unref(d.packet);
        drain();
    }
    check(avcodec_send_packet(d.codec, nullptr), "cannot decode");
    drain();
    return video;
}
