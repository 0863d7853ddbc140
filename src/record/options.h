// The recorder's command line: what it reads, what it writes, and when.
//
// Every option is declared once, in the table in options.cpp; the parser,
// the defaults and --help all come from it. Parsing and checking need
// nothing but the arguments, so tests call them directly.
#pragma once

#include <string>
#include <vector>

#include "record/output_name.h"

// How the video is encoded: faster and larger to slower and smaller. best
// keeps the settings of 1.0 (encoderSettings, record/encoder.h, says what
// each one sets).
enum class Quality { draft, good, best };

struct RecordOptions {
    std::string captions;
    std::string out;
    int width = 0;                  // pixels, even [16..7680]
    int height = 0;                 // pixels, even [16..4320]
    int fps = 0;                    // video frames a second [1..240]
    long ticksPerFrame = 0;         // crawl ticks between two frames [1..1000000], every paceFrames frames
    long paceFrames = 1;            // the pace: ticksPerFrame ticks every paceFrames frames (--rate, --fit)
    long rate = 0;                  // --rate: ticks a second [1..]; 0: not given
    long from = 0;                  // tick of the first frame [0..]
    long to = -1;                   // tick no frame may pass; -1: the default end (the read end)
    bool untilGone = false;         // --until-gone: with to -1, until every row is gone
    double duration = 0.0;          // seconds of video from `from` (sets `to`); 0: not given
    long frames = 0;                // frames of the video when seconds gave them; 0: every frame up to `to`
    double fit = 0.0;               // --fit: seconds from `from` to the read end; 0: not given
    bool fitSound = false;          // --fit audio: the seconds are the sound's
    bool lengthGiven = false;       // --to, --duration, --until-gone or --fit given
    std::string audio;              // --audio: the sound file; empty: none
    double audioOffset = 0.0;       // seconds the sound starts after frame 0 (before it, when negative)
    double audioFade = 0.0;         // seconds the sound fades out over where the video ends first; 0: cut
    int supersample = 1;            // each frame drawn N times as large and averaged down [1..4]
    int lineWidth = 0;              // stroke width in pixels [1..32]; 0: the frame size's own (crawl/stroke_width.h)
    bool bytes = false;             // --letters bytes: the caption file's bytes, as the desktop draws them
    long part = 0;                  // --part K/N: the K-th of `parts` frame ranges, [1..parts]; 0: the whole video
    long parts = 0;                 // N of --part, [1..kMaxParts]; 0: not given
    bool transparent = false;       // background of alpha 0, letters of alpha c
    Quality quality = Quality::good;  // --quality draft|good|best
    bool overwrite = false;         // -y: replace an existing output
    bool help = false;              // --help: print the usage and do nothing else
    VideoFormat format = VideoFormat::mp4;  // from `out`
};

constexpr int kMinFrameSide = 16;
constexpr int kMaxFrameWidth = 7680;
constexpr int kMaxFrameHeight = 4320;
constexpr int kMaxFps = 240;
constexpr long kMaxTicksPerFrame = 1000000;
constexpr long kMaxTick = 1000000000;  // beyond the crawl's rest, far enough for any run
constexpr int kMaxSupersample = 4;
constexpr int kMinLineWidth = 1;
constexpr int kMaxLineWidth = 32;
constexpr double kMaxDuration = 86400.0;  // seconds: a day of video
constexpr long kMaxRate = kMaxTicksPerFrame * kMaxFps;  // ticks a second
constexpr long kMaxParts = 1000000;  // --part's N: (K - 1) * frames stays well inside a long

// The defaults the option table gives its setters, which the page's Save
// video takes too (record_plan_test holds the two equal).
constexpr int kDefaultFrameWidth = 1280;
constexpr int kDefaultFrameHeight = 720;
constexpr int kDefaultFps = 60;
constexpr long kDefaultTicksPerFrame = 12;
// The one pace called 1x, in ticks a second: the recorder's default, the
// web page's own at 1x and Save video's.
constexpr long kDefaultRate = kDefaultTicksPerFrame * kDefaultFps;

// The outcome of parsing: the options, or what is wrong with the arguments.
struct ParsedOptions {
    RecordOptions options;
    std::string error;  // empty: the options are good
};

// Parses argv[1..] (without the program name) and checks every value.
ParsedOptions parseRecordOptions(const std::vector<std::string>& args);

// Parses "WxH" into width and height; false unless both are plain decimal
// numbers.
bool parseSize(const std::string& text, int& width, int& height);

// The usage text --help prints.
std::string recordUsage();
