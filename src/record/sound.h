// The sound the recorder puts in a video (--audio): any file FFmpeg's
// libraries read, checked whole before anything is drawn, then read again
// while the video is encoded, as samples to encode or as its packets to
// copy.
#pragma once

#include <memory>
#include <string>

struct AVPacket;
struct AVCodecParameters;

// What the check found of a sound file.
struct SoundFile {
    std::string path;
    std::string codec;    // libavcodec's name of its codec: "aac", "opus", "mp3", "flac", "pcm_s16le"
    double seconds = 0.0; // as long as it decodes
    int channels = 0;     // 1 or 2 in the video: more are mixed down to 2
};

// Reads and decodes the whole of the file's sound (its best sound stream,
// as FFmpeg picks it); false, with why in `error`, for a missing file, one
// that cannot be read, one with no sound in it, or one whose sound cannot
// be decoded.
bool checkSoundFile(const std::string& path, SoundFile& sound, std::string& error);

constexpr int kSoundRate = 48000;  // samples a second in every video

// The sound decoded, as samples of kSoundRate a second in float, the
// channels interleaved. Throws std::runtime_error when it cannot read on.
class SoundSamples {
public:
    SoundSamples(const std::string& path, int channels);
    ~SoundSamples();
    SoundSamples(const SoundSamples&) = delete;
    SoundSamples& operator=(const SoundSamples&) = delete;

    // Up to `count` samples of every channel into `out`; how many, fewer
    // only at the end.
    long read(float* out, long count);

    struct Parts;

private:
    std::unique_ptr<Parts> parts_;
};

// The sound's packets as the file holds them, for a video that copies
// them. Throws std::runtime_error when it cannot read on.
class SoundPackets {
public:
    explicit SoundPackets(const std::string& path);
    ~SoundPackets();
    SoundPackets(const SoundPackets&) = delete;
    SoundPackets& operator=(const SoundPackets&) = delete;

    const AVCodecParameters* parameters() const;
    int timeBaseNum() const;
    int timeBaseDen() const;

    // The next packet into `packet` (the caller's); false at the end.
    bool next(AVPacket* packet);

    struct Parts;

private:
    std::unique_ptr<Parts> parts_;
};
