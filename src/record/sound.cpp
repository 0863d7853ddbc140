// The recorder's sound, read with FFmpeg's libraries.
#include "record/sound.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

// Opens a sound file with libav and serves it in three ways, each with an Opened of its own.
// checkSoundFile decodes the whole stream once to learn whether it decodes and how long it lasts.
// SoundSamples decodes on demand: read takes floats from a buffer that Parts::more refills through
// decoder and resampler. SoundPackets hands on the stream's packets undecoded. Failures to read or
// decode come back as text from checkSoundFile and as exceptions from the other two.
std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The file opened, its best sound stream found and, for decoding, its
// decoder opened. Every failure is said as a reason after the file's name.
struct Opened {
    AVFormatContext* file = nullptr;
    AVCodecContext* decoder = nullptr;
    int stream = -1;

    ~Opened() {
        avcodec_free_context(&decoder);
        avformat_close_input(&file);
    }

    std::string open(const std::string& path, bool decode) {
        int code = avformat_open_input(&file, path.c_str(), nullptr, nullptr);
        if (code < 0) return "cannot read the sound file '" + path + "': " + avError(code);
        code = avformat_find_stream_info(file, nullptr);
        if (code < 0) return "cannot read the sound file '" + path + "': " + avError(code);
        const AVCodec* codec = nullptr;
        stream = av_find_best_stream(file, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream == AVERROR_STREAM_NOT_FOUND) return "'" + path + "' holds no sound";
        // The decoder is looked up even when `decode` is false, so a sound without one is refused
        // for copying packets too.
        if (stream < 0 || codec == nullptr)
            return "cannot decode the sound of '" + path + "': this libavcodec has no decoder for it";
        if (!decode) return "";
        decoder = avcodec_alloc_context3(codec);
        if (decoder == nullptr) return "out of memory";
        code = avcodec_parameters_to_context(decoder, file->streams[stream]->codecpar);
        if (code >= 0) code = avcodec_open2(decoder, codec, nullptr);
        if (code < 0) return "cannot decode the sound of '" + path + "': " + avError(code);
        return "";
    }

    // The decoder given the stream's next packet or, at the file's end, told
    // that none follows (once: `reading` turns false). libav's status.
    int feed(AVPacket* packet, bool& reading) {
        const int code = av_read_frame(file, packet);
        if (code == AVERROR_EOF) {
            reading = false;
            // The null packet starts draining: the decoder gives out the frames it held back, then
            // answers AVERROR_EOF instead of EAGAIN.
            return avcodec_send_packet(decoder, nullptr);
        }
        if (code < 0) return code;
        // Callers empty the decoder until EAGAIN before feeding it again, so it has room for this
        // packet. A packet of another stream counts as success; the next receive answers EAGAIN
        // and the caller comes back for more.
        const int sent = packet->stream_index == stream ? avcodec_send_packet(decoder, packet) : 0;
        av_packet_unref(packet);
        return sent;
    }
};

// The samples a frame holds, at its own rate.
struct Decoded {
    long samples = 0;
    int rate = 0;
};

}  // namespace

// checkSoundFile without the libraries' own messages.
static bool checkSound(const std::string& path, SoundFile& sound, std::string& error);

bool checkSoundFile(const std::string& path, SoundFile& sound, std::string& error) {
    // What the libraries say of the file's faults is said here once, as the reason.
    const int logLevel = av_log_get_level();
    // The level is global to libav, so it is put back below whether the check succeeds or not.
    av_log_set_level(AV_LOG_QUIET);
    const bool good = checkSound(path, sound, error);
    av_log_set_level(logLevel);
    return good;
}

