/*
 * Turns a letter code into strokes. Codes below 128 go to the toolkit's font; the rest are looked
 * up in glyphs assembled once from kLetterTable, on top of an ASCII glyph's strips where an entry
 * names a base. Coverage test, stroke test and drawing share that lookup, so they agree on which
 * codes have a glyph.
 */
#include "crawl/letter_font.h"

#include <GL/freeglut.h>

#include <algorithm>

#include "crawl/glyphs.h"
#include "crawl/letter_table.h"
#include "crawl/scene.h"
#include "freeglut/fg_internal.h"

namespace {

struct Shapes {
    std::vector<std::int32_t> codes;
    std::vector<LetterShape> shapes;  // in the order of codes
};

LetterShape build(const LetterEntry& entry) {
    LetterShape shape;
    float dx = 0.0f;
    shape.advance = entry.advance;
    if (entry.base >= 0) {
        // The base as the toolkit draws it; the entry's own strips follow
        // it from its Hershey box to where the toolkit puts it.
        const SFG_StrokeChar& base = *fgStrokeRoman.Characters[entry.base];
        float left = 0.0f;
        bool any = false;
        for (int i = 0; i < base.Number; ++i) {
            const SFG_StrokeStrip& strip = base.Strips[i];
            for (int j = 0; j < strip.Number; ++j) {
                left = any ? std::min(left, strip.Vertices[j].X) : strip.Vertices[j].X;
                any = true;
            }
            // Bit i of drop leaves out strip i: a drop of 5 skips strips 0 and 2. The vertices are
            // measured before this test, so a dropped strip still counts towards the base's left
            // edge.
            if ((entry.drop >> i) & 1u) continue;
            std::vector<LetterVertex> points;
            for (int j = 0; j < strip.Number; ++j) points.push_back({strip.Vertices[j].X, strip.Vertices[j].Y});
            shape.strips.push_back(std::move(points));
        }
        // With the base's leftmost vertex at 10 and hersheyLeft at 4, dx is 6, and an own point at
        // x 7 lands at 13.
        dx = any ? left - entry.hersheyLeft : 0.0f;
        shape.advance = base.Right + entry.advance;
    }
    for (std::uint32_t s = 0; s < entry.stripCount; ++s) {
        const LetterStrip& strip = kLetterTable.strips[entry.firstStrip + s];
        std::vector<LetterVertex> points;
        for (std::uint32_t j = 0; j < strip.count; ++j) {
            const LetterPoint& p = kLetterTable.points[strip.first + j];
            points.push_back({p.x + dx, p.y});
        }
        shape.strips.push_back(std::move(points));
    }
    return shape;
}

const Shapes& shapes() {
    // Built on the first call and then kept, so the pointers letterShape hands out stay valid
    // while the program runs.
    static const Shapes all = [] {
        Shapes made;
        for (std::size_t i = 0; i < kLetterTable.entryCount; ++i) {
            made.codes.push_back(kLetterTable.entries[i].code);
            made.shapes.push_back(build(kLetterTable.entries[i]));
        }
        return made;
    }();
    return all;
}

}  // namespace

const std::vector<std::int32_t>& letterCodes() { return shapes().codes; }

const LetterShape* letterShape(std::int32_t code) {
    const Shapes& all = shapes();
    const auto at = std::lower_bound(all.codes.begin(), all.codes.end(), code);
    // The binary search relies on the entries being in ascending order. It may land past the end,
    // which is ruled out before the iterator is read.
    if (code < 128 || at == all.codes.end() || *at != code) return nullptr;
    return &all.shapes[static_cast<std::size_t>(at - all.codes.begin())];
}

std::int32_t letterDrawnAs(std::int32_t code) {
    // Follows chains: if A is drawn as B and B as C, A gives C. The entries must therefore not
    // form a circle.
    for (std::size_t i = 0; i < kLetterTable.sameCount; ++i)
        if (kLetterTable.same[i].code == code) return letterDrawnAs(kLetterTable.same[i].as);
    return code;
}

bool letterCovered(std::int32_t code) { return code < 128 || letterShape(code) != nullptr; }

bool letterDrawsStrokes(std::int32_t code) {
    // A negative code survives the cast: -23 becomes 233, which byteDrawsStrokes widens back to
    // -23.
    if (code < 128) return byteDrawsStrokes(static_cast<unsigned char>(code));
    const LetterShape* shape = letterShape(code);
    if (shape == nullptr) return false;
    return std::any_of(shape->strips.begin(), shape->strips.end(),
                       [](const std::vector<LetterVertex>& strip) { return strip.size() >= 2; });
}

void strokeLetter(std::int32_t code) {
    if (code < 128) {
        glutStrokeCharacter(GLUT_STROKE_ROMAN, static_cast<int>(code));
        return;
    }
    const LetterShape* shape = letterShape(code);
    if (shape == nullptr) {
        // 74 units, so a missing letter leaves a gap as wide as the row's centring allows for it.
        glTranslatef(static_cast<float>(2 * kCharOffset), 0.0f, 0.0f);
        return;
    }
    // As the toolkit draws its own glyphs: a line strip each, then the advance.
    for (const std::vector<LetterVertex>& strip : shape->strips) {
        glBegin(GL_LINE_STRIP);
        for (const LetterVertex& p : strip) glVertex2f(p.x, p.y);
        glEnd();
    }
    glTranslatef(shape->advance, 0.0f, 0.0f);
}
