// The recorder's video file or image sequence: RGB frames converted and
// encoded with FFmpeg's libraries, in the format the output's name chose,
// opaque or as an overlay with alpha.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "record/options.h"
#include "record/sound.h"

struct RgbFrame;

struct EncodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A sound that goes on past the video's end by no more than this is cut
// there, not faded: so short a fade is not heard. Seconds: about an AAC
// packet, and less than a frame at up to 40 fps.
constexpr double kCutUnheard = 0.025;

// The sound's bit rate, AAC and Opus alike, where it is encoded (not
// copied): bits a second. Save video in the page encodes at the same.
constexpr long kSoundBitRate = 192000;

// Whether the sound goes on past the video's end by more than kCutUnheard,
// and so is faded out (or cut, with a fade of 0) where the video ends.
struct SoundPlan;
bool soundOutlastsVideo(const SoundPlan& sound);

// The sound of a video: the file checked, where it starts and how it ends.
struct SoundPlan {
    SoundFile file;
    double offset = 0.0;        // seconds after frame 0 where its start is heard (negative: cut off before)
    double fade = 0.0;          // seconds it fades out over where the video ends first; 0: cut
    double videoSeconds = 0.0;  // how long the video lasts: its frames / fps
};

// Writes a video of width x height frames at `fps` frames a second, encoded
// as `quality` says (encoderSettings), to
// `path`, which may be named anything: the format is given (for an image
// sequence `path` is its pattern, NAME%06d.png). `transparent`: each frame
// becomes the crawl's yellow with its brightness as alpha. With `sound`,
// the video holds it too, written as the frames are (copiesSound, or else
// encoded as soundEncoderName says), from frame 0 for as long as both last.
// A sequence numbers its pictures from `firstNumber` on; a video's times
// start at 0 whatever it is (so that videos of consecutive frames join end
// to end).
// Throws EncodeError, saying what failed and why.
class VideoEncoder {
public:
    VideoEncoder(const std::string& path, VideoFormat format, bool transparent, int width, int height, int fps,
                 const SoundPlan* sound = nullptr, Quality quality = Quality::good, long firstNumber = 0);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Converts the frame (which must be width x height) and encodes it as
    // the next one.
    void addFrame(const RgbFrame& frame);

    // Encodes what the encoder still holds, completes and closes the file.
    void finish();

    struct Parts;  // the libraries' objects, set up step by step in encoder.cpp

private:
    std::unique_ptr<Parts> parts_;
};

// The encoder's name for a format, opaque or with alpha: "libx264",
// "libvpx-vp9", "prores_ks", "png"; nullptr when it has none.
const char* encoderName(VideoFormat format, bool transparent);

// One of libavcodec's options an encoder is started with: its name and value
// as FFmpeg's own ffmpeg takes them ("-crf 18").
struct EncoderSetting {
    std::string name;
    std::string value;
    bool operator==(const EncoderSetting& other) const { return name == other.name && value == other.value; }
};

// The options a video encoder (by encoderName) is started with at a
// quality, in the order they are set; none for one without settings (png).
std::vector<EncoderSetting> encoderSettings(const std::string& encoder, Quality quality);

// The encoder the format's sound is written with, opaque or with alpha:
// "aac", "pcm_s16le" (MOV with ProRes 4444), "libopus" (WebM); nullptr for
// a sequence of pictures, which holds none.
const char* soundEncoderName(VideoFormat format, bool transparent);

// Whether the sound goes into the video as the file holds it, packet for
// packet: its codec is the one the format's sound is written in, it starts
// with frame 0, and it needs no fade (soundOutlastsVideo is false, or the
// fade is 0 and it is cut at the first packet from the video's end on).
bool copiesSound(const SoundPlan& sound, VideoFormat format, bool transparent);

// What the sound becomes, for the progress line and the summary:
// "copied, AAC", "AAC", "PCM", "Opus".
std::string soundWrittenAs(const SoundPlan& sound, VideoFormat format, bool transparent);
