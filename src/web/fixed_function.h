// What the crawl's drawing needs of GL 1.x's fixed-function pipeline and
// WebGL does not have: the model-view and projection matrix stacks, the
// current colour, immediate-mode line strips and wide lines. The entry
// points carry GL's and GLU's own names (glTranslatef, gluLookAt, ...), so
// the crawl's drawing compiles unchanged; each works as Mesa and GLU work
// it out, in single precision where they do. Only what the crawl calls is
// here: GL_LINE_STRIP and GL_LINES, no lighting, no depth test.
//
// The strokes of a frame are gathered as they are drawn and drawn together
// when the frame is shown (glutSwapBuffers), which draws nothing else:
// the colour buffer is cleared before them and nothing lies over them.
#pragma once

#include <cmath>

namespace web {

// The line width glLineWidth set last, in device pixels: the page sets it
// to its frames' own (crawl/stroke_width.h) for each size it draws.
float lineWidth();

// What a stroke's pixels hold, and what the picture is cleared to. The
// crawl is drawn on black, so its brightness can be its coverage: laid over
// black, either transparent picture gives back the opaque one.
enum class AlphaMode {
    kOpaque,         // the colour as drawn, alpha 255; cleared to opaque black
    kStraight,       // the colour at full brightness, alpha its brightness (a
                     // video's overlay, as the recorder writes it); cleared to (0,0,0,0)
    kPremultiplied,  // the colour as drawn, alpha its brightness (a canvas over
                     // the page); cleared to (0,0,0,0)
};
void setAlphaMode(AlphaMode mode);  // also sets the clear colour
AlphaMode alphaMode();

// A colour byte as GL stores a component: clamped to [0, 1], NaN as 0.
inline unsigned char colourByte(float c) {
    if (!(c > 0.0f)) return 0;
    if (c >= 1.0f) return 255;
    return static_cast<unsigned char>(std::lrint(c * 255.0f));
}

// The bytes a stroke of colour `rgb` (GL's components, unclamped) is drawn
// with in `mode`. Brightness is the largest component.
inline void strokeBytes(AlphaMode mode, const float rgb[3], unsigned char out[4]) {
    const unsigned char drawn[3] = {colourByte(rgb[0]), colourByte(rgb[1]), colourByte(rgb[2])};
    unsigned char bright = drawn[0];
    for (unsigned char b : drawn) bright = b > bright ? b : bright;
    for (int k = 0; k < 3; ++k) {
        if (mode != AlphaMode::kStraight) out[k] = drawn[k];
        else out[k] = bright == 0 ? 0 : static_cast<unsigned char>((drawn[k] * 255 + bright / 2) / bright);
    }
    out[3] = mode == AlphaMode::kOpaque ? 255 : bright;
}

}  // namespace web
