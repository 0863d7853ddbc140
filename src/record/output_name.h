// The grammar of the recorder's output name: which kind of file a name asks
// for, and the names of a sequence's pictures. What may be written over is
// output_policy.h's.
#pragma once

#include <string>

// What the output's name asks for: a container (and so a codec), or a
// numbered sequence of PNG pictures in a folder of their own.
enum class VideoFormat {
    mp4,          // H.264, yuv420p, index at the front: plays in browsers and on phones
    mov,          // QuickTime: H.264, or ProRes 4444 with --transparent
    mkv,          // Matroska: H.264, or VP9 with alpha with --transparent
    webm,         // VP9, with alpha with --transparent
    pngSequence,  // DIR/NAME%0Nd.png: one PNG a frame, numbered from 0
};

// The format the output's name asks for; false, with the reason in
// `error`, for a name of no known kind.
bool formatFor(const std::string& fileName, VideoFormat& format, std::string& error);

// Whether the format can hold an alpha channel (--transparent).
bool formatHasAlpha(VideoFormat format);

// Whether the format can hold a sound (--audio): a video file can, a
// sequence of pictures cannot.
bool formatHoldsSound(VideoFormat format);

// An image sequence's name, "DIR/NAME%06d.png": the folder it makes and the
// pattern's text before and after the number.
struct SequenceName {
    std::string folder;  // DIR
    std::string prefix;  // NAME
    int digits = 0;      // N of %0Nd (0 for %d)
    std::string suffix;  // ".png"
};
// Splits a sequence's name; false when it is not one.
bool splitSequenceName(const std::string& out, SequenceName& name);

// Whether `file` is a name the sequence writes: prefix, at least `digits`
// decimal digits, suffix.
bool isSequenceFile(const SequenceName& name, const std::string& file);