static bool checkSound(const std::string& path, SoundFile& sound, std::string& error) {
    Opened in;
    error = in.open(path, true);
    if (!error.empty()) return false;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    double seconds = 0.0;
    int code = 0;
    // Every packet of the stream, then the decoder's last frames.
    for (bool reading = true; code >= 0;) {
        if (reading) {
            code = in.feed(packet, reading);
            if (code < 0) break;
        }
        for (;;) {
            code = avcodec_receive_frame(in.decoder, frame);
            // Not a failure: the decoder wants another packet. Without the reset to 0 the outer
            // loop would end here.
            if (code == AVERROR(EAGAIN)) {
                code = 0;
                break;
            }
            if (code < 0) break;
            // Counted from the decoded samples, not taken from the file's header: 1024 samples at
            // 48000 a second add about 0.021 s.
            seconds += static_cast<double>(frame->nb_samples) / frame->sample_rate;
            av_frame_unref(frame);
        }
        if (code == AVERROR_EOF) break;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    if (code < 0 && code != AVERROR_EOF) {
        error = "cannot decode the sound of '" + path + "': " + avError(code);
        return false;
    }
    if (seconds <= 0.0) {
        error = "cannot decode the sound of '" + path + "': none of it decodes";
        return false;
    }
    sound.path = path;
    sound.codec = avcodec_get_name(in.file->streams[in.stream]->codecpar->codec_id);
    sound.seconds = seconds;
    sound.channels = std::min(in.decoder->ch_layout.nb_channels, 2);
    return true;
}

// ---------------------------------------------------------------- samples

struct SoundSamples::Parts {
    Opened in;
    SwrContext* resample = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int channels = 0;
    std::vector<float> ready;  // converted and not yet read, interleaved
    std::size_t taken = 0;     // of `ready`, floats already read
    bool reading = true;       // packets left in the file
    bool decoding = true;      // frames left in the decoder
    bool flushed = false;      // the resampler's last samples taken

    ~Parts() {
        swr_free(&resample);
        av_packet_free(&packet);
        av_frame_free(&frame);
    }

    // Converts `in` samples of `data` (nullptr: the resampler's rest) onto `ready`.
    void convert(const uint8_t** data, int in) {
        // An upper bound that includes what the resampler still holds. `ready` grows by it and is
        // then cut to what was made: with room for 1200 samples of 2 channels and 1100 made, it
        // gains 2400 floats and keeps 2200 of them.
        const int room = swr_get_out_samples(resample, in);
        if (room <= 0) return;
        const std::size_t start = ready.size();
        ready.resize(start + static_cast<std::size_t>(room) * channels);
        uint8_t* out[] = {reinterpret_cast<uint8_t*>(ready.data() + start)};
        const int made = swr_convert(resample, out, room, data, in);
        if (made < 0) throw std::runtime_error("cannot convert the sound: " + avError(made));
        ready.resize(start + static_cast<std::size_t>(made) * channels);
    }

    // More samples onto `ready`; false at the end.
    bool more() {
        while (decoding) {
            const int got = avcodec_receive_frame(in.decoder, frame);
            if (got >= 0) {
                convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                av_frame_unref(frame);
                // True does not promise new samples, as the resampler may hold a short frame back;
                // read then finds `ready` empty and asks again.
                return true;
            }
            if (got == AVERROR_EOF) {
                decoding = false;
                break;
            }
            if (got != AVERROR(EAGAIN)) throw std::runtime_error("cannot decode the sound: " + avError(got));
            const int code = reading ? in.feed(packet, reading) : 0;
            if (code < 0) throw std::runtime_error("cannot read the sound: " + avError(code));
        }
        if (flushed) return false;
        // Set before the flush, so the resampler's rest is taken once and the next call returns
        // false.
        flushed = true;
        convert(nullptr, 0);
        return true;
    }
};

SoundSamples::SoundSamples(const std::string& path, int channels) : parts_(new Parts) {
    Parts& p = *parts_;
    const std::string error = p.in.open(path, true);
    if (!error.empty()) throw std::runtime_error(error);
    p.channels = channels;
    AVChannelLayout out = {};
    av_channel_layout_default(&out, channels);
    AVChannelLayout from = {};
    // Some streams give only a channel count and no order; the default layout for that count
    // stands in, so the resampler knows how to mix the channels.
    if (av_channel_layout_copy(&from, &p.in.decoder->ch_layout) < 0 || from.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&from, p.in.decoder->ch_layout.nb_channels);
    const int code = swr_alloc_set_opts2(&p.resample, &out, AV_SAMPLE_FMT_FLT, kSoundRate, &from,
                                         p.in.decoder->sample_fmt, p.in.decoder->sample_rate, 0, nullptr);
    // The resampler has its own copies by now; freeing these before the check below keeps a throw
    // from leaking them.
    av_channel_layout_uninit(&from);
    av_channel_layout_uninit(&out);
    if (code < 0 || swr_init(p.resample) < 0) throw std::runtime_error("cannot set up the sound's conversion");
    if (p.packet == nullptr || p.frame == nullptr) throw std::runtime_error("out of memory");
}

SoundSamples::~SoundSamples() = default;

// Counts samples per channel, while `taken` and the size of `ready` count floats. A result below
// `count` means the sound has ended. Asked for 1000 stereo samples with 600 ready, it copies 600,
// refills, and copies 400 from a large enough refill, leaving `taken` at 800.
long SoundSamples::read(float* out, long count) {
    Parts& p = *parts_;
    long done = 0;
    while (done < count) {
        const std::size_t left = (p.ready.size() - p.taken) / static_cast<std::size_t>(p.channels);
        if (left == 0) {
            p.ready.clear();
            p.taken = 0;
            if (!p.more()) break;
            continue;
        }
        const std::size_t take = std::min(left, static_cast<std::size_t>(count - done));
        std::copy_n(p.ready.data() + p.taken, take * p.channels, out + done * p.channels);
        p.taken += take * p.channels;
        done += static_cast<long>(take);
    }
    return done;
}

// ---------------------------------------------------------------- packets

struct SoundPackets::Parts {
    Opened in;
};

SoundPackets::SoundPackets(const std::string& path) : parts_(new Parts) {
    const std::string error = parts_->in.open(path, false);
    if (!error.empty()) throw std::runtime_error(error);
}

SoundPackets::~SoundPackets() = default;

// Points into the open file, so it is valid only as long as this object.
const AVCodecParameters* SoundPackets::parameters() const {
    return parts_->in.file->streams[parts_->in.stream]->codecpar;
}
// Packet times count in units of num / den seconds: at 1 / 44100, a time of 88200 is 2 s.
int SoundPackets::timeBaseNum() const { return parts_->in.file->streams[parts_->in.stream]->time_base.num; }
int SoundPackets::timeBaseDen() const { return parts_->in.file->streams[parts_->in.stream]->time_base.den; }

// On true the packet holds a reference that the caller must release before passing it in again;
// packets of other streams are released here.
bool SoundPackets::next(AVPacket* packet) {
    for (;;) {
        const int code = av_read_frame(parts_->in.file, packet);
        if (code == AVERROR_EOF) return false;
        if (code < 0) throw std::runtime_error("cannot read the sound: " + avError(code));
        if (packet->stream_index == parts_->in.stream) return true;
        av_packet_unref(packet);
    }
}
