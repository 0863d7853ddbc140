// The crawl's letters drawn for real: frames of letter tables beside those
// of the byte table and of their twins, and the recorder and the snapshot
// tool run on texts beyond ASCII.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>


#include "captions/captions.h"
#include "captions/letters.h"
#include "crawl/capture.h"
#include "crawl/clock.h"
#include "crawl/letter_font.h"
#include "crawl/stroke_width.h"
#include "decoded_video.h"
#include "process.h"
#include "program.h"
#include "recorder_run.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr long kTick = 1500;  // row 0 near the bottom, large
const Strokes kStrokes{static_cast<float>(frameStrokeWidth(kWidth, kHeight)), 1};

std::unique_ptr<LetterTable> lettersOf(const std::string& bytes) {
    auto table = std::make_unique<LetterTable>();
    LetterReader reader;
    beginLetters(reader, *table);
    feedLetters(reader, *table, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    endLetters(reader, *table);
    return table;
}

std::unique_ptr<CaptionTable> bytesOf(const std::string& bytes) {
    auto table = std::make_unique<CaptionTable>();
    CaptionReader reader;
    beginCaptions(reader, *table);
    feedCaptions(reader, *table, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    endCaptions(reader, *table);
    return table;
}

RgbFrame letterFrame(const std::string& text, long tick = kTick) {
    return captureCrawlFrame(*lettersOf(text), crawlStateAfter(static_cast<std::uint64_t>(tick)), kWidth, kHeight,
                             kStrokes);
}

RgbFrame byteFrame(const std::string& text, long tick = kTick) {
    return captureCrawlFrame(*bytesOf(text), crawlStateAfter(static_cast<std::uint64_t>(tick)), kWidth, kHeight,
                             kStrokes);
}

bool litAt(const RgbFrame& f, std::size_t pixel) { return f.rgb[3 * pixel] != 0 || f.rgb[3 * pixel + 1] != 0; }

long litCount(const RgbFrame& f) {
    long n = 0;
    for (std::size_t p = 0; p < f.rgb.size() / 3; ++p) n += litAt(f, p);
    return n;
}

// Pixels lit in `more` and not in `less`, and the other way round.
struct Difference {
    long added = 0, lost = 0;
};
Difference difference(const RgbFrame& less, const RgbFrame& more) {
    Difference d;
    for (std::size_t p = 0; p < less.rgb.size() / 3; ++p) {
        d.added += litAt(more, p) && !litAt(less, p);
        d.lost += litAt(less, p) && !litAt(more, p);
    }
    return d;
}

class LetterFrames : public testing::Test {
protected:
    static void SetUpTestSuite() { openCrawlWindow("letters_frame_test", 64, 64); }
};

// ------------------------------------------------------------ the bytes' pictures

struct SameCase {
    const char* name;
    std::string text;
};
void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class DrawnAsTheBytes : public LetterFrames, public testing::WithParamInterface<SameCase> {};

// ASCII, and bytes that are no UTF-8 letter, draw the byte table's frames
// exactly: every byte in its place, drawn as the desktop draws it.
TEST_P(DrawnAsTheBytes, PixelForPixel) {
    const SameCase& c = GetParam();
    for (const long tick : {kTick, 6000L}) {
        const RgbFrame expected = byteFrame(c.text, tick);
        ASSERT_GT(litCount(expected), 0) << "tick " << tick;
        EXPECT_TRUE(letterFrame(c.text, tick).rgb == expected.rgb) << "tick " << tick;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, DrawnAsTheBytes, testing::Values(
    SameCase{"Ascii", "Far off, the tower bells rang nine.\r\nHHHH\n\n~{|}` 0123456789 !?"},
    SameCase{"AsciiLongLines", std::string(150, 'W') + "\n" + std::string(90, 'i')},
    SameCase{"Latin1File", "Caf\xe9 cr\xe8me, se\xf1or M\xfcller\n\xbf\xa1Ol\xe9!"},
    SameCase{"BrokenSequences", "a\xc3(b \xe2\x82 \xed\xa0\x80 \xf4\x90\x80\x80 \xc0\xaf \x80\xbf end"}),
    [](const testing::TestParamInfo<SameCase>& info) { return info.param.name; });

TEST_F(LetterFrames, TheSampleDrawsAsTheProgramDrawsIt) {
    const std::string sample = readFile(support::sampleCaptions());
    ASSERT_FALSE(sample.empty());
    const auto letters = lettersOf(sample);
    const auto bytes = bytesOf(sample);
    for (const long tick : {3000L, 20000L}) {
        const CrawlState state = crawlStateAfter(static_cast<std::uint64_t>(tick));
        const RgbFrame expected = captureCrawlFrame(*bytes, state, kWidth, kHeight, kStrokes, CaptureRows::mayLight);
        ASSERT_GT(litCount(expected), 0);
        EXPECT_TRUE(captureCrawlFrame(*letters, state, kWidth, kHeight, kStrokes, CaptureRows::mayLight).rgb ==
                    expected.rgb) << "tick " << tick;
    }
}

// ------------------------------------------------------------ one letter, one place

struct TwinCase {
    const char* name;
    std::string text, twin;
};
void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.name; }

class AlikeFrames : public LetterFrames, public testing::WithParamInterface<TwinCase> {};

// Two spellings of the same letters draw the same frame, and one the crawl
// has no glyph for takes one place as a space does (and is not left out).
TEST_P(AlikeFrames, AreTheSame) {
    const TwinCase& c = GetParam();
    const RgbFrame frame = letterFrame(c.text);
    ASSERT_GT(litCount(frame), 0);
    EXPECT_TRUE(frame.rgb == letterFrame(c.twin).rgb);
}

INSTANTIATE_TEST_SUITE_P(Texts, AlikeFrames, testing::Values(
    TwinCase{"ComposedAndDecomposed", "Caf\xc3\xa9 Ma\xc3\xb1" "ana", "Cafe\xcc\x81 Man\xcc\x83" "ana"},
    TwinCase{"MarksInEitherOrder", "Vi\xe1\xbb\x87t", "Vie\xcc\x82\xcc\xa3t"},
    TwinCase{"GreekDecomposed", "A \xce\xac\xce\xb3\xce\xb9\xce\xbf\xcf\x82", "A \xce\xb1\xcc\x81\xce\xb3\xce\xb9\xce\xbf\xcf\x82"},
    TwinCase{"CjkTakesAPlace", "AB\xe6\xbc\xa2", "AB "},
    TwinCase{"EmojiTakesAPlace", "AB\xf0\x9f\x99\x82", "AB "}),
    [](const testing::TestParamInfo<TwinCase>& info) { return info.param.name; });

TEST_F(LetterFrames, ALetterWithoutAGlyphStillCountsInTheRowsCentring) {
    EXPECT_FALSE(letterFrame("AB\xe6\xbc\xa2").rgb == letterFrame("AB").rgb);
}

// Marks add strokes to their letters and take nothing away: every lit pixel
// of the unaccented twin is lit in the accented frame too.
class AccentedFrames : public LetterFrames, public testing::WithParamInterface<TwinCase> {};

TEST_P(AccentedFrames, HoldTheirTwinAndMore) {
    const TwinCase& c = GetParam();
    const RgbFrame twin = letterFrame(c.twin);
    const RgbFrame accented = letterFrame(c.text);
    ASSERT_GT(litCount(twin), 0);
    const Difference d = difference(twin, accented);
    EXPECT_EQ(d.lost, 0) << "pixels of the twin not lit with the marks";
    EXPECT_GT(d.added, 0) << "the marks lit nothing";
}

INSTANTIATE_TEST_SUITE_P(Texts, AccentedFrames, testing::Values(
    TwinCase{"Spanish", "Ma\xc3\xb1" "ana \xc3\xbc" "ber caf\xc3\xa9", "Manana uber cafe"},
    TwinCase{"Capitals", "\xc3\x89\xc3\x80\xc3\x96\xc3\x85", "EAOA"},
    TwinCase{"Romanian", "\xc8\x99i \xc8\x9b" "ar\xc4\x83", "si tara"},
    TwinCase{"Czech", "\xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd", "zlutoucky"}),
    [](const testing::TestParamInfo<TwinCase>& info) { return info.param.name; });

// Each letter of the sentence lights its own place: drawn one more letter
// at a time (the rest of the row spaces, so that nothing moves), each
// letter but a space adds lit pixels.
struct SentenceCase {
    const char* name;
    std::string text;
};
void PrintTo(const SentenceCase& c, std::ostream* os) { *os << c.name; }

class EveryLetterLights : public LetterFrames, public testing::WithParamInterface<SentenceCase> {};

TEST_P(EveryLetterLights, InItsPlace) {
    const auto table = lettersOf(GetParam().text);
    const std::vector<std::int32_t> letters(table->lines[0], table->lines[0] + rowLength(table->lines[0]));
    EXPECT_TRUE(lettersNotIn(*table, letterCovered).empty()) << letterList(lettersNotIn(*table, letterCovered));
    std::vector<std::int32_t> shown(letters.size(), ' ');
    const CrawlState state = crawlStateAfter(kTick);
    auto frameOf = [&](const std::vector<std::int32_t>& row) {
        LetterTable t{};
        std::copy(row.begin(), row.end(), t.lines[0]);
        t.lineCount = 1;
        return captureCrawlFrame(t, state, kWidth, kHeight, kStrokes);
    };
    RgbFrame before = frameOf(shown);
    for (std::size_t k = 0; k < letters.size(); ++k) {
        shown[k] = letters[k];
        if (letters[k] == ' ') continue;
        const RgbFrame after = frameOf(shown);
        EXPECT_GT(difference(before, after).added, 0) << "letter " << k << " " << utf8Of(letters[k]);
        before = after;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, EveryLetterLights, testing::Values(
    SentenceCase{"Greek", "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1 \xcf\x86\xce\xaf\xce\xbb\xce\xbf\xce\xb9, "
                          "\xce\xb8\xce\xac\xce\xbb\xce\xb1\xcf\x83\xcf\x83\xce\xb1 \xce\xa8\xce\xa9\xce\x9e"},
    // Short enough for the capitals' row to stay inside the frame.
    SentenceCase{"Russian", "\xd0\xa1\xd1\x8a\xd0\xb5\xd1\x88\xd1\x8c \xd0\xb5\xd1\x89\xd1\x91 "
                            "\xd0\xa9\xd0\xab\xd0\x99 \xd0\xad\xd0\xae\xd0\xaf"},
    SentenceCase{"UkrainianAndSerbian", "\xd0\x87\xd0\xb6\xd0\xb0\xd0\xba \xd2\x91\xd1\x96 \xd1\x94 "
                                        "\xd0\x8b\xd1\x9f\xd1\x99\xd1\x9a\xd1\x92\xd1\x93\xd1\x9c"},
    SentenceCase{"Punctuation", "\xe2\x80\x98" "a\xe2\x80\x99 \xe2\x80\x9c" "b\xe2\x80\x9d \xc2\xab" "c\xc2\xbb "
                                "\xe2\x80\x93 \xe2\x80\x94 \xe2\x80\xa6 \xc2\xa1\xc2\xbf \xe2\x82\xac"}),
    [](const testing::TestParamInfo<SentenceCase>& info) { return info.param.name; });

// Curly quotes and dashes are their own glyphs, not their ASCII twins' and
// not a gap: the frames differ, and the typographic one lights as much.
TEST_F(LetterFrames, TypographicPunctuationIsDrawnLikeItsTwinButItsOwn) {
    const RgbFrame curly = letterFrame("don\xe2\x80\x99t \xe2\x80\x9cstop\xe2\x80\x9d \xe2\x80\x94 go\xe2\x80\xa6");
    const RgbFrame plain = letterFrame("don't \"stop\" - go...");
    EXPECT_FALSE(curly.rgb == plain.rgb);
    EXPECT_GT(litCount(curly), litCount(plain) * 9 / 10);
}

// ------------------------------------------------------------ the tools

const std::string kSpanish = "Calle Ma\xc3\xb1" "ana, \xc3\xbc" "ber-fans \xe2\x80\x94 caf\xc3\xa9";
const std::string kUncovered = "\xe6\xbc\xa2\xe5\xad\x97 x \xf0\x9f\x99\x82 \xe6\xbc\xa2\nok";
const std::string kNamed = "not in the crawl's letters: \xe6\xbc\xa2 \xe5\xad\x97 \xf0\x9f\x99\x82\n";

// One frame of the recorder at kTick, as a PNG.
RgbFrame recordedFrame(const ScratchDir& scratch, const std::vector<std::string>& more, std::string* err = nullptr) {
    std::vector<std::string> args = {"--out", "f/f-%04d.png", "-y", "--size", std::to_string(kWidth) + "x" +
                                     std::to_string(kHeight), "--from", std::to_string(kTick), "--to", std::to_string(kTick)};
    args.insert(args.end(), more.begin(), more.end());
    const support::Outcome r = recording::record(scratch.path(), args);
    if (r.status != 0) throw std::runtime_error("the recorder failed: " + r.err);
    if (err != nullptr) *err = r.err;
    return readPng(scratch.path() / "f" / "f-0000.png");
}

// --letters bytes gives the desktop's pictures of a text beyond ASCII, byte
// for byte; the default gives the letters' own.
TEST_F(LetterFrames, RecorderDrawsLettersOrWithBytesTheProgramsPictures) {
    ScratchDir scratch;
    scratch.write("captions.txt", kSpanish);
    const RgbFrame bytes = recordedFrame(scratch, {"--letters", "bytes"});
    EXPECT_TRUE(bytes.rgb == byteFrame(kSpanish).rgb);
    const RgbFrame letters = recordedFrame(scratch, {});
    EXPECT_TRUE(letters.rgb == letterFrame(kSpanish).rgb);
    EXPECT_FALSE(letters.rgb == bytes.rgb);
}

TEST_F(LetterFrames, RecorderNamesTheLettersItCannotDrawOnce) {
    ScratchDir scratch;
    scratch.write("captions.txt", kUncovered);
    std::string err;
    recordedFrame(scratch, {}, &err);
    EXPECT_NE(err.find("tolvaren-record: " + kNamed), std::string::npos) << err;
    recordedFrame(scratch, {"--letters", "bytes"}, &err);
    EXPECT_EQ(err.find("not in the crawl's letters"), std::string::npos) << err;
}

#ifdef TOLVAREN_SNAPSHOT
TEST_F(LetterFrames, SnapshotToolDrawsAndNamesLettersAsTheRecorderDoes) {
    ScratchDir scratch;
    scratch.write("captions.txt", kUncovered + "\n" + kSpanish);
    for (const char* how : {"letters", "bytes"}) {
        support::Launch launch;
        launch.program = TOLVAREN_SNAPSHOT;
        launch.env = support::glChildEnv();
        launch.args = {"--captions", (scratch.path() / "captions.txt").string(), "--size",
                       std::to_string(kWidth) + "x" + std::to_string(kHeight), "--ticks", std::to_string(kTick),
                       "--out", (scratch.path() / how).string(), "--letters", how};
        const support::Outcome r = support::runToEnd(launch, 60s);
        ASSERT_EQ(r.status, 0) << r.err;
        const bool letters = std::string(how) == "letters";
        EXPECT_EQ(r.err, letters ? "snapshot: " + kNamed : "");
        const RgbFrame recorded = recordedFrame(scratch, {"--letters", how});
        EXPECT_TRUE(readPng(scratch.path() / how / ("tick-" + std::to_string(kTick) + ".png")).rgb == recorded.rgb) << how;
    }
}
#endif

}  // namespace
