// The recorder's command line: one table of options, the parser and the
// usage text made from it.
#include "record/options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace {

// ---------------------------------------------------------------- values

// A whole decimal number without sign, space or other trailing text.
bool parseWhole(const std::string& text, long& value) {
    // Twelve digits stay far inside a 64-bit long, so strtol cannot overflow; the range is the
    // caller's to check. Leading zeros count towards the twelve. On refusal `value` is left as it
    // was.
    if (text.empty() || text.size() > 12) return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

// A number as short as it reads: 2.5, not 2.500000.
std::string shortNumber(double value) {
    // %g keeps six significant digits and drops trailing zeros, which is enough for the messages
    // it is used in.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string range(long low, long high) {
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

// Each setter checks its value and stores it; it returns what is wrong, or
// "" when the value is good. `name` is the spelling the user gave.
using Setter = std::string (*)(RecordOptions&, const std::string& name, const std::string& value);

std::string setCaptions(RecordOptions& o, const std::string& name, const std::string& value) {
    if (value.empty()) return name + " needs a file name";
    o.captions = value;
    return "";
}

// The name is stored only once formatFor has accepted it, so the name and the format are set by
// the same call. The table's default goes through here too, which is how the format is set when no
// --out is given.
std::string setOut(RecordOptions& o, const std::string& name, const std::string& value) {
    if (value.empty()) return name + " needs a file name";
    std::string error;
    if (!formatFor(value, o.format, error)) return error;
    o.out = value;
    return "";
}

// parseSize writes straight into the options, before the range is checked. A bad size may
// therefore stand in them, but the error returned ends the parsing and main quits on it.
std::string setSize(RecordOptions& o, const std::string&, const std::string& value) {
    if (!parseSize(value, o.width, o.height))
        return "size '" + value + "' is not WxH (width x height in pixels, e.g. 1280x720)";
    // Range comes before evenness, so a size that fails both, such as 15x15, is reported as out of
    // range.
    if (o.width < kMinFrameSide || o.width > kMaxFrameWidth || o.height < kMinFrameSide || o.height > kMaxFrameHeight)
        return "size '" + value + "' is out of range: width " + std::to_string(kMinFrameSide) + " to " +
               std::to_string(kMaxFrameWidth) + ", height " + std::to_string(kMinFrameSide) + " to " +
               std::to_string(kMaxFrameHeight);
    // Asked of every format, also of a sequence of pictures: an --out that comes later on the
    // command line may still change the format, so the setter cannot make exceptions by it.
    if (o.width % 2 != 0 || o.height % 2 != 0)
        return "size '" + value + "' must have an even width and height (the video halves colour)";
    return "";
}

// A whole number from low to high into `field`.
template <typename T, long low, long high>
std::string setNumber(T& field, const std::string& name, const std::string& value) {
    // The bounds are template arguments, so each caller must choose a `high` that fits T; the cast
    // below then loses nothing. A negative number never reaches the comparison, since parseWhole
    // takes no sign. The field changes only when the value is good.
    long number = 0;
    if (!parseWhole(value, number) || number < low || number > high)
        return name + " must be " + range(low, high) + ", not '" + value + "'";
    field = static_cast<T>(number);
    return "";
}

std::string setFps(RecordOptions& o, const std::string& name, const std::string& value) {
    return setNumber<int, 1, kMaxFps>(o.fps, name, value);
}

std::string setTicksPerFrame(RecordOptions& o, const std::string& name, const std::string& value) {
    return setNumber<long, 1, kMaxTicksPerFrame>(o.ticksPerFrame, name, value);
}

std::string setSupersample(RecordOptions& o, const std::string& name, const std::string& value) {
    return setNumber<int, 1, kMaxSupersample>(o.supersample, name, value);
}

std::string setLineWidth(RecordOptions& o, const std::string& name, const std::string& value) {
    return setNumber<int, kMinLineWidth, kMaxLineWidth>(o.lineWidth, name, value);
}

std::string setTick(long& field, const std::string& name, const std::string& value) {
    // No lower bound is tested because parseWhole cannot give a negative number. That keeps -1
    // free in `to` to mean an end not yet known: main works out the tick itself when it finds `to`
    // below 0.
    long number = 0;
    if (!parseWhole(value, number) || number > kMaxTick)
        return name + " must be a tick, " + range(0, kMaxTick) + ", not '" + value + "'";
    field = number;
    return "";
}

std::string setFrom(RecordOptions& o, const std::string& name, const std::string& value) {
    return setTick(o.from, name, value);
}

std::string setTo(RecordOptions& o, const std::string& name, const std::string& value) {
    return setTick(o.to, name, value);
}

// Seconds as a plain decimal number: "10", "2.5", ".5"; no sign, no exponent.
bool parseSeconds(const std::string& text, double& seconds) {
    // Without a point, find gives npos: `whole` is then all of the text and `part` is empty. "2.5"
    // splits into "2" and "5", ".5" into "" and "5". A second point, as in "1.2.3", lands in
    // `part` and fails the digit test there.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string part = point == std::string::npos ? "" : text.substr(point + 1);
    const auto digits = [](const std::string& t) {
        const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
        return t.size() <= 9 && std::all_of(t.begin(), t.end(), isDigit);
    };
    // One side may be empty but not both, so "5." and ".5" pass while "." and "" do not. Testing
    // the digits first also keeps out what strtod alone would take: spaces, signs, exponents,
    // hexadecimal, "inf" and "nan".
    if (whole.size() + part.size() == 0 || !digits(whole) || !digits(part)) return false;
    seconds = std::strtod(text.c_str(), nullptr);
    return true;
}

std::string setDuration(RecordOptions& o, const std::string& name, const std::string& value) {
    // Only the seconds are kept here. The frames they make depend on --fps, which may come later
    // on the command line, so checkTogether counts them.
    double seconds = 0.0;
    if (!parseSeconds(value, seconds) || seconds <= 0.0 || seconds > kMaxDuration)
        return name + " must be seconds above 0 and up to " + std::to_string(static_cast<long>(kMaxDuration)) +
               " (e.g. 10 or 2.5), not '" + value + "'";
    o.duration = seconds;
    return "";
}

// Kept as given; checkTogether turns it into ticksPerFrame and paceFrames once the frame rate is
// final.
std::string setRate(RecordOptions& o, const std::string& name, const std::string& value) {
    return setNumber<long, 1, kMaxRate>(o.rate, name, value);
}

std::string setFit(RecordOptions& o, const std::string& name, const std::string& value) {
    // The word is tried before the number, as parseSeconds would refuse it. The sound's length is
    // not known yet: main reads it from the file and passes it to lengthOfSound.
    if (value == "audio") {
        o.fitSound = true;
        return "";
    }
    double seconds = 0.0;
    if (!parseSeconds(value, seconds) || seconds <= 0.0 || seconds > kMaxDuration)
        return name + " must be seconds above 0 and up to " + std::to_string(static_cast<long>(kMaxDuration)) +
               " (e.g. 30 or 12.5), or audio, not '" + value + "'";
    o.fit = seconds;
    return "";
}

std::string setAudio(RecordOptions& o, const std::string& name, const std::string& value) {
    if (value.empty()) return name + " needs a file name";
    o.audio = value;
    return "";
}

std::string setAudioOffset(RecordOptions& o, const std::string& name, const std::string& value) {
    // parseSeconds takes no sign, so one leading - or + is taken off first and the minus put back
    // at the end: "-2" is parsed as "2" and stored as -2.0. A second sign, as in "--2", is left in
    // the digits and refused. The limit holds for the size of the offset, whichever way it goes.
    const bool negative = !value.empty() && value[0] == '-';
    const std::string digits = !value.empty() && (value[0] == '-' || value[0] == '+') ? value.substr(1) : value;
    double seconds = 0.0;
    if (!parseSeconds(digits, seconds) || seconds > kMaxDuration)
        return name + " must be seconds, up to " + std::to_string(static_cast<long>(kMaxDuration)) +
               " either way (e.g. 1.5 or -2), not '" + value + "'";
    o.audioOffset = negative ? -seconds : seconds;
    return "";
}

std::string setAudioFade(RecordOptions& o, const std::string& name, const std::string& value) {
    double seconds = 0.0;
    // Unlike --duration and --fit, 0 is a good value here: it asks for a cut instead of a fade.
    if (!parseSeconds(value, seconds) || seconds > kMaxDuration)
        return name + " must be seconds, 0 or more (0 cuts), not '" + value + "'";
    o.audioFade = seconds;
    return "";
}

std::string setQuality(RecordOptions& o, const std::string& name, const std::string& value) {
    const struct {
        const char* name;
        Quality quality;
    } kQualities[] = {{"draft", Quality::draft}, {"good", Quality::good}, {"best", Quality::best}};
    // The match is exact, so "Good" or "dra" is refused.
    for (const auto& q : kQualities)
        if (value == q.name) {
            o.quality = q.quality;
            return "";
        }
    return name + " must be draft, good or best, not '" + value + "'";
}

// "K/N": the K-th of N parts, K from 1 to N. That N is at most the
// video's frames is known once its length is (partOf, schedule.h).
std::string setPart(RecordOptions& o, const std::string& name, const std::string& value) {
    // Split at the first slash; a second one, as in "1/2/3", stays in the right half and
    // parseWhole refuses it.
    const std::size_t slash = value.find('/');
    long k = 0, n = 0;
    if (slash == std::string::npos || !parseWhole(value.substr(0, slash), k) || !parseWhole(value.substr(slash + 1), n))
        return name + " must be K/N, the K-th of N parts (e.g. 2/4), not '" + value + "'";
    // N is judged before K because K's range, and the message about it, are made from N: "5/4" is
    // told that K must be from 1 to 4. As N is at least 1, `parts` equal to 0 is left to mean the
    // whole video, which main tests for.
    if (n < 1 || n > kMaxParts)
        return name + " " + value + ": N must be " + range(1, kMaxParts);
    if (k < 1 || k > n) return name + " " + value + ": K must be " + range(1, n);
    o.part = k;
    o.parts = n;
    return "";
}

// Flags: no value. --until-gone asks for the end where the text has gone,
// past the read end that holds without a length option.
std::string setUntilGone(RecordOptions& o, const std::string&, const std::string&) {
    // The tick itself depends on the captions, which are not read yet. The -1 makes main work it
    // out later, and untilGone makes it choose untilGoneTick over readEndOrGoneTick.
    o.to = -1;
    o.untilGone = true;
    return "";
}
// Whether the output can hold alpha is left to checkTogether, since --out may come after this
// flag.
std::string setTransparent(RecordOptions& o, const std::string&, const std::string&) {
    o.transparent = true;
    return "";
}
std::string setOverwrite(RecordOptions& o, const std::string&, const std::string&) {
    o.overwrite = true;
    return "";
}
std::string setLetters(RecordOptions& o, const std::string& name, const std::string& value) {
    if (value != "letters" && value != "bytes") return name + " must be letters or bytes, not '" + value + "'";
    o.bytes = value == "bytes";
    return "";
}
std::string setHelp(RecordOptions& o, const std::string&, const std::string&) {
    o.help = true;
    return "";
}

// ---------------------------------------------------------------- the table

// Where an option shows on the usage line.
enum class InUsage {
    own,    // in brackets of its own: "[-o FILE]"
    group,  // with the rest of its exclusive group, in one pair of brackets at
            // the group's first option: "[--to TICK | --duration SECONDS]"
    none,   // not there
};

// The rows of kOptions fill these members by position, so the order here and the order of the
// table's columns must change together.
struct Option {
    const char* shortName;     // "-o", or "" for none
    const char* longName;      // "--out"
    const char* value;         // "FILE"; nullptr: a flag, which takes none
    const char* meaning;       // for --help; "\n" starts a line of its own
    const char* defaultValue;  // what the setter is given before parsing, shown in --help; nullptr: none
    InUsage usage;
    int exclusive;             // the exclusive groups it is in, a bit each: of the options that share a
                               // group, only one may be given; a group shows on the usage line at its
                               // first option, with every option (of InUsage::group) whose lowest
                               // group it is
    Setter set;
};

// Each group is one bit, so that an option can be in several. parseOne walks bits 0 to kGroups -
// 1: a further group needs the next power of two and a larger kGroups, or its options would not be
// kept apart.
constexpr int kEnd = 1;   // the options that say where the video ends
constexpr int kPace = 2;  // the options that say how fast the crawl goes
constexpr int kGroups = 2;

// The order of the rows is the order of the usage line and of --help, and it decides which option
// of a group opens the group's brackets. --fit has the bits of both groups, so it excludes --to,
// --duration and --until-gone as well as --ticks-per-frame and --rate; being InUsage::own, it
// still shows in brackets of its own.
const Option kOptions[] = {
    /* short  long                 value      meaning                                             default        usage           exclusive     setter */
    {"",   "--captions",        "FILE",    "caption file to show",                             "captions.txt", InUsage::own,   0,            setCaptions},
    {"-o", "--out",             "FILE",    "what to write: NAME.mp4, .mov, .mkv or .webm,\n"
                                           "or DIR/NAME%06d.png: a folder of PNGs",            "crawl.mp4",    InUsage::own,   0,            setOut},
    {"-s", "--size",            "WxH",     "frame size in pixels, even, 16x16 to 7680x4320",   "1280x720",     InUsage::own,   0,            setSize},
    {"-r", "--fps",             "N",       "video frames a second, 1 to 240",                  "60",           InUsage::own,   0,            setFps},
    {"",   "--ticks-per-frame", "N",       "crawl ticks between two frames, 1 to 1000000",     "12",           InUsage::group, kPace,        setTicksPerFrame},
    {"",   "--rate",            "TICKS",   "crawl ticks a second, the same pace given per\n"
                                           "second: 720 is 12 a frame at 60 fps",              nullptr,        InUsage::group, kPace,        setRate},
    {"",   "--from",            "TICK",    "tick of the first frame",                          "0",            InUsage::own,   0,            setFrom},
    {"",   "--to",              "TICK",    "last tick a frame may show",                       nullptr,        InUsage::group, kEnd,         setTo},
    {"",   "--duration",        "SECONDS", "that many seconds of video from --from, e.g. 2.5", nullptr,        InUsage::group, kEnd,         setDuration},
    {"",   "--until-gone",      nullptr,   "stop once every row is out of view; with no\n"
                                           "length (nor --audio) the video ends where the\n"
                                           "text is read, at its read end",                    nullptr,        InUsage::group, kEnd,         setUntilGone},
    {"",   "--fit",             "SECONDS", "SECONDS of video (or the sound's, with audio),\n"
                                           "the pace chosen so that the text is read by the\n"
                                           "last frame",                                       nullptr,        InUsage::own,   kEnd | kPace, setFit},
    {"",   "--audio",           "FILE",    "a sound file to put in the video from frame 0\n"
                                           "(WAV, FLAC, MP3, Ogg, M4A...); without a length,\n"
                                           "the video lasts as long as the sound",             nullptr,        InUsage::own,   0,            setAudio},
    {"",   "--audio-offset",    "SECONDS", "start the sound that much later (earlier: -)",      "0",            InUsage::own,   0,            setAudioOffset},
    {"",   "--audio-fade",      "SECONDS", "fade a sound that goes on past the video's end\n"
                                           "out over its last SECONDS; 0 cuts it",             "1",            InUsage::own,   0,            setAudioFade},
    {"",   "--supersample",     "N",       "draw N times as large with strokes N times as\n"
                                           "wide and average down: smooth letters, 1 to 4",    "1",            InUsage::own,   0,            setSupersample},
    {"",   "--line-width",      "PX",      "strokes PX pixels wide, 1 to 32 [the size's own:\n"
                                           "3 at 1280x720, in proportion to the size]",        nullptr,        InUsage::own,   0,            setLineWidth},
    {"",   "--quality",         "QUALITY", "draft, good or best: the encoding faster with\n"
                                           "larger files to slower with smaller ones (best:\n"
                                           "the settings of 1.0)",                             "good",         InUsage::own,   0,            setQuality},
    {"",   "--part",            "K/N",     "write only the K-th of N equal frame ranges of\n"
                                           "this video (a video part starts at time 0 and\n"
                                           "holds no sound): run all N, then join them",       nullptr,        InUsage::own,   0,            setPart},
    {"",   "--transparent",     nullptr,   "background of alpha 0, letters of alpha c\n"
                                           "(.webm, .mov, .mkv or .png only)",                 nullptr,        InUsage::own,   0,            setTransparent},
    {"",   "--letters",         "HOW",     "letters: the text read as UTF-8, in the crawl's\n"
                                           "letters; bytes: byte by byte, as the desktop\n"
                                           "program draws it",                                 "letters",      InUsage::own,   0,            setLetters},
    {"-y", "--overwrite",       nullptr,   "replace OUT if it is a file (or a folder of\n"
                                           "such a sequence); otherwise refuse",               nullptr,        InUsage::own,   0,            setOverwrite},
    {"-h", "--help",            nullptr,   "print this and exit",                              nullptr,        InUsage::none,  0,            setHelp},
};

// The lowest group of a set of groups: where its options show on the usage line.
int lowestGroup(int groups) { return groups & -groups; }

const Option* findOption(const std::string& name) {
    // Names must match whole; no abbreviation is taken. The test for an empty short name keeps an
    // empty argument from matching the first option that has none.
    for (const Option& option : kOptions)
        if (name == option.longName || (*option.shortName != '\0' && name == option.shortName)) return &option;
    return nullptr;
}

// The first option shown in the usage line's group `group`.
const Option* findGroup(int group) {
    // Returns a pointer into the table, which synopsisLine compares with the address of the row it
    // is at.
    for (const Option& option : kOptions)
        if (option.usage == InUsage::group && lowestGroup(option.exclusive) == group) return &option;
    return nullptr;
}

// The options in effect before any is given: every default of the table.
RecordOptions defaults() {
    // The setters are called directly, not through parseOne, so a default counts as given neither
    // for the exclusive groups nor for lengthGiven: --rate is accepted although --ticks-per-frame
    // has a default. What the setters return is dropped here, so each default in the table must be
    // a value its own setter accepts.
    RecordOptions o;
    for (const Option& option : kOptions)
        if (option.defaultValue != nullptr) option.set(o, option.longName, option.defaultValue);
    return o;
}

// One argument (and its value, when it takes one) from args[i]; i moves
// past what it takes. Returns what is wrong, or "".
std::string parseOne(const std::vector<std::string>& args, std::size_t& i, RecordOptions& o,
                     std::vector<std::string>& exclusiveGiven) {
    std::string name = args[i];
    std::string value;
    bool hasValue = false;
    // Only a long name is split, at its first equals sign: "--out=a=b.mp4" gives the value
    // "a=b.mp4", while "-o=x" is looked up whole and is unknown. "--out=" counts as having a
    // value, an empty one, so the setter refuses it and the next argument is not taken in its
    // place.
    const std::size_t equals = name.find('=');
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
        hasValue = true;
    }
    const Option* option = findOption(name);
    if (option == nullptr) return "unknown option '" + args[i] + "' (see --help)";
    if (option->value == nullptr && hasValue) return name + " takes no value";
    // The next argument is the value whatever it looks like, which is what lets "--audio-offset
    // -2" work. Moving i here makes the caller's loop go on after the value.
    if (option->value != nullptr && !hasValue) {
        if (i + 1 >= args.size()) return name + " needs a value";
        value = args[++i];
    }
    // An option is checked against every group it has a bit in. After "--rate 720", --fit finds
    // the first group free and enters itself, then finds "--rate" in the second, and the two are
    // refused together.
    for (int group = 0; group < kGroups; ++group) {
        if ((option->exclusive & (1 << group)) == 0) continue;
        std::string& given = exclusiveGiven[static_cast<std::size_t>(group)];
        // The same option given twice is no conflict: its setter runs again, so "--to 100 --to
        // 200" ends at 200.
        if (!given.empty() && given != option->longName)
            return given + " and " + option->longName + " cannot both be given";
        given = option->longName;
    }
    // True for --fit and --until-gone as well as --to and --duration, since all four have the kEnd
    // bit.
    if (option->exclusive & kEnd) o.lengthGiven = true;
    return option->set(o, name, value);
}

// What the options say together, once all are read: "" when they agree.
std::string checkTogether(RecordOptions& o) {
    // The pace is settled before the duration below, which uses it. It waits until here because
    // --fps may follow --rate on the command line.
    if (o.rate > 0) {
        if (o.rate > kMaxTicksPerFrame * o.fps)
            return "--rate " + std::to_string(o.rate) + " is more than " + std::to_string(kMaxTicksPerFrame) +
                   " ticks a frame at " + std::to_string(o.fps) + " fps";
        // The pace is kept as a fraction in lowest terms, so no rounding builds up from frame to
        // frame. 720 ticks a second at 60 fps: the divisor is 60, so 12 ticks every 1 frame. 1000
        // at 60 fps: the divisor is 20, so 50 ticks every 3 frames.
        const long common = std::gcd(o.rate, static_cast<long>(o.fps));
        o.ticksPerFrame = o.rate / common;
        o.paceFrames = o.fps / common;
    }
    if (o.duration > 0.0) {
        // Rounded to the nearest frame: 2.5 seconds at 60 fps are 150 frames, 0.01 seconds (0.6 of
        // a frame) make 1, and 0.005 (0.3) make 0 and are refused.
        const long frames = std::lround(o.duration * o.fps);
        if (frames < 1)
            return "--duration " + shortNumber(o.duration) + " is less than one frame at " + std::to_string(o.fps) +
                   " fps";
        o.frames = frames;
        // The first frame shows `from` itself, so the last is frames - 1 steps on: 150 frames at
        // 12 ticks end at from + 1788. Multiplying before dividing keeps the fraction until the
        // end: at 50 ticks every 3 frames it is 7450 / 3, so from + 2483.
        o.to = o.from + (frames - 1) * o.ticksPerFrame / o.paceFrames;
    }
    if (o.fit > 0.0) {
        // Only the number of frames can be known here. The pace depends on the text, so main has
        // fitToReadEnd choose it after the captions are read. At 60 fps, 0.03 seconds round to 2
        // frames and pass; 0.02 round to 1 and do not.
        o.frames = std::lround(o.fit * o.fps);
        if (o.frames < 2)
            return "--fit " + shortNumber(o.fit) + " is less than two frames at " + std::to_string(o.fps) + " fps";
    }
    // Tested here and not in setAudio because --out may come after --audio. The sound file itself
    // is not opened yet; main does that with checkSoundFile.
    if (o.audio.empty()) {
        if (o.fitSound) return "--fit audio needs a sound: give --audio FILE";
    } else if (!formatHoldsSound(o.format)) {
        return "--audio: " + o.out + " is a sequence of pictures, which holds no sound; write .mp4, .mov, .mkv or .webm";
    }
    // A negative `to` is an end still to be worked out, so there is nothing to compare yet. Equal
    // ticks are allowed.
    if (o.to >= 0 && o.from > o.to)
        return "--from " + std::to_string(o.from) + " is after --to " + std::to_string(o.to);
    if (o.transparent && !formatHasAlpha(o.format))
        return "--transparent: " + o.out + " cannot hold an alpha channel; write .webm, .mov, .mkv or DIR/NAME%06d.png";
    return "";
}

// An option as the usage line names it: its short name, or else its long
// one, and its value.
std::string usageName(const Option& option) {
    // The short name is preferred to keep the usage line compact; optionLines shows both.
    std::string name = *option.shortName != '\0' ? option.shortName : option.longName;
    if (option.value != nullptr) name += std::string(" ") + option.value;
    return name;
}

// The usage line: each option as its `usage` says, wrapped at 79 columns.
std::string synopsisLine() {
    std::string usage = "usage: tolvaren-record";
    // `column` is the width of the line being filled. The start of the text is 22 characters long,
    // the same as the indent of a wrapped line, so the options line up under each other.
    std::size_t column = usage.size();
    for (const Option& option : kOptions) {
        if (option.usage == InUsage::none) continue;
        std::string item = " [" + usageName(option);
        if (option.usage == InUsage::group) {
            // A group is written once, when the loop reaches its first option; its later members
            // are skipped. The pace group becomes "[--ticks-per-frame N | --rate TICKS]". The test
            // of `usage` in the inner loop keeps --fit out of the kEnd brackets, although kEnd is
            // its lowest group.
            const int group = lowestGroup(option.exclusive);
            if (&option != findGroup(group)) continue;  // shown with its group's first
            for (const Option& other : kOptions)
                if (&other != &option && lowestGroup(other.exclusive) == group && other.usage == InUsage::group)
                    item += " | " + usageName(other);
        }
        item += "]";
        // An item moves to the next line whole, never split. After "[-r N]" the column is 66, and
        // the pace group's 37 characters would make 103, so it opens the second line and leaves
        // the column at 59.
        if (column + item.size() > 79) {
            usage += "\n                      ";
            column = 22;
        }
        usage += item;
        column += item.size();
    }
    return usage + "\n";
}

// One option's lines of --help: its names, then its meaning and default.
std::string optionLines(const Option& option) {
    // Four spaces stand in for "-o, " where there is no short name, so the long names start in the
    // same column.
    std::string names = *option.shortName != '\0' ? std::string(option.shortName) + ", " : "    ";
    names += option.longName;
    if (option.value != nullptr) names += std::string(" ") + option.value;
    std::string meaning = option.meaning;
    // Added before the text is split into lines, so the default ends up on the last line of a
    // longer meaning.
    if (option.defaultValue != nullptr) meaning += std::string(" [") + option.defaultValue + "]";
    std::string lines;
    std::size_t start = 0;
    for (bool first = true; start <= meaning.size(); first = false) {
        // The last piece has no line end after it: find gives npos, the minimum makes that the end
        // of the text, and `start` then goes one past the size, which ends the loop.
        const std::size_t end = std::min(meaning.find('\n', start), meaning.size());
        const std::string head = first ? "  " + names : "";
        // The meaning starts at column 27: "  -o, --out FILE" is 16 wide and gets 11 spaces. Names
        // of 27 or more, such as --audio-offset with its value at 28, get a single space and push
        // their first line out. Later lines have an empty head, so the full 27.
        const std::string gap(head.size() < 27 ? 27 - head.size() : 1, ' ');
        lines += head + gap + meaning.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return lines;
}

}  // namespace

bool parseSize(const std::string& text, int& width, int& height) {
    // Only a small x separates the sides. In "1x2x3" the second x stays in the right half, which
    // parseWhole refuses. Both sides are parsed before either result is written, so a refusal
    // leaves `width` and `height` alone. Range and evenness are for the caller to check.
    const std::size_t x = text.find('x');
    long w = 0, h = 0;
    if (x == std::string::npos || !parseWhole(text.substr(0, x), w) || !parseWhole(text.substr(x + 1), h))
        return false;
    // Twelve digits at most: anything past an int is out of range anyway.
    width = static_cast<int>(std::min(w, 1L << 30));
    height = static_cast<int>(std::min(h, 1L << 30));
    return true;
}

// `args` comes without the program's name. The defaults go in first, then the arguments in order
// over them, and the first error stops the reading. With an error set, the options may be half
// filled and are not to be used.
ParsedOptions parseRecordOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    parsed.options = defaults();
    std::vector<std::string> exclusiveGiven(kGroups);  // the one given of each group, by its long name
    for (std::size_t i = 0; i < args.size() && parsed.error.empty(); ++i)
        parsed.error = parseOne(args, i, parsed.options, exclusiveGiven);
    // With --help the options need not agree, so the usage is still shown for a contradictory
    // command line. An argument that is wrong by itself is reported even then: the loop reads on
    // past --help, and main looks at the error first.
    if (parsed.error.empty() && !parsed.options.help) parsed.error = checkTogether(parsed.options);
    return parsed;
}

std::string recordUsage() {
    std::string usage = synopsisLine() +
                        "\n"
                        "Renders the crawl of a caption file to a video, frame by frame with the\n"
                        "program's own clock and drawing: frame k shows the crawl after\n"
                        "FROM + k * N ticks. Needs a display for GL ($DISPLAY; Xvfb will do).\n"
                        "\n";
    // Every row of the table appears here, also --help, which the usage line leaves out.
    for (const Option& option : kOptions) usage += optionLines(option);
    usage += "\n"
             "Exit status: 0 done, 1 failure while recording, 2 bad input.\n"
             "\n"
             "An interrupted run (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ) ends by\n"
             "that signal and leaves nothing behind, but an output already in place. A\n"
             "signal ignored when the run starts (nohup) stays ignored. After SIGKILL,\n"
             "which no program can catch, the output's name holds the complete output or\n"
             "what it held before; beside it may stay a hidden .NAME.tolvaren-record-XXXXXX\n"
             "(the folder of a sequence, or a video where the file system has no O_TMPFILE\n"
             "or that -y was putting in place), which the next run in that folder removes.\n";
    return usage;
}
