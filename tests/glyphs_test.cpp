// Which bytes draw strokes, read from the toolkit's own font data: the
// same answer in every build (the desktop's freeglut library, freeglut
// built for Windows, its font compiled for the browser). The frames that
// show it, each byte drawn, are in record/visible_rows_frame_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "crawl/glyphs.h"
#include "crawl/scene.h"
#include "freeglut/fg_internal.h"

namespace {

// freeglut's Roman font has glyphs for the codes 32 to 127, and every one
// but the space has lines; the crawl hands the bytes from 0x80 on to it as
// negative codes.
TEST(Glyphs, TheCodesFrom33To127DrawStrokes) {
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(byteDrawsStrokes(static_cast<unsigned char>(byte)), byte >= 33 && byte <= 127) << "byte " << byte;
}

TEST(Glyphs, ARowDrawsWhenAnyOfItsBytesDoes) {
    const auto row = [](const std::string& bytes) {
        return rowDrawsStrokes(reinterpret_cast<const unsigned char*>(bytes.c_str()));
    };
    EXPECT_FALSE(row(""));
    EXPECT_FALSE(row("   \t\r\x01\x80\xe9\xff"));
    EXPECT_TRUE(row("\xc3\xa9t\xc3\xa9"));
    EXPECT_TRUE(row(std::string(78, ' ') + "."));
}

// The reach the crawl's reckoning takes for every glyph (scene.h) holds
// every point of the font's strokes, and is their own, rounded outwards.
TEST(Glyphs, TheFontLiesWithinTheReachTheViewTakes) {
    double low = 0.0, high = 0.0;
    for (int code = 0; code < fgStrokeRoman.Quantity; ++code) {
        const SFG_StrokeChar* glyph = fgStrokeRoman.Characters[code];
        for (int i = 0; glyph != nullptr && i < glyph->Number; ++i)
            for (int j = 0; j < glyph->Strips[i].Number; ++j) {
                low = std::min(low, static_cast<double>(glyph->Strips[i].Vertices[j].Y));
                high = std::max(high, static_cast<double>(glyph->Strips[i].Vertices[j].Y));
            }
    }
    EXPECT_LE(kGlyphBottom, low);
    EXPECT_GE(kGlyphTop, high);
    EXPECT_LT(low - kGlyphBottom, 0.01);
    EXPECT_LT(kGlyphTop - high, 0.01);
}

}  // namespace
