// glutStrokeCharacter and GLUT_STROKE_ROMAN, which the browser's toolkit
// lacks, drawn from freeglut's own Roman stroke data and as freeglut draws
// them: each stroke a line strip, then the origin moved right by the
// glyph's advance. A code without a glyph (negative, a control code, 128 or
// more) draws nothing and does not move the origin.
#include <GL/freeglut.h>

#include <cstdio>

#include "freeglut/fg_internal.h"

// The font's handle: GLUT_STROKE_ROMAN is its address.
void* glutStrokeRoman = &fgStrokeRoman;

void glutStrokeCharacter(void* font, int character) {
    if (font != GLUT_STROKE_ROMAN) {
        std::fprintf(stderr, "glutStrokeCharacter: stroke font %p not found\n", font);
        return;
    }
    const SFG_StrokeFont& roman = fgStrokeRoman;
    if (character < 0 || character >= roman.Quantity) return;
    const SFG_StrokeChar* glyph = roman.Characters[character];
    if (glyph == nullptr) return;
    for (int i = 0; i < glyph->Number; ++i) {
        const SFG_StrokeStrip& strip = glyph->Strips[i];
        glBegin(GL_LINE_STRIP);
        for (int j = 0; j < strip.Number; ++j) glVertex2f(strip.Vertices[j].X, strip.Vertices[j].Y);
        glEnd();
    }
    glTranslatef(glyph->Right, 0.0f, 0.0f);
}
