// The crawl's own glyphs, as the build makes them from the Hershey fonts
// and src/crawl/letters/letters.txt, checked against the toolkit's Roman
// font they are drawn beside. Plain data: no window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crawl/glyphs.h"
#include "crawl/letter_font.h"
#include "crawl/letter_table.h"
#include "crawl/scene.h"
#include "freeglut/fg_internal.h"

namespace {

struct CodeRange {
    std::int32_t first, last;
    const char* what;
};

// Every letter the crawl draws beyond ASCII.
const CodeRange kCoverage[] = {
    {0x00A0, 0x00FF, "Latin-1 Supplement"},
    {0x0100, 0x017F, "Latin Extended-A"},
    {0x0218, 0x021B, "S and T with comma below"},
    {0x0386, 0x0386, "Greek capital alpha with tonos"},
    {0x0388, 0x038A, "Greek capitals with tonos"},
    {0x038C, 0x038C, "Greek capital omicron with tonos"},
    {0x038E, 0x03A1, "Greek"},
    {0x03A3, 0x03CE, "Greek"},
    {0x0400, 0x045F, "Cyrillic"},
    {0x0490, 0x0491, "Ukrainian ghe with upturn"},
    {0x2013, 0x2014, "dashes"},
    {0x2018, 0x2019, "single quotes"},
    {0x201C, 0x201D, "double quotes"},
    {0x2026, 0x2026, "ellipsis"},
    {0x20AC, 0x20AC, "euro sign"},
};

bool inCoverage(std::int32_t code) {
    for (const CodeRange& range : kCoverage)
        if (code >= range.first && code <= range.last) return true;
    return false;
}

const double kUnit = 100.0 / 21.0;  // the Hershey grid in font units

std::string name(std::int32_t code) {
    std::ostringstream out;
    out << "U+" << std::hex << std::uppercase << code;
    return out.str();
}

// The toolkit's own glyph of an ASCII code, as a LetterShape.
LetterShape romanShape(int code) {
    LetterShape shape;
    const SFG_StrokeChar& glyph = *fgStrokeRoman.Characters[code];
    for (int i = 0; i < glyph.Number; ++i) {
        std::vector<LetterVertex> strip;
        for (int j = 0; j < glyph.Strips[i].Number; ++j)
            strip.push_back({glyph.Strips[i].Vertices[j].X, glyph.Strips[i].Vertices[j].Y});
        shape.strips.push_back(strip);
    }
    shape.advance = glyph.Right;
    return shape;
}

// A drawing's strokes, wherever it starts: strips as point lists moved so
// that the leftmost point is at x 0, each read in its lesser direction,
// sorted.
std::string drawing(const LetterShape& shape) {
    double left = 1e9;
    for (const auto& strip : shape.strips)
        for (const LetterVertex& p : strip) left = std::min(left, static_cast<double>(p.x));
    std::vector<std::string> strips;
    for (const auto& strip : shape.strips) {
        std::vector<std::pair<long, long>> points;
        for (const LetterVertex& p : strip)
            points.emplace_back(std::lround((p.x - left) * 100.0), std::lround(p.y * 100.0));
        std::vector<std::pair<long, long>> back(points.rbegin(), points.rend());
        std::ostringstream out;
        for (const auto& p : std::min(points, back)) out << p.first << ',' << p.second << ' ';
        strips.push_back(out.str());
    }
    std::sort(strips.begin(), strips.end());
    std::string all;
    for (const std::string& s : strips) all += s + "| ";
    return all;
}

struct Segment {
    LetterVertex a, b;
};

double pointSegment(const LetterVertex& p, const Segment& s) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double length = dx * dx + dy * dy;
    double t = length == 0.0 ? 0.0 : ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

double cross(const LetterVertex& o, const LetterVertex& a, const LetterVertex& b) {
    return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
           (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

double segmentDistance(const Segment& s, const Segment& t) {
    const double d1 = cross(s.a, s.b, t.a), d2 = cross(s.a, s.b, t.b);
    const double d3 = cross(t.a, t.b, s.a), d4 = cross(t.a, t.b, s.b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0.0;
    return std::min({pointSegment(s.a, t), pointSegment(s.b, t), pointSegment(t.a, s), pointSegment(t.b, s)});
}

std::vector<Segment> segments(const std::vector<std::vector<LetterVertex>>& strips) {
    std::vector<Segment> out;
    for (const auto& strip : strips)
        for (std::size_t i = 1; i < strip.size(); ++i) out.push_back({strip[i - 1], strip[i]});
    return out;
}

double distance(const std::vector<Segment>& a, const std::vector<Segment>& b) {
    double best = 1e9;
    for (const Segment& s : a)
        for (const Segment& t : b) best = std::min(best, segmentDistance(s, t));
    return best;
}

TEST(LetterFont, HasEveryLetterOfItsCoverageAndNoOther) {
    for (const CodeRange& range : kCoverage)
        for (std::int32_t code = range.first; code <= range.last; ++code) {
            EXPECT_TRUE(letterCovered(code)) << name(code) << " (" << range.what << ")";
            EXPECT_NE(letterShape(code), nullptr) << name(code) << " (" << range.what << ")";
        }
    for (std::int32_t code : letterCodes()) EXPECT_TRUE(inCoverage(code)) << name(code) << " is in no range";
    EXPECT_TRUE(std::is_sorted(letterCodes().begin(), letterCodes().end()));
}

// ASCII and stray bytes are the toolkit's, whatever the table holds.
TEST(LetterFont, LeavesAsciiAndBytesToTheToolkit) {
    for (std::int32_t code = -128; code < 128; ++code) {
        EXPECT_EQ(letterShape(code), nullptr) << code;
        EXPECT_TRUE(letterCovered(code)) << code;
        EXPECT_EQ(letterDrawsStrokes(code), code >= 0 && byteDrawsStrokes(static_cast<unsigned char>(code))) << code;
    }
    for (std::size_t i = 0; i < kLetterTable.entryCount; ++i) EXPECT_GE(kLetterTable.entries[i].code, 128);
}

TEST(LetterFont, TellsWhatItCoversAndWhatDraws) {
    struct Case {
        std::int32_t code;
        bool covered, draws;
    };
    const Case cases[] = {
        {'A', true, true},     {' ', true, false},    {-23, true, false},    {0x00E9, true, true},
        {0x00A0, true, false}, {0x00AD, true, false}, {0x0416, true, true},  {0x03A9, true, true},
        {0x2019, true, true},  {0x0387, false, false}, {0x0500, false, false}, {0x6F22, false, false},
        {0x1F642, false, false}, {0x110000, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(letterCovered(c.code), c.covered) << name(c.code);
        EXPECT_EQ(letterDrawsStrokes(c.code), c.draws) << name(c.code);
    }
}

// The Hershey Roman simplex is the toolkit's Roman font at 100/21 font units
// a Hershey unit, its baseline at 9: every ASCII letter the table builds on
// has, in the toolkit's copy, the box the Hershey file gives it.
TEST(LetterFont, TakesTheHersheyFontsAtTheToolkitsScaleAndBaseline) {
    EXPECT_FLOAT_EQ(kLetterTable.hersheyUnit, static_cast<float>(kUnit));
    EXPECT_NEAR(capitalHeight(), 21 * kUnit, 0.001);
    int bases = 0;
    for (std::size_t i = 0; i < kLetterTable.entryCount; ++i) {
        const LetterEntry& e = kLetterTable.entries[i];
        if (e.base < 0) continue;
        const LetterShape base = romanShape(e.base);
        if (base.strips.empty()) continue;
        double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
        for (const auto& strip : base.strips)
            for (const LetterVertex& p : strip) {
                left = std::min(left, static_cast<double>(p.x));
                right = std::max(right, static_cast<double>(p.x));
                bottom = std::min(bottom, static_cast<double>(p.y));
                top = std::max(top, static_cast<double>(p.y));
            }
        EXPECT_NEAR(right - left, e.hersheyWidth, 0.01) << name(e.code) << " on " << char(e.base);
        EXPECT_NEAR(bottom, e.hersheyBottom, 0.01) << name(e.code) << " on " << char(e.base);
        EXPECT_NEAR(top, e.hersheyTop, 0.01) << name(e.code) << " on " << char(e.base);
        ++bases;
    }
    EXPECT_GT(bases, 100);
}

// Within the reach the crawl's rows are reckoned with, on the grid the
// Roman font is drawn on, with lines in every strip and an advance that
// holds the strokes.
TEST(LetterFont, EveryGlyphKeepsTheFontsMetrics) {
    for (std::int32_t code : letterCodes()) {
        const LetterShape& shape = *letterShape(code);
        if (code == 0x00AD) {  // the soft hyphen: shown only where a word is broken, which the crawl never does
            EXPECT_TRUE(shape.strips.empty());
            EXPECT_EQ(shape.advance, 0.0f);
            continue;
        }
        EXPECT_GE(shape.advance, 19.0f) << name(code);
        EXPECT_LE(shape.advance, 150.0f) << name(code);
        if (shape.strips.empty()) continue;
        const double originX = shape.strips[0][0].x;
        for (const auto& strip : shape.strips) {
            EXPECT_GE(strip.size(), 2u) << name(code) << ": a strip of one point draws nothing";
            for (std::size_t i = 0; i < strip.size(); ++i) {
                const LetterVertex& p = strip[i];
                EXPECT_GE(p.y, kGlyphBottom) << name(code);
                EXPECT_LE(p.y, kGlyphTop) << name(code);
                EXPECT_GE(p.x, -10.0f) << name(code);
                EXPECT_LE(p.x, shape.advance + 10.0f) << name(code);
                const double gx = (p.x - originX) / (kUnit / 2), gy = p.y / (kUnit / 2);
                EXPECT_NEAR(gx, std::round(gx), 0.01) << name(code) << " x " << p.x << " is off the grid";
                EXPECT_NEAR(gy, std::round(gy), 0.01) << name(code) << " y " << p.y << " is off the grid";
                if (i > 0) {
                    EXPECT_FALSE(p.x == strip[i - 1].x && p.y == strip[i - 1].y) << name(code) << ": a line of no length";
                }
            }
        }
    }
    // The no-break space is a space.
    EXPECT_EQ(letterShape(0x00A0)->advance, fgStrokeRoman.Characters[static_cast<int>(' ')]->Right);
}

// A mark stands clear of its letter, one Hershey unit at least; the bars,
// cedillas and ogoneks are drawn through or onto it, and the ligatures'
// letters meet.
TEST(LetterFont, MarksStandClearOfTheirLettersUnlessDrawnOnThem) {
    const std::set<std::int32_t> touching = {
        0x00A2, 0x00A5, 0x00D0, 0x0110, 0x0111, 0x0126, 0x0127, 0x0141, 0x0142, 0x0166, 0x0167,
        0x00D8, 0x00F8,                                                  // bars and strokes
        0x00C7, 0x00E7, 0x015E, 0x015F, 0x0162, 0x0163,                  // cedillas
        0x0104, 0x0105, 0x0118, 0x0119, 0x012E, 0x012F, 0x0172, 0x0173,  // ogoneks
        0x00E6, 0x0152, 0x0153,                                          // ligatures
    };
    int marked = 0;
    for (std::size_t i = 0; i < kLetterTable.entryCount; ++i) {
        const LetterEntry& e = kLetterTable.entries[i];
        if (e.base < 0 || e.stripCount == 0 || letterDrawnAs(e.code) != e.code) continue;
        const LetterShape& shape = *letterShape(e.code);
        const std::size_t own = e.stripCount;
        const std::vector<std::vector<LetterVertex>> base(shape.strips.begin(), shape.strips.end() - own);
        const std::vector<std::vector<LetterVertex>> marks(shape.strips.end() - own, shape.strips.end());
        if (base.empty()) continue;  // a mark alone
        const double gap = distance(segments(base), segments(marks));
        if (touching.count(e.code) != 0)
            EXPECT_LT(gap, 0.01) << name(e.code) << " is drawn onto its letter";
        else
            EXPECT_GE(gap, kUnit - 0.01) << name(e.code) << ": its mark is " << gap << " from its letter";
        ++marked;
    }
    EXPECT_GT(marked, 150);
}

// No two letters look the same unless they are the same letter by design
// (and then they do): a mix-up in the list, a mark on the wrong letter or
// a Hershey glyph taken from the wrong place shows up here.
TEST(LetterFont, NoTwoLettersAreDrawnAlike) {
    std::map<std::string, std::vector<std::int32_t>> byDrawing;
    for (int code = 33; code < 127; ++code) byDrawing[drawing(romanShape(code))].push_back(code);
    for (std::int32_t code : letterCodes()) {
        const LetterShape& shape = *letterShape(code);
        if (shape.strips.empty()) continue;  // the blanks
        byDrawing[drawing(shape)].push_back(code);
    }
    // The toolkit draws 'l' as it draws 'I', and so the letters on them.
    const auto letter = [](std::int32_t code) {
        code = letterDrawnAs(code);
        return code == 'l' ? std::int32_t{'I'} : code == 0x013A ? std::int32_t{0x00CD} : code;
    };
    for (const auto& [key, codes] : byDrawing)
        for (std::int32_t code : codes)
            EXPECT_EQ(letter(code), letter(codes.front())) << name(code) << " is drawn as " << name(codes.front());
    for (std::size_t i = 0; i < kLetterTable.sameCount; ++i) {
        const LetterSame& same = kLetterTable.same[i];
        const LetterShape drawnAs = same.as < 128 ? romanShape(same.as) : *letterShape(same.as);
        EXPECT_EQ(drawing(*letterShape(same.code)), drawing(drawnAs)) << name(same.code);
    }
}

}  // namespace
