// The recorder's command line: parsing and checking every value.
#include "record/options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// A whole decimal number without sign, space or other trailing text.
bool parseWhole(const std::string& text, long& value) {
    if (text.empty() || text.size() > 12) return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

std::string range(long low, long high) {
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

bool endsWithNoCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (std::size_t k = 0; k < tail.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + k])) != tail[k]) return false;
    return true;
}

}  // namespace

bool parseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    long w = 0, h = 0;
    if (x == std::string::npos || !parseWhole(text.substr(0, x), w) || !parseWhole(text.substr(x + 1), h))
        return false;
    // Twelve digits at most: anything past an int is out of range anyway.
    width = static_cast<int>(std::min(w, 1L << 30));
    height = static_cast<int>(std::min(h, 1L << 30));
    return true;
}

VideoFormat formatFor(const std::string& fileName) {
    return endsWithNoCase(fileName, ".webm") ? VideoFormat::webm : VideoFormat::mp4;
}

ParsedOptions parseRecordOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    RecordOptions& o = parsed.options;
    bool untilGone = false;
    const auto fail = [&parsed](const std::string& message) {
        parsed.error = message;
        return parsed;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        const std::size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        // Options without a value.
        if (name == "-h" || name == "--help" || name == "-y" || name == "--overwrite" || name == "--until-gone") {
            if (hasValue) return fail(name + " takes no value");
            if (name == "--until-gone") untilGone = true;
            else if (name == "-y" || name == "--overwrite") o.overwrite = true;
            else o.help = true;
            continue;
        }
        const bool known = name == "--captions" || name == "--out" || name == "-o" || name == "--size" ||
                           name == "-s" || name == "--fps" || name == "-r" || name == "--ticks-per-frame" ||
                           name == "--from" || name == "--to";
        if (!known) return fail("unknown option '" + args[i] + "' (see --help)");
        if (!hasValue) {
            if (i + 1 >= args.size()) return fail(name + " needs a value");
            value = args[++i];
        }
        long number = 0;
        if (name == "--captions") {
            if (value.empty()) return fail("--captions needs a file name");
            o.captions = value;
        } else if (name == "--out" || name == "-o") {
            if (value.empty()) return fail(name + " needs a file name");
            o.out = value;
        } else if (name == "--size" || name == "-s") {
            if (!parseSize(value, o.width, o.height))
                return fail("size '" + value + "' is not WxH (width x height in pixels, e.g. 1280x720)");
            if (o.width < kMinFrameSide || o.width > kMaxFrameWidth || o.height < kMinFrameSide ||
                o.height > kMaxFrameHeight)
                return fail("size '" + value + "' is out of range: width " + std::to_string(kMinFrameSide) + " to " +
                            std::to_string(kMaxFrameWidth) + ", height " + std::to_string(kMinFrameSide) + " to " +
                            std::to_string(kMaxFrameHeight));
            if (o.width % 2 != 0 || o.height % 2 != 0)
                return fail("size '" + value + "' must have an even width and height (the video halves colour)");
        } else if (name == "--fps" || name == "-r") {
            if (!parseWhole(value, number) || number < 1 || number > kMaxFps)
                return fail(name + " must be " + range(1, kMaxFps) + ", not '" + value + "'");
            o.fps = static_cast<int>(number);
        } else if (name == "--ticks-per-frame") {
            if (!parseWhole(value, number) || number < 1 || number > kMaxTicksPerFrame)
                return fail("--ticks-per-frame must be " + range(1, kMaxTicksPerFrame) + ", not '" + value + "'");
            o.ticksPerFrame = number;
        } else if (name == "--from" || name == "--to") {
            if (!parseWhole(value, number) || number > kMaxTick)
                return fail(name + " must be a tick, " + range(0, kMaxTick) + ", not '" + value + "'");
            (name == "--from" ? o.from : o.to) = number;
        }
    }
    if (o.help) return parsed;
    if (untilGone && o.to >= 0) return fail("--to and --until-gone cannot both be given");
    if (o.to >= 0 && o.from > o.to)
        return fail("--from " + std::to_string(o.from) + " is after --to " + std::to_string(o.to));
    return parsed;
}

std::string recordUsage() {
    return "usage: tolvaren-record [--captions FILE] [--out FILE] [--size WxH] [--fps N]\n"
           "                       [--ticks-per-frame N] [--from TICK] [--to TICK | --until-gone] [-y]\n"
           "\n"
           "Renders the crawl of a caption file to a video, frame by frame with the\n"
           "program's own clock and drawing: frame k shows the crawl after\n"
           "FROM + k * N ticks. Needs a display for GL ($DISPLAY; Xvfb will do).\n"
           "\n"
           "  --captions FILE        caption file to show [captions.txt]\n"
           "  -o, --out FILE         video to write [crawl.mp4]; H.264 in MP4, or VP9 in\n"
           "                         WebM when FILE ends in .webm\n"
           "  -s, --size WxH         frame size in pixels, even, 16x16 to 7680x4320 [1280x720]\n"
           "  -r, --fps N            video frames a second, 1 to 240 [60]\n"
           "  --ticks-per-frame N    crawl ticks between two frames, 1 to 1000000 [12]\n"
           "  --from TICK            tick of the first frame [0]\n"
           "  --to TICK              last tick a frame may show\n"
           "  --until-gone           stop once every row is out of view [the default]\n"
           "  -y, --overwrite        replace FILE if it exists (otherwise refuse)\n"
           "  -h, --help             print this and exit\n"
           "\n"
           "Exit status: 0 done, 1 failure while recording, 2 bad input. An interrupted\n"
           "run leaves no file behind.\n";
}
