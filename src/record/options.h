// The recorder's command line: what it reads, what it writes, and when.
//
// Parsing and checking need nothing but the arguments, so tests call them
// directly.
#pragma once

#include <string>
#include <vector>

// The video's container and codec, chosen by the output's name.
enum class VideoFormat {
    mp4,   // H.264, yuv420p, index at the front: plays in browsers and on phones
    webm,  // VP9
};

struct RecordOptions {
    std::string captions = "captions.txt";
    std::string out = "crawl.mp4";
    int width = 1280;               // pixels, even [16..7680]
    int height = 720;               // pixels, even [16..4320]
    int fps = 60;                   // video frames a second [1..240]
    long ticksPerFrame = 12;        // crawl ticks between two frames [1..1000000]
    long from = 0;                  // tick of the first frame [0..]
    long to = -1;                   // tick no frame may pass; -1: until every row is gone
    bool overwrite = false;         // -y: replace an existing output
    bool help = false;              // --help: print the usage and do nothing else
};

constexpr int kMinFrameSide = 16;
constexpr int kMaxFrameWidth = 7680;
constexpr int kMaxFrameHeight = 4320;
constexpr int kMaxFps = 240;
constexpr long kMaxTicksPerFrame = 1000000;
constexpr long kMaxTick = 1000000000;  // beyond the crawl's rest, far enough for any run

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

// MP4 unless the name ends in ".webm" (in any case).
VideoFormat formatFor(const std::string& fileName);

// The usage text --help prints.
std::string recordUsage();
