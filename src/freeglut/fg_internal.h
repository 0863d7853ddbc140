// The few of freeglut's internal types that its stroke font data needs, as
// freeglut 3.4 declares them: the web build compiles freeglut's
// fg_stroke_roman.c against them unchanged, and every build reads the
// font's glyphs through them (crawl/glyphs.cpp), from the toolkit it links.
#pragma once

#include <GL/gl.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tagSFG_StrokeVertex {
    GLfloat X, Y;
} SFG_StrokeVertex;

typedef struct tagSFG_StrokeStrip {
    int Number;
    const SFG_StrokeVertex* Vertices;
} SFG_StrokeStrip;

typedef struct tagSFG_StrokeChar {
    GLfloat Right;  // the advance after the glyph
    int Number;
    const SFG_StrokeStrip* Strips;
} SFG_StrokeChar;

typedef struct tagSFG_StrokeFont {
    char* Name;
    int Quantity;  // codes 0 to Quantity - 1
    GLfloat Height;
    const SFG_StrokeChar** Characters;  // a null entry: no glyph
} SFG_StrokeFont;

extern SFG_StrokeFont fgStrokeRoman;

#ifdef __cplusplus
}
#endif
